#pragma once
// The invoke / invokeRepeating calls of one Engine, keyed by owner and name.
// Engine-internal; game code uses Component::invoke.

#include "engine/core/ObjectId.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class TimedCalls {
public:
    /// Calls `fn` after `delay` seconds, then every `rate` seconds when rate > 0 (repeating).
    void add(ObjectId owner, std::string key, float delay, float rate, bool repeating, bool realTime, std::function<void()> fn);
    /// Cancels the calls of `owner` named `key`.
    void cancel(ObjectId owner, std::string_view key);
    /// Cancels every call of `owner`.
    void cancelAll(ObjectId owner);
    /// True while `owner` has a pending call named `key`.
    bool pending(ObjectId owner, std::string_view key) const;
    /// True while `owner` has any pending call.
    bool pendingAny(ObjectId owner) const;
    /// Frame phase: fires the calls that are due (each at most once per frame).
    void run();
    void clear() { calls_.clear(); }

private:
    // Drops cancelled calls unless a pass over the list is running.
    void sweep();

    struct Call {
        ObjectId owner;
        std::string key;
        double due;
        float rate;
        bool repeating;
        bool realTime;
        std::function<void()> fn;
        bool dead = false;
    };
    std::vector<Call> calls_;
    int depth_ = 0;
};

} // namespace engine
