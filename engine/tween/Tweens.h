#pragma once
// Engine service that owns the running tweens and advances them once a frame, after the
// routines (the "PostRoutines" hook), each on its own clock. Reach it through Tweens::current()
// or build tweens with the Tween facade.

#include "engine/core/ObjectId.h"
#include "engine/tween/TweenData.h"
#include "engine/tween/TweenHandle.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Engine;

class Tweens {
public:
    /// Registers the frame hook on the running engine.
    Tweens();
    ~Tweens();
    Tweens(const Tweens&) = delete;
    Tweens& operator=(const Tweens&) = delete;

    /// The service of the running engine (created on first use); nullptr without an engine.
    static Tweens* current();

    /// Takes a built tween; it starts playing with the next frame.
    TweenHandle add(std::unique_ptr<TweenData> tween);
    /// One frame: advances game-time tweens by `gameDelta` and real-time ones by `realDelta`.
    void advance(float gameDelta, float realDelta);
    /// Frame hook body: advance by the engine's current deltas.
    void update();

    /// The live tween with that id, or nullptr.
    TweenData* find(std::uint64_t id);
    /// Stops one tween, optionally completing it first.
    void kill(std::uint64_t id, bool complete = false);
    /// Stops every tween whose target object or component has this id; returns how many.
    int killTarget(ObjectId target, bool complete = false);
    /// Stops every tween; returns how many.
    int killAll(bool complete = false);
    /// True when a live tween writes to this object or component.
    bool isTweening(ObjectId target) const;
    /// Number of live tweens.
    std::size_t activeCount() const;

private:
    void stop(TweenData& tween, bool complete);
    // Stops every live tween `pick` accepts (not those its callbacks add); returns how many.
    int killWhere(const std::function<bool(const TweenData&)>& pick, bool complete);
    void sweep();

    std::vector<std::unique_ptr<TweenData>> tweens_;
    int busy_ = 0;
    std::string hookName_;
    Engine* engine_ = nullptr; // the engine whose frames advance these tweens
};

} // namespace engine
