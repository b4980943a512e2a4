/*
 * Checks how one scene replaces another, how a background load reports its progress, and which
 * objects the lookups find. The fixture registers two scenes whose builders each create one root
 * named after the scene, and records the loaded and active-scene events in order. Asking for a
 * load changes nothing at once; step() carries it out, so the tests look at the state on both
 * sides of a step.
 */
#include "engine/core/Engine.h"
#include "engine/core/Find.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

class Beacon : public Component {};
// Never added to an object, so a lookup for it must come back empty.
class Other : public Component {};

class CoreScene : public ::testing::Test {
protected:
    CoreScene() {
        // The builders run long after this loop, but name points to a string literal, so the
        // captured pointer stays valid.
        for (const char* name : {"MainMenu", "GamePlay"})
            scenes().registerScene(name, [name](Scene&) { GameObject::create(std::string(name) + "Root"); });
        scenes().sceneLoaded.subscribe([this](const Scene& s) { loaded.push_back(s.name()); });
        scenes().activeSceneChanged.subscribe(
            [this](const Scene& from, const Scene& to) { changes.push_back(from.name() + ">" + to.name()); });
    }
    SceneManager& scenes() { return engine.scenes(); }

    Engine engine;
    std::vector<std::string> loaded, changes;
};

} // namespace

TEST_F(CoreScene, LoadReplacesSceneButKeepsSurvivors) {
    Handle<GameObject> plain = GameObject::create("Plain");
    Handle<GameObject> keeper = GameObject::create("Keeper");
    Handle<GameObject> keeperChild = GameObject::create("KeeperChild", keeper);
    keeperChild->dontDestroyOnLoad(); // moves its root

    scenes().loadScene("MainMenu");
    EXPECT_TRUE(plain); // applied at the next frame start
    engine.step(1.0 / 60);

    EXPECT_FALSE(plain);
    ASSERT_TRUE(keeper);
    EXPECT_TRUE(keeperChild);
    // The call was made on the child, yet the whole tree moved, so the parent is in the survivors'
    // scene too.
    EXPECT_EQ(keeper->scene()->name(), SceneManager::kSurvivorsScene);
    EXPECT_EQ(scenes().activeScene()->name(), "MainMenu");
    Handle<GameObject> menuRoot = findByName("MainMenuRoot");
    ASSERT_TRUE(menuRoot);

    scenes().loadScene("GamePlay");
    engine.step(1.0 / 60);
    EXPECT_FALSE(menuRoot);
    EXPECT_TRUE(keeper);
    EXPECT_TRUE(findByName("GamePlayRoot"));
    EXPECT_EQ(loaded, (std::vector<std::string>{"MainMenu", "GamePlay"}));
    // Untitled is the scene that is active before anything has been loaded.
    EXPECT_EQ(changes, (std::vector<std::string>{"Untitled>MainMenu", "MainMenu>GamePlay"}));
}

TEST_F(CoreScene, BackgroundLoadHoldsAtNinetyPercentUntilAllowed) {
    std::shared_ptr<AsyncLoad> op = scenes().loadSceneAsync("GamePlay");
    ASSERT_TRUE(op);
    // Must come before the first step, or the load could finish and activate by itself.
    op->setAllowSceneActivation(false);
    EXPECT_FLOAT_EQ(op->progress(), 0.0f);

    float last = 0;
    for (int i = 0; i < 30; ++i) {
        engine.step(1.0 / 60);
        // Progress may stand still between frames but must never go back.
        EXPECT_GE(op->progress(), last);
        last = op->progress();
    }
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(scenes().activeScene()->name(), "Untitled");
    // sceneLoaded waits for activation as well, not just for the loading work.
    EXPECT_TRUE(loaded.empty());

    op->setAllowSceneActivation(true);
    engine.step(1.0 / 60);
    EXPECT_TRUE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(scenes().activeScene()->name(), "GamePlay");
    EXPECT_EQ(loaded, (std::vector<std::string>{"GamePlay"}));
}

