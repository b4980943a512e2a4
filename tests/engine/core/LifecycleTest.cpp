/*
 * Checks which hooks a component receives and in what order, from being added through stepping,
 * switching off and on, and destruction. Recorder components append each hook to a log owned by
 * the fixture; a test acts on objects, calls step() by hand, and compares the log with an exact
 * list, clearing it between phases so that each list covers one phase. The later tests act from
 * inside hooks instead, destroying, spawning or moving objects there, and then look at handles and
 * the registry's live count.
 */
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectRegistry.h"
#include "engine/routines/Routine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Writes every hook it receives as "<name>.<hook>".
class Recorder : public Component {
public:
    Recorder(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
    // Off by default, so the expected lists don't depend on how many fixed steps a given step()
    // happens to contain.
    bool recordFixed = false;

protected:
    void awake() override { note("awake"); }
    void onEnable() override { note("onEnable"); }
    void start() override { note("start"); }
    void update() override { note("update"); }
    void lateUpdate() override { note("lateUpdate"); }
    void fixedUpdate() override {
        if (recordFixed) note("fixedUpdate");
    }
    void onDisable() override { note("onDisable"); }
    void onDestroy() override { note("onDestroy"); }

private:
    void note(const char* hook) { log_.push_back(name_ + "." + hook); }
    std::vector<std::string>& log_;
    std::string name_;
};

using Lines = std::vector<std::string>;

class CoreLifecycle : public ::testing::Test {
protected:
    Lines log; // outlives the engine, which reports onDisable/onDestroy when it goes
    Engine engine;
};

} // namespace

TEST_F(CoreLifecycle, HooksRunInOrderThroughALife) {
    Handle<GameObject> obj = GameObject::create("Obj");
    Recorder& r = obj->addComponent<Recorder>(log, "r");
    EXPECT_EQ(log, (Lines{"r.awake", "r.onEnable"})); // inside addComponent

    log.clear();
    r.recordFixed = true;
    engine.step(0.02); // exactly one fixed step
    // start comes before the first fixedUpdate too, not just before update.
    EXPECT_EQ(log, (Lines{"r.start", "r.fixedUpdate", "r.update", "r.lateUpdate"}));
    r.recordFixed = false;

    log.clear();
    obj->setActive(false);
    obj->setActive(true);
    engine.step(0.01); // no fixed step due
    // No second r.start: it ran in the earlier step and isn't repeated when the object comes back.
    EXPECT_EQ(log, (Lines{"r.onDisable", "r.onEnable", "r.update", "r.lateUpdate"}));

    log.clear();
    // Only marks the object: it still gets update and lateUpdate in the coming step and is torn
    // down after them.
    GameObject::destroy(obj);
    engine.step(0.01);
    EXPECT_EQ(log, (Lines{"r.update", "r.lateUpdate", "r.onDisable", "r.onDestroy"}));
}

TEST_F(CoreLifecycle, InactiveObjectDefersAwakeUntilActivated) {
    Handle<GameObject> parent = GameObject::create("Parent");
    parent->setActive(false);
    // The child's own active flag is never touched; the inactive parent alone holds back its
    // awake.
    Handle<GameObject> child = GameObject::create("Child", parent);
    child->addComponent<Recorder>(log, "c");
    engine.step(0.01);
    EXPECT_TRUE(log.empty());

    parent->setActive(true);
    // Read before any step, so awake and onEnable must have run inside setActive; start still
    // waits for the frame.
    EXPECT_EQ(log, (Lines{"c.awake", "c.onEnable"}));
    log.clear();
    engine.step(0.01);
    EXPECT_EQ(log, (Lines{"c.start", "c.update", "c.lateUpdate"}));

    // Never awoken: no onDestroy either.
    Handle<GameObject> sleeper = GameObject::create("Sleeper");
    sleeper->setActive(false);
    sleeper->addComponent<Recorder>(log, "s");
    log.clear();
    GameObject::destroyImmediate(sleeper);
    EXPECT_TRUE(log.empty());
}

TEST_F(CoreLifecycle, DisabledComponentSkipsUpdatesButObjectStays) {
    Handle<GameObject> obj = GameObject::create("Obj");
    Recorder& r = obj->addComponent<Recorder>(log, "r");
    r.setEnabled(false);
    // Drops the lines from adding and disabling, so that only what the step itself writes is
    // checked.
    log.clear();
    engine.step(0.01);
    EXPECT_TRUE(log.empty()); // start waits until it is enabled
    r.setEnabled(true);
    engine.step(0.01);
    EXPECT_EQ(log, (Lines{"r.onEnable", "r.start", "r.update", "r.lateUpdate"}));
    EXPECT_TRUE(r.isActiveAndEnabled());
}

