// The tutorial overlay on a small scene: cards in queue order, targets lifted onto the panel
// and put back, and the end reported to the level controller once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/time/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "framework/tutorial/GameTutorial.h"
#include "tests/framework/manager/FrameworkWorld.h"

using engine::GameObject;
using engine::Handle;

namespace {

// Stands in for the level controller and only counts the status checks, which is how the tests see
// the end of the tutorial being reported.
class Level : public engine::Component, public GameControllerHooks {
public:
    int checks = 0;
    void CheckLevelStatus(int32_t) override { ++checks; }
    void SwitchPlayer(int32_t, bool) override {}
};

// The raw pointers are set while the scene is being built, so build() must run before a test uses
// them.
class Tutorials : public ::testing::Test {
protected:
    hr_test::FrameworkWorld world;
    Level* level = nullptr;
    GameTutorial* tutorial = nullptr;
    Handle<GameObject> hud;

    // A room with a HUD of three buttons and a tutorial whose steps have these QueueIDs.
    void build(std::vector<int> queueIds) {
        // The scene is built inside this callback when it is loaded, so the queue IDs are captured
        // by value.
        world.scenes().registerScene("Room", [this, queueIds](engine::Scene&) {
            auto controller = GameObject::create("GameController");
            controller->setTag("GameController");
            level = &controller->addComponent<Level>();
            hud = GameObject::create("HUD");
            for (const char* n : {"BuyBtn", "SellBtn", "PayBtn"}) GameObject::create(n, hud);
            auto obj = GameObject::create("GameTutorial");
            tutorial = &obj->addComponent<GameTutorial>();
            tutorial->TutorialPanel = GameObject::create("TutorialPanel", obj);
            const char* targets[] = {"BuyBtn", "SellBtn", "PayBtn"};
            for (std::size_t i = 0; i < queueIds.size(); ++i) {
                auto card = GameObject::create("Card" + std::to_string(i + 1), tutorial->TutorialPanel);
                GameObject::create("TutorialNextBtn", card)->addComponent<engine::Button>();
                // Card i gets target i modulo 3, so a fourth card would point at BuyBtn again. IDs
                // may repeat or leave gaps, which the queue tests rely on.
                tutorial->Instructions.push_back({queueIds[i], card, hud->find(targets[i % 3]), {}});
            }
        });
        world.load("Room");
        // One open objective, so that a finished tutorial can be seen to bring the count to 0.
        GameManager::Instance().Objectives = 1;
    }
    // Names of the cards shown once the delay has passed.
    std::vector<std::string> shownAfterDelay() {
        world.engine().runFor(1.1);
        std::vector<std::string> shown;
        for (const Tutorial& t : tutorial->Instructions)
            if (t.Instruction->activeInHierarchy()) shown.push_back(t.Instruction->name());
        return shown;
    }
    // Presses the button of the first visible card only. It returns straight away, because the
    // press changes which cards are visible and going on could press the next one too.
    void next() {
        for (const Tutorial& t : tutorial->Instructions)
            if (t.Instruction->activeInHierarchy()) {
                t.Instruction->getComponentInChildren<engine::Button>()->press();
                return;
            }
        FAIL() << "no card shown";
    }
};

// Each round waits for the delay, sees exactly one card with its HUD button moved onto the panel,
// and presses on. The button must be back under the HUD right after the press, before the next
// card appears.
TEST_F(Tutorials, CardsFollowTheQueueAndTheEndIsReportedOnce) {
    build({1, 2, 3});
    EXPECT_FALSE(tutorial->TutorialPanel->activeSelf()); // waiting for the first delay
    const std::vector<std::vector<std::string>> expected = {{"Card1"}, {"Card2"}, {"Card3"}};
    const char* targets[] = {"BuyBtn", "SellBtn", "PayBtn"};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(shownAfterDelay(), expected[i]);
        EXPECT_TRUE(tutorial->TutorialPanel->activeSelf());
        EXPECT_EQ(tutorial->Instructions[i].TargetObject->parent(), tutorial->TutorialPanel) << targets[i];
        next();
        EXPECT_EQ(tutorial->Instructions[i].TargetObject->parent(), hud) << "put back";
    }
    EXPECT_EQ(level->checks, 1);
    EXPECT_EQ(GameManager::Instance().Objectives, 0);
    EXPECT_TRUE(tutorial->IsCompleted());
    // The end has already been reported, so this extra call must neither count a second check nor
    // open the panel again.
    tutorial->QueueInstruction(); // a stray press after the end
    EXPECT_EQ(level->checks, 1);
    EXPECT_FALSE(tutorial->TutorialPanel->activeSelf());
}

