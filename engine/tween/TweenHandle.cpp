/*
 * Resolves the stored id through the current Tweens service on each call, so no TweenData pointer
 * outlives a call and setters on a finished tween fall through.
 */
#include "engine/tween/TweenHandle.h"

#include "engine/tween/Tweens.h"

namespace engine {

TweenData* TweenHandle::data() const {
    // Ids are handed out from 1, so 0 marks a handle that never had a tween.
    if (id_ == 0) return nullptr;
    Tweens* tweens = Tweens::current();
    return tweens ? tweens->find(id_) : nullptr;
}

bool TweenHandle::isActive() const { return data() != nullptr; }

void TweenHandle::kill(bool complete) const {
    if (Tweens* tweens = Tweens::current()) tweens->kill(id_, complete);
}

TweenHandle TweenHandle::setEase(Ease ease) const {
    if (TweenData* d = data()) d->ease = ease;
    return *this;
}

TweenHandle TweenHandle::setDelay(float seconds) const {
    // The delay is read only until the tween starts; a later change has no effect.
    if (TweenData* d = data()) d->delay = seconds < 0 ? 0 : seconds;
    return *this;
}

TweenHandle TweenHandle::setLoops(int loops, LoopType type) const {
    if (TweenData* d = data()) {
        // Any negative count becomes -1 (endless), and 0 plays one loop.
        d->loops = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
        d->loopType = type;
    }
    return *this;
}

TweenHandle TweenHandle::onComplete(std::function<void()> callback) const {
    if (TweenData* d = data()) d->onComplete = std::move(callback);
    return *this;
}

TweenHandle TweenHandle::setRealTime(bool realTime) const {
    if (TweenData* d = data()) d->realTime = realTime;
    return *this;
}

} // namespace engine