TEST_F(CoreScene, UnknownSceneIsRefused) {
    LogCapture capture;
    scenes().loadScene("Nowhere");
    EXPECT_EQ(scenes().loadSceneAsync("Nowhere"), nullptr);
    engine.step(1.0 / 60);
    // One error for each of the two requests. The capture also covers the step, so a refused load
    // isn't tried again there.
    EXPECT_EQ(capture.count(LogLevel::Error), 2u);
    EXPECT_EQ(scenes().activeScene()->name(), "Untitled");
}

TEST_F(CoreScene, FindSkipsInactiveUnlessAsked) {
    // Made first and with the same tag as Shown, so a lookup that ignored the active state could
    // return this one instead.
    Handle<GameObject> hidden = GameObject::create("Hidden");
    hidden->setTag("Interact");
    hidden->addComponent<Beacon>();
    hidden->setActive(false);
    Handle<GameObject> under = GameObject::create("Under");
    Handle<GameObject> shown = GameObject::create("Shown", under);
    shown->setTag("Interact");
    Beacon& visible = shown->addComponent<Beacon>();
    Handle<GameObject> survivor = GameObject::create("Survivor");
    survivor->setTag("Interact");
    // Leaves the active scene for the survivors' one; the tag lookups below must search both.
    survivor->dontDestroyOnLoad();

    EXPECT_EQ(findObjectOfType<Beacon>(), &visible);
    EXPECT_EQ(findObjectsOfType<Beacon>().size(), 1u);
    EXPECT_EQ(findObjectsOfType<Beacon>(true).size(), 2u);
    EXPECT_EQ(findObjectOfType<Other>(true), nullptr);
    EXPECT_FALSE(findByName("Hidden"));
    EXPECT_EQ(findByName("Shown"), shown);
    EXPECT_EQ(findWithTag("Interact"), shown);
    // Comparing vectors fixes the order as well: the active scene's object comes before the
    // survivor.
    EXPECT_EQ(findAllWithTag("Interact"), (std::vector<Handle<GameObject>>{shown, survivor}));

    // Shown's own flag stays on; its inactive parent is enough to hide it from lookups.
    under->setActive(false);
    EXPECT_EQ(findObjectOfType<Beacon>(), nullptr);
    EXPECT_EQ(findWithTag("Interact"), survivor);
}

TEST(CoreSceneLoad, LoadAskedForWhileASceneLoadsWaitsForTheNextFrame) {
    // A menu that jumps on as soon as it is loaded still gets its first frame.
    for (bool async : {false, true}) {
        SCOPED_TRACE(async ? "background load" : "plain load");
        Engine engine;
        SceneManager& sm = engine.scenes();
        sm.registerScene("Splash", [](Scene&) { GameObject::create("SplashRoot"); });
        sm.registerScene("Menu", [](Scene&) { GameObject::create("MenuRoot"); });
        // Asks for the next scene while Splash is still being reported as loaded, which is the
        // moment under test.
        sm.sceneLoaded.subscribe([&](const Scene& s) {
            if (s.name() == "Splash") sm.loadScene("Menu");
        });
        std::shared_ptr<AsyncLoad> op;
        if (async) op = sm.loadSceneAsync("Splash");
        else sm.loadScene("Splash");
        // Stops at the first frame that leaves Untitled, however many frames the background load
        // takes. Had Menu been loaded within that same frame, the next check would already see it
        // instead of Splash.
        ASSERT_TRUE(engine.runUntil([&] { return sm.activeScene()->name() != "Untitled"; }, 1.0));
        EXPECT_EQ(sm.activeScene()->name(), "Splash");
        // A single step has to be enough: the request waits one frame and isn't lost.
        engine.step(1.0 / 60);
        EXPECT_EQ(sm.activeScene()->name(), "Menu");
    }
}
