/*
 * Checks the order of things around an Engine: hooks and component callbacks within step(),
 * services and scene objects when the engine goes, and which engine is current when two are
 * nested. Probes and services append to a shared list of lines, so one comparison proves both
 * order and count. That list is declared before the engine, because some of them still write to it
 * while the engine is being destroyed.
 */
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

using Lines = std::vector<std::string>;

class PhaseProbe : public Component {
public:
    Lines* log = nullptr;

protected:
    void update() override { log->push_back("update"); }
    void lateUpdate() override { log->push_back("lateUpdate"); }
    void fixedUpdate() override { log->push_back("fixedUpdate"); }
    void onDestroy() override { log->push_back("onDestroy"); }
};

struct ServiceA {
    Lines* log = nullptr;
    ~ServiceA() {
        if (log) log->push_back("~A");
    }
};
struct ServiceB {
    Lines* log = nullptr;
    ~ServiceB() {
        if (log) log->push_back("~B");
    }
};

} // namespace

TEST(CoreEngine, HooksRunInTheirFramePhase) {
    Lines log;
    Engine engine;
    GameObject::create("Probe")->addComponent<PhaseProbe>().log = &log;
    // The hooks are registered out of frame order, so the expected list can come only from their
    // phases.
    engine.addHook(Engine::Phase::PostLateUpdate, "late", [&] { log.push_back("PostLateUpdate"); });
    engine.addHook(Engine::Phase::PreUpdate, "http", [&] { log.push_back("PreUpdate"); });
    engine.addHook(Engine::Phase::Physics, "physics", [&] { log.push_back("Physics"); });
    engine.addHook(Engine::Phase::PostRoutines, "tweens", [&] { log.push_back("PostRoutines"); });

    engine.step(0.04); // two fixed steps
    EXPECT_EQ(log, (Lines{"fixedUpdate", "Physics", "fixedUpdate", "Physics", "PreUpdate", "update", "PostRoutines", "lateUpdate",
                          "PostLateUpdate"}));

    log.clear();
    engine.removeHook("physics");
    // Adding a hook under a name already in use replaces the old one: the next frame logs
    // PreUpdate2 and no PreUpdate.
    engine.addHook(Engine::Phase::PreUpdate, "http", [&] {
        log.push_back("PreUpdate2");
        engine.removeHook("tweens"); // removing a later hook while hooks run
    });
    // 0.01 seconds is too short for another fixed step, so fixedUpdate is absent. PostRoutines is
    // missing too, as its hook was removed earlier in the same frame.
    engine.step(0.01);
    EXPECT_EQ(log, (Lines{"PreUpdate2", "update", "lateUpdate", "PostLateUpdate"}));
}

TEST(CoreEngine, ServicesOutliveSceneObjectsAndGoInReverseOrder) {
    Lines log;
    {
        Engine engine;
        // The first request creates the service, which makes A older than B and puts ~B before ~A
        // at the end.
        engine.service<ServiceA>().log = &log;
        auto b = std::make_unique<ServiceB>();
        b->log = &log;
        engine.setService(std::move(b));
        EXPECT_EQ(engine.findService<ServiceB>()->log, &log);
        EXPECT_EQ(&engine.service<ServiceA>(), engine.findService<ServiceA>());
        // findService never creates: a type without a service gives null.
        EXPECT_EQ(engine.findService<int>(), nullptr);
        GameObject::create("Probe")->addComponent<PhaseProbe>().log = &log;
    }
    EXPECT_EQ(log, (Lines{"onDestroy", "~B", "~A"}));
}

TEST(CoreEngine, InnermostEngineIsCurrent) {
    Engine outer;
    Handle<GameObject> a = GameObject::create("A");
    {
        Engine inner;
        EXPECT_EQ(&Engine::get(), &inner);
        // A lives in the outer engine's scene, so the inner engine starts without roots.
        EXPECT_EQ(inner.scenes().activeScene()->rootCount(), 0u);
    }
    EXPECT_EQ(&Engine::get(), &outer);
    EXPECT_TRUE(a);
}
