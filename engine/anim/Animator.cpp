/*
 * Moves opacity, position and scale linearly from start to end values over a clip's length.
 * Triggers and the default clip are only noted as requests; advance() takes them, starts the clip,
 * writes the values for the current time and raises the events at the end. The clip and track
 * pointers lead into the controller, which the animator keeps alive through its shared pointer.
 */
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/time/Time.h"
#include "engine/ui/CanvasGroup.h"

#include <algorithm>

namespace engine {

void Animator::setController(std::shared_ptr<const AnimatorController> controller) {
    controller_ = std::move(controller);
    // The clip and the running tracks point into the previous controller, which the assignment may
    // have freed, so both are dropped. Animated objects keep the values they have.
    clip_ = nullptr;
    running_.clear();
    playing_ = false;
    pending_.clear();
    defaultPending_ = controller_ && !controller_->defaultClip.empty();
}

void Animator::setTrigger(std::string_view trigger) {
    if (!controller_ || !controller_->triggers.contains(trigger)) {
        Log::warning("Animator on '" + name() + "': no trigger \"" + std::string(trigger) + "\"");
        return;
    }
    // There is one slot, so a second trigger set before the next update replaces the first.
    pending_ = std::string(trigger);
}

void Animator::resetTrigger(std::string_view trigger) {
    if (pending_ == trigger) pending_.clear();
}

void Animator::update() {
    const float dt = controller_ && controller_->updateMode == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime()
                                                                                                : Time::deltaTime();
    advance(dt);
}

void Animator::advance(float seconds) {
    if (!controller_) return;
    if (!pending_.empty()) {
        auto it = controller_->triggers.find(pending_);
        pending_.clear();
        // A trigger also cancels the default clip still waiting, which would otherwise cut off the
        // triggered clip on the next update.
        defaultPending_ = false;
        if (const AnimationClip* c = it == controller_->triggers.end() ? nullptr : controller_->clip(it->second)) {
            startClip(*c);
            seconds = 0; // a clip starts at its first value in the frame it is taken
        }
    } else if (defaultPending_) {
        defaultPending_ = false;
        if (const AnimationClip* c = controller_->clip(controller_->defaultClip)) {
            startClip(*c);
            seconds = 0;
        }
    }
    if (!playing_ || !clip_) return;
    // Negative steps count as zero, so a clip never runs backwards.
    time_ += std::max(0.0f, seconds);
    const bool ended = time_ >= clip_->length;
    // Clamping makes the last write land on the end values: a 0.5 s clip at 0.4 s with a step of
    // 0.2 s stops at 0.5, a fraction of 1.
    if (ended) time_ = clip_->length;
    // A clip of length 0 has ended at time 0; the fraction 1 avoids dividing by zero and writes
    // its end values in the update that starts it.
    apply(clip_->length > 0 ? time_ / clip_->length : 1.0f);
    if (!ended) return;
    playing_ = false;
    // Copies: a listener may set a trigger (starting another clip) or destroy this object.
    const std::string event = clip_->endEvent;
    const std::string clipName = clip_->name;
    if (!event.empty()) onAnimationEvent.raise(event);
    onClipEnd.raise(clipName);
}

void Animator::startClip(const AnimationClip& clip) {
    clip_ = &clip;
    clipName_ = clip.name;
    time_ = 0;
    playing_ = true;
    running_.clear();
    // Start values are all captured before apply(0) writes anything, so one track's write cannot
    // alter what another reads as its start.
    for (const AnimationTrack& t : clip.tracks) running_.push_back({&t, t.from ? *t.from : read(t)});
    apply(0);
}

void Animator::apply(float t) {
    for (const Running& r : running_) {
        const Vec3 a = r.from, b = r.track->to;
        write(*r.track, Vec3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t});
    }
}

namespace {
// The path is looked up at every read and write, so no pointer to a target is kept between frames.
GameObject* targetOf(GameObject& self, const std::string& path) {
    if (path.empty()) return &self;
    return self.find(path).get();
}
} // namespace

Vec3 Animator::read(const AnimationTrack& track) const {
    GameObject* target = targetOf(gameObject(), track.path);
    // With no target the end value serves as the start, so the track has nothing to interpolate.
    if (!target) return track.to;
    switch (track.property) {
    case AnimatedProperty::Opacity: {
        auto* group = target->getComponent<CanvasGroup>();
        // An object without a CanvasGroup reads as fully opaque; write() skips it.
        return Vec3{group ? group->alpha() : 1.0f, 0, 0};
    }
    case AnimatedProperty::Position: return target->transform().localPosition();
    case AnimatedProperty::Scale: return target->transform().localScale();
    }
    return track.to;
}

void Animator::write(const AnimationTrack& track, Vec3 v) {
    GameObject* target = targetOf(gameObject(), track.path);
    if (!target) return;
    switch (track.property) {
    case AnimatedProperty::Opacity:
        if (auto* group = target->getComponent<CanvasGroup>()) group->setAlpha(v.x);
        break;
    case AnimatedProperty::Position: target->transform().setLocalPosition(v); break;
    case AnimatedProperty::Scale: target->transform().setLocalScale(v); break;
    }
}

} // namespace engine
