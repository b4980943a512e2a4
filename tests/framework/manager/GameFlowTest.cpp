// GameManager and the scene fader: what the first use creates, the order of a transition's
// events, and the transitions the game can ask for at awkward moments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/CanvasGroup.h"
#include "framework/manager/FadeEvents.h"
#include "framework/manager/FadeSystem.h"
#include "framework/manager/GameManager.h"
#include "mediation/AdHarbor.h"
#include "tests/framework/manager/FrameworkWorld.h"

using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;

namespace {

// Counts the objects of a type across the loaded scenes and the survivors'.
template <class T> std::size_t countOf(engine::SceneManager& scenes) { return scenes.findObjectsOfType<T>(true).size(); }

// A scene that notes when it is built.
struct Recorder {
    // One list shared by the scene builders and the fader's handlers, in the order things
    // happened. Tests compare it whole, so an extra, missing or misplaced event fails.
    std::vector<std::string> events;
    void registerScene(engine::SceneManager& scenes, const std::string& name) {
        // `name` is captured by value because the builder runs long after this call. `this` is
        // kept too, so the recorder must stay where it is while its scenes can still load.
        scenes.registerScene(name, [this, name](engine::Scene&) { events.push_back("load " + name); });
    }
};

// 0 is a clear view, and higher values are darker. The fader has to exist, so
// GameManager::Instance() must have been called first.
float faderAlpha() {
    GameObject* fader = FadeSystem::Instance()->fadeAnim->gameObject().handle().get();
    return fader->getComponent<engine::CanvasGroup>()->alpha();
}

// Starts each test in the scene "Start" with an empty event list. GameManager is deliberately
// untouched here, so a test can still observe what its first use creates.
class GameFlow : public ::testing::Test {
protected:
    hr_test::FrameworkWorld world;
    Recorder rec;
    void SetUp() override {
        for (const char* n : {"Start", "First", "Second"}) rec.registerScene(world.scenes(), n);
        world.load("Start");
        // Drops the "load Start" entry that the line above has just caused.
        rec.events.clear();
    }
    // Subscribes to the fader's end of fade-out and its animator's clip ends.
    void watch() {
        // Needs the fader, so call it after GameManager::Instance(), and once per test: a second
        // call would record each event twice.
        FadeSystem* fader = FadeSystem::Instance();
        fader->OnSceneLoaded.subscribe([this] { rec.events.push_back("faded out"); });
        fader->fadeAnim->onClipEnd.subscribe([this](const std::string& clip) { rec.events.push_back("end " + clip); });
    }
};

TEST_F(GameFlow, FirstUseCreatesTheFaderAndTheMediationControllerThatSurviveSceneLoads) {
    GameManager& gm = GameManager::Instance();
    EXPECT_EQ(&gm, &GameManager::Instance());
    // Nothing in the test made these two; the first call to GameManager::Instance() did.
    ASSERT_NE(FadeSystem::Instance(), nullptr);
    ASSERT_NE(AdHarbor::Instance(), nullptr);
    EXPECT_EQ(FadeSystem::Instance()->gameObject().name(), "FadeSystem");
    EXPECT_EQ(AdHarbor::Instance()->gameObject().name(), "AdHarbor");
    EXPECT_TRUE(FadeSystem::Instance()->fadeAnim);

    // A scene load would remove ordinary objects. A count of exactly one shows that both survived
    // and that neither was created again.
    world.load("First");
    EXPECT_EQ(countOf<FadeSystem>(world.scenes()), 1u);
    EXPECT_EQ(countOf<AdHarbor>(world.scenes()), 1u);
    // A fader placed in a later scene removes itself.
    GameObject::create("Stray")->addComponent<FadeSystem>();
    // The stray fader is given a frame to go before the count is taken.
    world.engine().step(1.0 / 60);
    EXPECT_EQ(countOf<FadeSystem>(world.scenes()), 1u);
}

TEST_F(GameFlow, AnAdHarborAlreadyInTheSceneIsKeptAndNoSecondIsMade) {
    // Must come before the first GameManager::Instance(), which makes an AdHarbor of its own when
    // it finds none.
    GameObject::create("SceneHarbor")->addComponent<AdHarbor>();
    GameManager::Instance();
    EXPECT_EQ(countOf<AdHarbor>(world.scenes()), 1u);
    EXPECT_EQ(AdHarbor::Instance()->gameObject().name(), "SceneHarbor");
    EXPECT_NE(FadeSystem::Instance(), nullptr);
}

TEST_F(GameFlow, ATransitionFadesOutThenLoadsThenFadesIn) {
    GameManager::Instance();
    world.engine().runFor(1.0); // the opening fade-in
    watch();
    rec.events.clear();
    FadeSystem::Instance()->LoadScene("First");
    EXPECT_TRUE(FadeSystem::Instance()->IsFadingOut());
    // Partway through the fade-out: the picture is already darkening, but the old scene has to
    // stay until the fade has ended.
    world.engine().runFor(0.2);
    EXPECT_GT(faderAlpha(), 0.2f); // darkening, scene unchanged
    EXPECT_TRUE(world.inScene("Start"));
    world.engine().runFor(1.5);
    // The fader's own event comes before its clip's end, and the load before the fade-in, so the
    // change of scene happens in the dark.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"faded out", "end FadeOut", "load First", "end FadeIn"}));
    EXPECT_TRUE(world.inScene("First"));
    EXPECT_FLOAT_EQ(faderAlpha(), 0.0f);
    EXPECT_FALSE(FadeSystem::Instance()->IsFadingOut());
    // The request is forgotten once served, so a later fade without a name cannot load it again.
    EXPECT_FALSE(FadeSystem::Instance()->SceneName.has_value());
}

TEST_F(GameFlow, ASecondRequestDuringTheFadeOutLoadsOnlyTheSceneNamedLastOnce) {
    GameManager::Instance();
    world.engine().runFor(1.0);
    watch();
    rec.events.clear();
    FadeSystem::Instance()->LoadScene("First");
    world.engine().runFor(0.1);
    // Arrives 0.1 s into the running fade. It replaces the wanted scene without starting a second
    // fade, so each event appears once and "First" is never loaded.
    FadeSystem::Instance()->LoadScene("Second");
    world.engine().runFor(2.0);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"faded out", "end FadeOut", "load Second", "end FadeIn"}));
    EXPECT_TRUE(world.inScene("Second"));
}

