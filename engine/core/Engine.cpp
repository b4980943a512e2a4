/*
 * Runs the frame: it samples the clock, applies pending scene changes and starts new components,
 * then goes through fixed steps, updates, routines, timed calls and late updates, and destroys and
 * frees last. Components are visited through cached lists, rebuilt when GameObject's structure
 * version moves, and entries are looked up by id before use because an earlier hook may have
 * destroyed them. Destruction has two stages: queued ids are torn down near the frame's end, and
 * buried memory is released once no callback is running.
 */
#include "engine/core/Engine.h"

#include "engine/core/ComponentAccess.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/routines/RoutineScheduler.h"
#include "engine/routines/TimedCalls.h"

#include <algorithm>
#include <atomic>
#include <random>

namespace engine {
namespace {

// Engines alive, innermost last; the last one is the running engine.
std::vector<Engine*>& engines() {
    // Allocated and never deleted, so the list is still valid if an engine is destroyed during
    // static teardown.
    static std::vector<Engine*>* list = new std::vector<Engine*>;
    return *list;
}

// Lowers the depth again on leaving the scope, also when a hook throws.
struct DepthScope {
    explicit DepthScope(int& d) : depth(d) { ++depth; }
    ~DepthScope() { --depth; }
    int& depth;
};

} // namespace

Engine::Engine(Options options) : options_(std::move(options)) {
    clock_ = options_.clock ? options_.clock : std::make_shared<ManualClock>();
    // Null for any other kind of clock; sampleClock then only reads the time and ignores the delta
    // it is given.
    manual_ = dynamic_cast<ManualClock*>(clock_.get());
    time_.startReal = time_.lastReal = clock_->now();
    // Seed 0 stands for no fixed seed: one is drawn from random_device instead.
    Random::seed(options_.seed ? options_.seed : std::random_device{}());
    routines_ = std::make_unique<RoutineScheduler>();
    timedCalls_ = std::make_unique<TimedCalls>();
    // Registered before the scene manager is built, so Engine::get() already returns this engine,
    // with its routines and timed calls in place, during that construction.
    engines().push_back(this);
    scenes_ = std::make_unique<SceneManager>();
}

Engine::~Engine() {
    shuttingDown_ = true;
    // Tear the world down while this engine is still the one Engine::get() returns.
    auto& list = engines();
    auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end() && it + 1 != list.end()) {
        // With engines A and B alive, destroying A makes the list B, A during teardown and B
        // afterwards.
        list.erase(it);
        list.push_back(this);
    }
    scenes_->unloadAll();
    destroyQueue_.clear();
    // Forced, because no later frame of this engine would free what a raised callback depth held
    // back.
    freeGraveyard(true);
    routines_->clear();
    timedCalls_->clear();
    // Whatever is left goes without hooks, before the services it may use.
    scenes_.reset();
    freeGraveyard(true);
    // Hooks go before the services their functions may use. The services then go newest first, so
    // a later one can still reach an earlier one while it is destroyed.
    hooks_.clear();
    while (!services_.empty()) services_.pop_back();
    // Cleared a second time for routines that the destructors above may have started.
    routines_->clear();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

Engine& Engine::get() {
    if (engines().empty()) {
        Log::warning("Engine: none running; starting a default headless engine");
        // The constructor adds the engine to the list, so the pointer need not be kept and back()
        // is valid below.
        new Engine(); // lives for the rest of the process
    }
    return *engines().back();
}

bool Engine::exists() { return !engines().empty(); }

void Engine::step(double realDelta) {
    // A nested step would advance the clock and run updates in the middle of another frame's walk.
    if (inStep_) {
        Log::error("Engine::step called while a frame runs; ignored");
        return;
    }
    inStep_ = true;
    sampleClock(realDelta);
    // Comes before startPending so that components of a newly loaded scene can start in this same
    // frame.
    scenes_->applyPending();
    startPending();
    fixedSteps();
    runHooks(Phase::PreUpdate);
    updateAll(&ComponentAccess::update, ComponentAccess::kNoUpdate, 0);
    // Routines and timed calls run between update and lateUpdate, so lateUpdate sees what they
    // changed.
    routines_->resumeFrame();
    timedCalls_->run();
    runHooks(Phase::PostRoutines);
    updateAll(&ComponentAccess::lateUpdate, ComponentAccess::kNoLateUpdate, 1);
    runHooks(Phase::PostLateUpdate);
    routines_->resumeEndOfFrame();
    // The flush precedes the freeing so that what it tears down can be released in the same frame.
    flushDestroyQueue();
    freeGraveyard();
    inStep_ = false;
}

void Engine::stepFrames(int n, double dt) {
    for (int i = 0; i < n; ++i) step(dt);
}

void Engine::runFor(double realSeconds, double dt) {
    if (dt <= 0) dt = 1.0 / 60;
    double start = clock_->now();
    for (;;) {
        // Measured on the clock, so the last step is shortened: with a manual clock, 0.25 seconds
        // at dt 0.1 gives steps of 0.1, 0.1 and 0.05. The tolerance below keeps rounding from
        // adding a tiny extra frame.
        double left = realSeconds - (clock_->now() - start);
        if (left <= 1e-9) break;
        step(std::min(dt, left));
    }
}

bool Engine::runUntil(std::function<bool()> cond, double maxSeconds, double dt) {
    if (!cond) return false;
    if (dt <= 0) dt = 1.0 / 60;
    double start = clock_->now();
    // Tested before the first step, so a condition that already holds costs no frame.
    while (!cond()) {
        if (clock_->now() - start >= maxSeconds - 1e-9) return cond();
        step(dt);
    }
    return true;
}

void Engine::sampleClock(double realDelta) {
    if (manual_) manual_->advance(realDelta);
    double now = clock_->now();
    // A clock that steps backwards gives a zero delta rather than a negative one.
    double real = std::max(0.0, now - time_.lastReal);
    time_.lastReal = now;
    time_.unscaledDeltaTime = real;
    time_.unscaledTime = now - time_.startReal;
    // At timeScale 0.5 a real delta of 0.02 becomes 0.01 here, while unscaledDeltaTime stays 0.02.
    time_.deltaTime = real * time_.timeScale;
    time_.time += time_.deltaTime;
    ++time_.frameCount;
}

// Returns the cached walk while the structure version is unchanged and rebuilds it otherwise. The
// full list and the hook lists are replaced by new vectors rather than edited, so a walk still
// holding an old one can finish on it.
const Engine::WalkCache& Engine::walkCache() {
    const uint64_t version = GameObject::structureVersion();
    if (walk_.all && walk_.version == version) return walk_;
    // The order SceneManager::forEachObject visits: loaded scenes, then the survivors'; depth
    // first; an inactive object hides its subtree.
    auto all = std::make_shared<std::vector<WalkEntry>>();
    std::vector<Scene*> scenes = scenes_->loadedScenes();
    scenes.push_back(&scenes_->survivorsScene());
    ObjectRegistry& registry = ObjectRegistry::instance();
    // The order fixes the slots: 0 update, 1 lateUpdate, 2 fixedUpdate, matching the slot numbers
    // given to updateAll.
    const unsigned char bits[3] = {ComponentAccess::kNoUpdate, ComponentAccess::kNoLateUpdate, ComponentAccess::kNoFixedUpdate};
    std::vector<WalkEntry> hooks[3];
    walk_.unstarted.clear();
    std::vector<GameObject*> stack;
    for (Scene* s : scenes) {
        std::vector<Handle<GameObject>> roots = s->rootObjects();
        // Pushed in reverse so that the first root is popped first. Children are pushed the same
        // way, giving a parent, its first child with that child's subtree, then the second child.
        for (auto it = roots.rbegin(); it != roots.rend(); ++it)
            if (GameObject* o = it->get()) stack.push_back(o);
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            if (registry.resolve(o->id()) != o || !o->activeSelf()) continue;
            // Each component sorted while it is at hand. Every object reached is active in the
            // hierarchy (an inactive one hides its subtree), so only the component's own flags count.
            for (const auto& c : o->components()) {
                Component& comp = *c;
                const ObjectId id = comp.id();
                if (registry.resolve(id) != &comp) continue;
                const WalkEntry e{&comp, id};
                all->push_back(e);
                // The bits are set when a do-nothing hook is first called, so a new component sits
                // in all three lists until then.
                const unsigned char unused = ComponentAccess::unusedHooks(comp);
                for (int k = 0; k < 3; ++k)
                    if (!(unused & bits[k])) hooks[k].push_back(e);
                // Disabled ones wait outside: enabling an unstarted component moves the version.
                if (!ComponentAccess::started(comp) && comp.enabled() && !ComponentAccess::destroyed(comp))
                    walk_.unstarted.push_back(e);
            }
            for (std::size_t i = o->childCount(); i-- > 0;) stack.push_back(o->childPtr(i));
        }
    }
    for (int k = 0; k < 3; ++k) walk_.hooks[k] = std::make_shared<const std::vector<WalkEntry>>(std::move(hooks[k]));
    walk_.all = std::move(all);
    walk_.version = version;
    return walk_;
}