TEST_F(CoreLifecycle, DestroyInsideOwnAwakeIsSafe) {
    // Framework singletons remove a second instance from inside awake.
    struct SelfRemoving : Component {
        void awake() override { GameObject::destroyImmediate(gameObject().handle()); }
    };
    Handle<GameObject> obj = GameObject::create("Dup");
    // The object is gone before addComponent returns, so the returned reference must not be used.
    obj->addComponent<SelfRemoving>();
    EXPECT_FALSE(obj);
    engine.step(0.01);
}

TEST_F(CoreLifecycle, ComponentsAddedDuringUpdateStartBeforeTheirFirstHook) {
    struct Spawner : Component {
        // Set only after addComponent has returned, which is early enough because update is its
        // sole reader and first runs in step().
        Lines* log;
        bool done = false;
        void update() override {
            // Without this the second step would spawn again and put another n.awake into the last
            // list.
            if (done) return;
            done = true;
            GameObject::create("Spawned")->addComponent<Recorder>(*log, "n");
        }
    };
    Handle<GameObject> obj = GameObject::create("Spawner");
    obj->addComponent<Spawner>().log = &log;
    engine.step(0.01);
    // Not in this frame's update list, but start still comes before its first hook.
    EXPECT_EQ(log, (Lines{"n.awake", "n.onEnable", "n.start", "n.lateUpdate"}));
    log.clear();
    engine.step(0.01);
    EXPECT_EQ(log, (Lines{"n.update", "n.lateUpdate"}));
}

TEST_F(CoreLifecycle, TeardownCallbacksCannotKeepOrBreakTheDyingTree) {
    // Runs whatever a case plugs in; a hook left empty does nothing.
    struct Hooked : Component {
        std::function<void()> disable, destroy;
        void onDisable() override {
            if (disable) disable();
        }
        void onDestroy() override {
            if (destroy) destroy();
        }
    };
    // Runs fn when it goes out of scope, including when a suspended coroutine holding it is
    // destroyed.
    struct Finally {
        std::function<void()> fn;
        ~Finally() { fn(); }
    };
    struct Cleanup : Component {
        Routine run(std::function<void()> fn) {
            // f is a local of the coroutine, so it lives in the coroutine's frame. The steps here
            // are 0.01 s each and never reach the 100 s, so fn runs because the frame is destroyed
            // along with the component, in the middle of the tree's teardown.
            Finally f{std::move(fn)};
            co_await WaitSeconds{100};
        }
    };
    using H = Handle<GameObject>;
    struct Case {
        const char* name;
        std::function<void(H root, H a, H b, Lines& log)> setup;
    };
    const Case cases[] = {
        {"onDestroy moves a child out",
         [](H root, H a, H, Lines&) { root->addComponent<Hooked>().destroy = [a] { a->setParent({}); }; }},
        {"onDisable moves a child out",
         [](H root, H a, H, Lines&) { root->addComponent<Hooked>().disable = [a] { a->setParent({}); }; }},
        {"onDestroy destroys its object again",
         [](H root, H, H, Lines&) { root->addComponent<Hooked>().destroy = [root] { GameObject::destroyImmediate(root); }; }},
        {"onDestroy adds a component",
         [](H root, H, H, Lines& log) {
             // The hook fires after setup has returned, so the handle is captured by value; log
             // may be captured by reference because it is the fixture's member.
             root->addComponent<Hooked>().destroy = [root, &log] { root->addComponent<Recorder>(log, "late"); };
         }},
        {"routine cleanup destroys a sibling",
         [](H, H a, H b, Lines&) {
             Cleanup& c = a->addComponent<Cleanup>();
             c.startRoutine(c.run([b] { GameObject::destroyImmediate(b); }));
         }},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        log.clear();
        // Taken before the tree is built. A child that escaped by being moved out, or a component
        // added late that kept its object alive, would leave the count higher at the end of the
        // case.
        const std::size_t before = ObjectRegistry::instance().liveCount();
        H root = GameObject::create("Root");
        H a = GameObject::create("A", root);
        H b = GameObject::create("B", root);
        tc.setup(root, a, b, log);
        GameObject::destroyImmediate(root);
        EXPECT_FALSE(root);
        EXPECT_FALSE(a);
        EXPECT_FALSE(b);
        EXPECT_EQ(ObjectRegistry::instance().liveCount(), before);
        EXPECT_EQ(std::count(log.begin(), log.end(), "late.awake"), 0);
        // Runs a frame after the teardown, so anything still queued for the dead objects would be
        // reached here, before the next case uses the same engine.
        engine.step(0.01);
    }
}