// A handler of the first request left behind would load its scene again at every later fade.
TEST_F(GameFlow, TwoRequestsInOneFadeOutLeaveNoHandlerSubscribed) {
    GameManager::Instance();
    world.engine().runFor(1.0);
    FadeSystem& fader = *FadeSystem::Instance();
    // watch() is not used in this test, because its own handler on OnSceneLoaded would count as a
    // subscriber.
    EXPECT_FALSE(fader.OnSceneLoaded.hasSubscribers());
    fader.LoadScene("First");
    world.engine().runFor(0.1);
    fader.LoadScene("Second");
    world.engine().runFor(2.0);
    ASSERT_TRUE(world.inScene("Second"));
    EXPECT_FALSE(fader.OnSceneLoaded.hasSubscribers());

    rec.events.clear();
    fader.LoadScene("First");
    world.engine().runFor(2.0);
    // Only the load is recorded without watch(). A handler left over from the earlier requests
    // would add its scene to this list.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"load First"}));
    EXPECT_FALSE(fader.OnSceneLoaded.hasSubscribers());
}

TEST_F(GameFlow, AFadeWithoutANameLoadsNothingAndAnUnknownNameKeepsTheScene) {
    GameManager::Instance();
    world.engine().runFor(1.0);
    watch();
    // The empty string marks the round that asks for a fade without a name; it is passed on as
    // nullopt, not as "".
    for (const char* name : {"", "NoSuchScene"}) {
        SCOPED_TRACE(name);
        rec.events.clear();
        // A new capture for each round, so the error count starts from zero.
        LogCapture log;
        if (*name) FadeSystem::Instance()->LoadScene(name);
        else FadeSystem::Instance()->LoadScene(std::nullopt);
        world.engine().runFor(2.0);
        // Both requests still fade out and in again; only the load is missing.
        EXPECT_EQ(rec.events, (std::vector<std::string>{"faded out", "end FadeOut", "end FadeIn"}));
        EXPECT_TRUE(world.inScene("Start"));
        EXPECT_FLOAT_EQ(faderAlpha(), 0.0f); // never left dark
        // An unknown scene logs exactly one error, while a fade without a name is a valid request
        // and logs none.
        EXPECT_EQ(log.count(LogLevel::Error), *name ? 1u : 0u);
    }
}