// The stored pointer is only compared, not followed, so an entry whose component is gone yields
// null.
Component* Engine::live(const WalkEntry& e) { return ObjectRegistry::instance().resolve(e.id) == e.ptr ? e.ptr : nullptr; }

void Engine::pruneHookList(int slot, unsigned char unusedBit) {
    if (walk_.version != GameObject::structureVersion()) return; // the next walk rebuilds anyway
    // A fresh list rather than erasing in place, since another walk may still hold the old one.
    auto kept = std::make_shared<std::vector<WalkEntry>>();
    for (const WalkEntry& e : *walk_.hooks[slot])
        if (Component* c = live(e); c && !(ComponentAccess::unusedHooks(*c) & unusedBit)) kept->push_back(e);
    walk_.hooks[slot] = std::move(kept);
}

// Entries are checked right before the call, so a component disabled by an earlier one is passed
// over in the same walk. Components added meanwhile are not visited.
void Engine::forEachActiveComponent(const std::function<void(Component&)>& fn) {
    // Our own reference: hooks may add or destroy components, which rebuilds the cache.
    WalkList list = walkCache().all;
    for (const WalkEntry& e : *list)
        if (Component* c = live(e); c && c->isActiveAndEnabled()) fn(*c);
}

void Engine::startPending() {
    // A copy: start may add components or stop the app (which walks too).
    std::vector<WalkEntry> list = walkCache().unstarted;
    for (const WalkEntry& e : list)
        if (Component* c = live(e); c && c->isActiveAndEnabled()) ComponentAccess::ensureStarted(*c);
}

