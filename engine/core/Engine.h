#pragma once
// Owns one running game world: clock, scenes, routines, timed calls, hooks of other engine
// libraries and their services. One per process (the app) or per test. Frame order of step():
//   1 sample clocks  2 apply scene loads  3 start  4 fixed steps (fixedUpdate, Physics hooks)
//   5 PreUpdate hooks (HTTP poll)  6 update  7 routines, timed calls  8 PostRoutines hooks (tweens)
//   9 lateUpdate  10 PostLateUpdate hooks  11 end-of-frame routines  12 destroy queue flush

#include "engine/core/ObjectId.h"
#include "engine/time/Clock.h"
#include "engine/time/FrameTime.h"
#include "engine/time/ManualClock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

namespace engine {

class SceneManager;
class RoutineScheduler;
class TimedCalls;
class GameObject;
class Component;

struct EngineOptions {
    bool headless = true;
    std::shared_ptr<Clock> clock; // null => a ManualClock
    uint32_t seed = 0;            // 0 => seeded from the system
};

class Engine {
public:
    using Options = EngineOptions;
    using Hook = std::function<void()>;
    enum class Phase { PreUpdate, Physics, PostRoutines, PostLateUpdate };

    explicit Engine(Options options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The running engine (the latest one constructed and alive). Without one, a default
    /// headless engine is made (with a warning) so callers always get an engine.
    static Engine& get();
    static bool exists();

    /// Runs one frame of `realDelta` seconds; with a ManualClock it also advances the clock.
    /// With another clock the frame's delta is measured from it.
    void step(double realDelta);
    /// Runs `n` frames of `dt`.
    void stepFrames(int n, double dt = 1.0 / 60);
    /// Runs frames of `dt` until `realSeconds` of real time have passed.
    void runFor(double realSeconds, double dt = 1.0 / 60);
    /// Runs frames until `cond` holds or `maxSeconds` of real time passed; true if it held.
    bool runUntil(std::function<bool()> cond, double maxSeconds, double dt = 1.0 / 60);

    SceneManager& scenes() { return *scenes_; }
    RoutineScheduler& routines() { return *routines_; }
    TimedCalls& timedCalls() { return *timedCalls_; }
    /// The clock, as a ManualClock when it is one (else nullptr).
    ManualClock* manualClock() { return manual_; }
    Clock& clock() { return *clock_; }
    FrameTime& frameTime() { return time_; }
    const FrameTime& frameTime() const { return time_; }
    bool headless() const { return options_.headless; }

    /// Adds (or replaces, by name) a function run every frame in `phase`. Physics hooks run once
    /// per fixed step, after fixedUpdate.
    void addHook(Phase phase, std::string name, Hook hook);
    void removeHook(std::string_view name);
    bool hasHook(std::string_view name) const;
    /// A hook name no other call returned: `prefix`, ".", and a process-wide counter.
    static std::string uniqueHookName(std::string_view prefix);

    /// The service of type S, created on first use; destroyed with the engine (reverse order).
    template <class S> S& service();
    /// Installs (or replaces) the service of type S.
    template <class S> void setService(std::unique_ptr<S> s);
    /// The service of type S, or nullptr.
    template <class S> S* findService();

    /// Tells every component the application paused or resumed.
    void sendApplicationPause(bool paused);
    /// Tells every component the application quits and remembers that quitting was asked for.
    void quit();
    bool quitRequested() const { return quitRequested_; }

    // ---- engine-internal ----
    /// Queues an object or component for the end-of-frame flush.
    void queueDestroy(ObjectId id);
    /// Destroys what the queue names (skipping what no longer resolves).
    void flushDestroyQueue();
    /// Keeps torn-down objects' memory until no engine call is on the stack.
    void bury(std::unique_ptr<GameObject> obj);
    void bury(std::unique_ptr<Component> c);
    /// Frees buried objects when no engine callback is running.
    void freeGraveyard(bool force = false);
    /// Depth of engine callbacks currently running (lifecycle hooks, routines, timed calls).
    int& callbackDepth() { return callbackDepth_; }
    bool shuttingDown() const { return shuttingDown_; }

private:
    struct HookEntry {
        Phase phase;
        std::string name;
        Hook hook;
    };
    struct ServiceEntry {
        std::type_index type;
        std::shared_ptr<void> ptr;
    };

    // A component of an active object as the frame loop found it; valid while the registry
    // still maps `id` to `ptr`.
    struct WalkEntry {
        Component* ptr;
        ObjectId id;
    };
    using WalkList = std::shared_ptr<const std::vector<WalkEntry>>;
    // The components of the active objects in scene order, and the subsets the phases walk.
    // Rebuilt when GameObject::structureVersion() moves; walks hold their own reference, so a
    // rebuild during a walk leaves it untouched.
    struct WalkCache {
        uint64_t version = ~uint64_t(0);
        WalkList all;
        WalkList hooks[3]; // update, lateUpdate, fixedUpdate: those not known unused
        std::vector<WalkEntry> unstarted;
    };

    void runHooks(Phase phase);
    void sampleClock(double realDelta);
    void startPending();
    void fixedSteps();
    // Runs `hook` on every active, enabled component that has it, starting it first if it has
    // not started. `unusedBit` is the hook's ComponentAccess::kNo* bit, `slot` its list.
    void updateAll(void (*hook)(Component&), unsigned char unusedBit, int slot);
    // Calls `fn` on each component that is active and enabled when its turn comes.
    void forEachActiveComponent(const std::function<void(Component&)>& fn);
    const WalkCache& walkCache();
    // The entry's component while the registry still knows it under its id.
    static Component* live(const WalkEntry& e);
    // Drops components whose hook turned out unused from that hook's list.
    void pruneHookList(int slot, unsigned char unusedBit);
    void* findServiceRaw(std::type_index t);
    void setServiceRaw(std::type_index t, std::shared_ptr<void> p);

    Options options_;
    std::shared_ptr<Clock> clock_;
    ManualClock* manual_ = nullptr;
    FrameTime time_;
    std::unique_ptr<SceneManager> scenes_;
    std::unique_ptr<RoutineScheduler> routines_;
    std::unique_ptr<TimedCalls> timedCalls_;
    std::vector<HookEntry> hooks_;
    WalkCache walk_;
    std::vector<ServiceEntry> services_;
    std::vector<ObjectId> destroyQueue_;
    std::vector<std::unique_ptr<GameObject>> graveObjects_;
    std::vector<std::unique_ptr<Component>> graveComponents_;
    Engine* previous_ = nullptr;
    int callbackDepth_ = 0;
    bool inStep_ = false;
    bool shuttingDown_ = false;
    bool quitRequested_ = false;
};

template <class S> S* Engine::findService() { return static_cast<S*>(findServiceRaw(typeid(S))); }

template <class S> void Engine::setService(std::unique_ptr<S> s) {
    setServiceRaw(typeid(S), std::shared_ptr<void>(std::shared_ptr<S>(std::move(s))));
}

template <class S> S& Engine::service() {
    if (S* s = findService<S>()) return *s;
    setService<S>(std::make_unique<S>());
    return *findService<S>();
}

} // namespace engine