TEST_F(GameFlow, FadeEventsRaisesNothingWithoutASubscriber) {
    GameManager::Instance();
    world.engine().runFor(1.0);
    FadeEvents* events = FadeSystem::Instance()->gameObject().getComponentInChildren<FadeEvents>(true);
    ASSERT_NE(events, nullptr);
    events->OnFadeCompleted(); // no transition waits: nothing happens
    EXPECT_TRUE(world.inScene("Start"));
}

// A level controller that records what GameManager asks of it.
class FakeLevel : public engine::Component, public GameControllerHooks {
public:
    // Keeps each reason in call order, so comparing the whole vector checks the values and the
    // number of calls together.
    std::vector<int> statuses;
    std::vector<std::pair<int, bool>> switches;
    void CheckLevelStatus(int32_t reason) override { statuses.push_back(reason); }
    void SwitchPlayer(int32_t index, bool active) override { switches.emplace_back(index, active); }
};

TEST_F(GameFlow, LevelHooksReachTheTaggedController) {
    auto obj = GameObject::create("GameController");
    // Nothing hands `level` to GameManager; it has to find the controller in the scene, by this
    // tag.
    obj->setTag("GameController");
    FakeLevel& level = obj->addComponent<FakeLevel>();
    GameManager& gm = GameManager::Instance();

    struct Case {
        int objectives;
        int after;
        bool checks;
    };
    // 2 goes down to 1 and 1 to 0, each with a status check. 0 is not lowered further but still
    // checks, and -1 is left alone without a check.
    for (Case c : {Case{2, 1, true}, Case{1, 0, true}, Case{0, 0, true}, Case{-1, -1, false}}) {
        SCOPED_TRACE(c.objectives);
        level.statuses.clear();
        gm.Objectives = c.objectives;
        gm.ObjectiveComplete();
        EXPECT_EQ(gm.Objectives, c.after);
        // A completed objective arrives at the level as reason 0.
        EXPECT_EQ(level.statuses, c.checks ? std::vector<int>{0} : std::vector<int>{});
    }

    level.statuses.clear();
    LogCapture log;
    gm.GameLoose(3);
    // The second loss is ignored apart from a warning: reason 4 does not reach the level.
    gm.GameLoose(4);
    EXPECT_EQ(level.statuses, std::vector<int>{3});
    EXPECT_EQ(gm.CurrentGameState, GameState::GameLoose);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "Game loose is being called multiple times !"));

    gm.SwitchPlayer(2, true);
    EXPECT_EQ(level.switches, (std::vector<std::pair<int, bool>>{{2, true}}));
    // Pausing and resuming set the state outright, even after the loss above.
    gm.PauseTimer();
    EXPECT_EQ(gm.CurrentGameState, GameState::GamePaused);
    gm.ResumeTimer();
    EXPECT_EQ(gm.CurrentGameState, GameState::GameResumed);
}

TEST_F(GameFlow, InitializeGameLoadsTheSaveOnceAndRaisesTheEvent) {
    GameManager& gm = GameManager::Instance();
    int raised = 0;
    gm.OnGameInitialized.subscribe([&] { ++raised; });
    // Creating GameManager does not load the save; that waits for InitializeGame.
    ASSERT_FALSE(SaveData::Instance);
    gm.InitializeGame();
    ASSERT_TRUE(SaveData::Instance);
    // Holding this copy keeps the first save alive, so a newly made one could not turn up at the
    // same address and pass for it.
    auto first = SaveData::Instance;
    gm.InitializeGame();
    EXPECT_EQ(SaveData::Instance, first);
    // The event is raised by both calls, although the save is loaded by the first alone.
    EXPECT_EQ(raised, 2);
    EXPECT_TRUE(std::filesystem::exists(world.folder() / "SavedGame.json"));
}

} // namespace