void Engine::fixedSteps() {
    const double step = FrameTime::kFixedDeltaTime;
    time_.fixedAccumulator += time_.deltaTime;
    int steps = 0;
    // Within the per-frame cap, game time worth 2.5 steps runs two and carries half a step to the
    // next frame. The tolerance lets a sum that rounding left just under a full step still count.
    while (time_.fixedAccumulator + 1e-9 >= step && steps < FrameTime::kMaxFixedStepsPerFrame) {
        time_.fixedAccumulator -= step;
        ++steps;
        time_.fixedTime += step;
        time_.inFixedStep = true;
        updateAll(&ComponentAccess::fixedUpdate, ComponentAccess::kNoFixedUpdate, 2);
        runHooks(Phase::Physics);
        time_.inFixedStep = false;
    }
    // Too far behind: drop the backlog rather than spiral.
    if (steps == FrameTime::kMaxFixedStepsPerFrame && time_.fixedAccumulator >= step) time_.fixedAccumulator = 0;
}

void Engine::updateAll(void (*hook)(Component&), unsigned char unusedBit, int slot) {
    walkCache();
    // The shared pointer keeps this list alive when a hook changes the structure and the cache is
    // rebuilt during the walk.
    WalkList list = walk_.hooks[slot];
    // One added since the frame's start phase still starts before its first hook, whether or
    // not it has this one; while such are about, walk them in their places too.
    std::erase_if(walk_.unstarted, [](const WalkEntry& e) {
        Component* c = live(e);
        return !c || ComponentAccess::started(*c) || !c->isActiveAndEnabled();
    });
    if (!walk_.unstarted.empty()) {
        auto merged = std::make_shared<std::vector<WalkEntry>>();
        for (const WalkEntry& e : *walk_.all)
            if (Component* c = live(e); c && (!ComponentAccess::started(*c) || !(ComponentAccess::unusedHooks(*c) & unusedBit)))
                merged->push_back(e);
        list = std::move(merged);
    }
    bool foundUnused = false;
    for (const WalkEntry& e : *list) {
        Component* c = live(e);
        if (!c || !c->isActiveAndEnabled()) continue;
        if (!ComponentAccess::started(*c)) {
            ComponentAccess::ensureStarted(*c);
            // start may have destroyed or disabled the component, so both are checked again before
            // the hook.
            if (!live(e) || !c->isActiveAndEnabled()) continue;
        }
        hook(*c);
        // The do-nothing hook sets its bit as it runs, so one call shows that there is no
        // override. Pruning waits until the loop is over.
        if (live(e) && (ComponentAccess::unusedHooks(*c) & unusedBit)) foundUnused = true;
    }
    if (foundUnused) pruneHookList(slot, unusedBit);
}

// A name identifies one hook: adding it again replaces the phase and function but keeps its place
// in the running order.
void Engine::addHook(Phase phase, std::string name, Hook hook) {
    for (HookEntry& h : hooks_)
        if (h.name == name) {
            h.phase = phase;
            h.hook = std::move(hook);
            return;
        }
    hooks_.push_back({phase, std::move(name), std::move(hook)});
}

