#include "engine/tween/Tweens.h"

#include "engine/core/Engine.h"
#include "engine/time/Time.h"

#include <algorithm>
#include <atomic>

namespace engine {

namespace {

constexpr const char* kHookName = "engine.tweens";

// Ids are unique across engines, so a handle kept from an earlier engine never finds a new tween.
std::atomic<std::uint64_t> nextId{1};

bool matches(const TweenData& t, ObjectId target) {
    return static_cast<bool>(target) && (t.targetObject == target || t.targetComponent == target);
}

} // namespace

Tweens::Tweens() : hookName_(Engine::uniqueHookName(kHookName)) {
    if (!Engine::exists()) return;
    engine_ = &Engine::get();
    // Its own hook, gone with it: a replaced service leaves no second hook advancing the new one.
    engine_->addHook(Engine::Phase::PostRoutines, hookName_, [this] { update(); });
}

Tweens::~Tweens() {
    if (engine_) engine_->removeHook(hookName_);
}

Tweens* Tweens::current() {
    if (!Engine::exists()) return nullptr;
    return &Engine::get().service<Tweens>();
}

TweenHandle Tweens::add(std::unique_ptr<TweenData> tween) {
    if (!tween) return {};
    tween->id = nextId++;
    const TweenHandle handle(tween->id);
    tweens_.push_back(std::move(tween));
    return handle;
}

void Tweens::advance(float gameDelta, float realDelta) {
    ++busy_;
    // Tweens added by callbacks during this pass wait for the next frame.
    const std::size_t count = tweens_.size();
    for (std::size_t i = 0; i < count; ++i) {
        TweenData& t = *tweens_[i];
        if (t.killed) continue;
        const TweenData::Step step = t.advance(t.realTime ? realDelta : gameDelta);
        if (step != TweenData::Step::Running) t.killed = true;
    }
    --busy_;
    sweep();
}

void Tweens::update() { advance(Time::deltaTime(), Time::unscaledDeltaTime()); }

void Tweens::sweep() {
    // Entries stay while any pass over the list is running (callbacks can nest kills).
    if (busy_ > 0) return;
    std::erase_if(tweens_, [](const std::unique_ptr<TweenData>& t) { return t->killed; });
}

TweenData* Tweens::find(std::uint64_t id) {
    for (auto& t : tweens_)
        if (t->id == id && !t->killed) return t.get();
    return nullptr;
}

void Tweens::stop(TweenData& tween, bool complete) {
    if (tween.killed) return;
    if (complete) tween.complete();
    tween.killed = true;
}

void Tweens::kill(std::uint64_t id, bool complete) {
    ++busy_;
    if (TweenData* t = find(id)) stop(*t, complete);
    --busy_;
    sweep();
}

int Tweens::killTarget(ObjectId target, bool complete) {
    return killWhere([target](const TweenData& t) { return matches(t, target); }, complete);
}

int Tweens::killAll(bool complete) {
    return killWhere([](const TweenData&) { return true; }, complete);
}

int Tweens::killWhere(const std::function<bool(const TweenData&)>& pick, bool complete) {
    ++busy_;
    int killed = 0;
    // By index: completion callbacks may add tweens (those are not touched).
    const std::size_t count = tweens_.size();
    for (std::size_t i = 0; i < count; ++i) {
        TweenData& t = *tweens_[i];
        if (t.killed || !pick(t)) continue;
        stop(t, complete);
        ++killed;
    }
    --busy_;
    sweep();
    return killed;
}

bool Tweens::isTweening(ObjectId target) const {
    return std::any_of(tweens_.begin(), tweens_.end(),
                       [&](const std::unique_ptr<TweenData>& t) { return !t->killed && matches(*t, target); });
}

std::size_t Tweens::activeCount() const {
    return static_cast<std::size_t>(
        std::count_if(tweens_.begin(), tweens_.end(), [](const std::unique_ptr<TweenData>& t) { return !t->killed; }));
}

} // namespace engine