TEST_F(Tutorials, ACardStaysUntilItsButtonIsPressed) {
    build({1, 2});
    // Set while the first delay is still running, so it is in force when Card1 appears.
    tutorial->TimeScale = 0.01f;
    EXPECT_EQ(shownAfterDelay(), std::vector<std::string>{"Card1"});
    // Long waits on the slowed clock and in real seconds leave the card up.
    for (double seconds : {5.0, 120.0, 3600.0}) {
        world.engine().runFor(seconds);
        EXPECT_TRUE(tutorial->Instructions[0].Instruction->activeInHierarchy()) << seconds;
        EXPECT_FALSE(tutorial->Instructions[1].Instruction->activeInHierarchy()) << seconds;
    }
    // Only the press moves the queue on. Card2 then appears after the usual short wait, although
    // Card1 ran on the slowed clock.
    next();
    EXPECT_EQ(shownAfterDelay(), std::vector<std::string>{"Card2"});
    world.engine().runFor(600);
    EXPECT_TRUE(tutorial->Instructions[1].Instruction->activeInHierarchy());
    EXPECT_EQ(level->checks, 0) << "not done before the last card's button";
    next();
    EXPECT_EQ(level->checks, 1);
}

// With IDs 1, 1 and 7, the first two cards appear together and one press closes both. The count
// then stands at 2, which no step has, so the third card is not reached and the end is not
// reported.
TEST_F(Tutorials, SharedAndUnmatchedQueueIds) {
    build({1, 1, 7});
    EXPECT_EQ(shownAfterDelay(), (std::vector<std::string>{"Card1", "Card2"}));
    next();
    EXPECT_EQ(shownAfterDelay(), std::vector<std::string>{}); // count 2: no step has it
    EXPECT_EQ(level->checks, 0);
}

// With nothing to show, the end is reported without any press, so a level with an empty tutorial
// is not held up.
TEST_F(Tutorials, NoStepsCompletesAtStart) {
    build({});
    EXPECT_EQ(level->checks, 1);
}

// The slow clock belongs to the visible card: 0.01 while it is up, and 1 again as soon as its
// button is pressed, before the next card comes.
TEST_F(Tutorials, CardsRunAtTheirTimeScaleAndTheGameResumesBetween) {
    build({1, 2});
    tutorial->TimeScale = 0.01f;
    shownAfterDelay();
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.01f);
    next();
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
}

// Uses the game's own tutorial data instead of built cards. The eight steps must carry queue IDs 1
// to 8 in list order, as a gap would stop the tutorial there.
TEST(FirstSessionTutorial, PagesComeFromTheDataInQueueOrder) {
    hr_test::FrameworkWorld world;
    world.scenes().registerScene("Room", [](engine::Scene&) {
        GameObject::create("Joystick"); // the first step points at the walking control
        GameTutorial::Create("PelworthStudio/Tutorial/FirstSession");
    });
    world.load("Room");
    auto* tutorial = world.scenes().findObjectOfType<GameTutorial>(true);
    ASSERT_NE(tutorial, nullptr);
    ASSERT_EQ(tutorial->Instructions.size(), 8u);
    EXPECT_FLOAT_EQ(tutorial->TimeScale, 0.01f);
    // One telling word per page, in order. The search is case-sensitive and finds the word
    // anywhere in the text, so the wording around it may change.
    const std::vector<std::string> words = {"store", "box", "rack", "attach", "install", "mining", "sell", "bill"};
    for (std::size_t i = 0; i < words.size(); ++i) {
        const Tutorial& step = tutorial->Instructions[i];
        EXPECT_EQ(step.QueueID, int(i + 1));
        const std::string text = step.Instruction->find("TutorialText")->getComponent<engine::Text>()->text();
        EXPECT_NE(text.find(words[i]), std::string::npos) << text;
    }
    // The joystick was created before the tutorial in the scene, so the first step could find its
    // target.
    EXPECT_TRUE(tutorial->Instructions[0].TargetObject);
    world.engine().runFor(1.1);
    EXPECT_TRUE(tutorial->Instructions[0].Instruction->activeInHierarchy());
}

} // namespace