void Engine::removeHook(std::string_view name) {
    std::erase_if(hooks_, [&](const HookEntry& h) { return h.name == name; });
}

std::string Engine::uniqueHookName(std::string_view prefix) {
    // The counter is shared by all prefixes: a first call with "a" gives "a.1" and a second with
    // "b" gives "b.2".
    static std::atomic<int> counter{0};
    return std::string(prefix) + "." + std::to_string(++counter);
}

bool Engine::hasHook(std::string_view name) const {
    return std::any_of(hooks_.begin(), hooks_.end(), [&](const HookEntry& h) { return h.name == name; });
}

void Engine::runHooks(Phase phase) {
    // Names and functions are copied so that a hook may add or remove entries during the loop. One
    // added meanwhile waits for the next run of its phase.
    std::vector<std::pair<std::string, Hook>> run;
    for (const HookEntry& h : hooks_)
        if (h.phase == phase && h.hook) run.emplace_back(h.name, h.hook);
    for (auto& [name, hook] : run) {
        if (!hasHook(name)) continue; // removed by an earlier hook
        // These calls do not pass through ComponentAccess, so the depth is raised here to hold
        // back freeGraveyard.
        DepthScope d(callbackDepth_);
        hook();
    }
}

void Engine::sendApplicationPause(bool paused) {
    forEachActiveComponent([paused](Component& c) { ComponentAccess::applicationPause(c, paused); });
}

void Engine::quit() {
    if (quitRequested_) return;
    // Set before the walk, so an onApplicationQuit that calls quit again returns at once.
    quitRequested_ = true;
    forEachActiveComponent([](Component& c) { ComponentAccess::applicationQuit(c); });
}

// Keeps an id rather than a pointer, so an entry queued twice or taken with its parent just fails
// to resolve later.
void Engine::queueDestroy(ObjectId id) { destroyQueue_.push_back(id); }

// Ids still queued after 16 rounds stay for the next flush, so hooks that keep queueing cannot
// hold up the frame forever.
void Engine::flushDestroyQueue() {
    // onDestroy may queue more; those go in the same flush.
    for (int round = 0; round < 16 && !destroyQueue_.empty(); ++round) {
        std::vector<ObjectId> queue = std::move(destroyQueue_);
        destroyQueue_.clear();
        // Runs of objects go as one batch (one pass over the lists they leave); a component
        // between them ends the run, so the queue's order holds.
        std::vector<GameObject*> run;
        // For objects A and B, component C and object D, in that order, A and B go as one batch,
        // then C, then D.
        for (ObjectId id : queue) {
            Object* o = ObjectRegistry::instance().resolve(id);
            if (!o) continue; // already gone (e.g. with its parent)
            if (o->kind() == Object::Kind::GameObject) {
                run.push_back(static_cast<GameObject*>(o));
                continue;
            }
            if (!run.empty()) GameObject::destroyBatch(std::exchange(run, {}));
            // The batch's callbacks may have taken it too.
            if (o->kind() == Object::Kind::Component && ObjectRegistry::instance().resolve(id) == o)
                GameObject::destroyImmediate(*static_cast<Component*>(o));
        }
        if (!run.empty()) GameObject::destroyBatch(run);
    }
}

void Engine::bury(std::unique_ptr<GameObject> obj) {
    if (obj) graveObjects_.push_back(std::move(obj));
}

void Engine::bury(std::unique_ptr<Component> c) {
    if (c) graveComponents_.push_back(std::move(c));
}

void Engine::freeGraveyard(bool force) {
    if (callbackDepth_ > 0 && !force) return;
    for (int round = 0; round < 16 && (!graveObjects_.empty() || !graveComponents_.empty()); ++round) {
        // Moved to locals first, because a destructor that buries something would otherwise add to
        // the vector being cleared. The next round picks up such additions.
        auto objects = std::move(graveObjects_);
        auto components = std::move(graveComponents_);
        graveObjects_.clear();
        graveComponents_.clear();
        // Components hold a raw pointer to their object, so they are freed before the objects.
        components.clear();
        objects.clear();
    }
}

void* Engine::findServiceRaw(std::type_index t) {
    for (ServiceEntry& s : services_)
        if (s.type == t) return s.ptr.get();
    return nullptr;
}

void Engine::setServiceRaw(std::type_index t, std::shared_ptr<void> p) {
    for (ServiceEntry& s : services_)
        if (s.type == t) {
            // Held until the function returns, so if this was the last reference, the old
            // service's destructor runs with the new one already in place.
            std::shared_ptr<void> old = std::move(s.ptr);
            s.ptr = std::move(p);
            return;
        }
    services_.push_back({t, std::move(p)});
}

} // namespace engine
