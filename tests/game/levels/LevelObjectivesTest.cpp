// Levels in the real room: objectives completed by what the player does, in their order, and
// objectives met ahead of their turn counted when it comes.
#include "framework/levels/PB_GameController.h"
#include "framework/manager/GameManager.h"
#include "game/computer/ElectricityManager.h"
#include "tests/game/GameRoom.h"

namespace {

class LevelRoom : public gametest::GameRoom {
protected:
    std::vector<std::string> levelLines;
    void SetUp() override {
        GameRoom::SetUp();
        GameManager::ResetInstance();
        PB_GameController::LevelEcho = [this](const std::string& t) { levelLines.push_back(t); };
    }
    void TearDown() override {
        PB_GameController::LevelEcho = nullptr;
        GameRoom::TearDown();
    }
    // The room in level mode at `level`, as the character screen hands it over.
    void playLevel(int level, bool firstTime) {
        save().IsFristTime = firstTime;
        GameManager& gm = GameManager::Instance();
        gm.CurrentGameMode = GameMode::LevelMode;
        gm.SessionStartScene = Scenes::PlayerSelection;
        gm.CurrentLevel = level;
        gm.CurrentPlayer = 1;
        enterRoom();
        ASSERT_TRUE(run("press HideLevelBriefBtn"));
        engine.runFor(0.5);
    }
    PB_GameController& gc() { return *PB_GameController::Find(); }
    void openBox(int stockId) {
        runAll({"goto \"Box #" + std::to_string(stockId) + "\"", "aim \"Box #" + std::to_string(stockId) + "\"",
                "press BoxOpenBtn"});
        engine.runFor(0.6);
    }
};

} // namespace

TEST_F(LevelRoom, ObjectivesCompleteInTheirOrderAsThePlayerActs) {
    playLevel(1, false); // the guide was read in an earlier session: its objective is met at once
    EXPECT_EQ(gc().CompletedObjectives, 1);
    // Opening a box of another part does not count for the rack's box.
    ASSERT_TRUE(run("buy \"Basic Motherboard\""));
    engine.runFor(0.3);
    EXPECT_EQ(gc().CompletedObjectives, 1);
    ASSERT_TRUE(run("buy \"Open Frame Rack\""));
    engine.runFor(0.3);
    EXPECT_EQ(gc().CompletedObjectives, 2);
    openBox(0);
    EXPECT_EQ(gc().CompletedObjectives, 2);
    openBox(1);
    EXPECT_EQ(gc().CompletedObjectives, 3);
    EXPECT_TRUE(gc().IsLevelRunning());
    EXPECT_EQ(levelLines.back(), "Objective 4/5: Build a complete rig: rack, motherboard, power supply, CPU, RAM, SSD and GPU");
}

TEST_F(LevelRoom, ObjectivesMetAheadOfTheirTurnCountWhenItComes) {
    playLevel(1, true);
    // The rack bought and unpacked while the guide waits to be read.
    ASSERT_TRUE(run("buy \"Open Frame Rack\""));
    engine.runFor(0.3);
    openBox(0);
    EXPECT_EQ(gc().CompletedObjectives, 0);
    runAll({"press TutorialNextBtn", "press TutorialNextBtn", "press TutorialDoneBtn"});
    for (int card = 0; card < 8; ++card) {
        engine.runFor(1.1);
        ASSERT_TRUE(run("press TutorialNextBtn")) << card;
    }
    engine.runFor(1.5);
    EXPECT_EQ(gc().CompletedObjectives, 3);
    EXPECT_EQ(GameManager::Instance().Objectives, 2);
    EXPECT_TRUE(gc().IsLevelRunning());
}

TEST_F(LevelRoom, TheFreeRoomHasNoLevel) {
    GameManager::Instance().CurrentGameMode = GameMode::SurvivalMode;
    GameManager::Instance().SessionStartScene = Scenes::MainMenu;
    enterRoom();
    ASSERT_TRUE(run("buy \"Open Frame Rack\""));
    engine.runFor(1);
    EXPECT_TRUE(gc().IsSurvivalMode());
    EXPECT_EQ(gc().ActiveObjective(), nullptr);
    EXPECT_EQ(find("LevelBrief"), nullptr);
    EXPECT_TRUE(levelLines.empty() || levelLines.front().rfind("Playing as", 0) == 0);
}

TEST_F(LevelRoom, TheChosenMinerChangesThePowerPriceAndThePickUpTime) {
    struct Case {
        int player;
        float priceShare;
        float pickShare;
    };
    const std::optional<GameContent> content = GameContent::Load();
    ASSERT_TRUE(content);
    for (Case c : {Case{1, 1.0f, 1.0f}, Case{3, 0.6f, 0.8f}}) {
        SCOPED_TRACE(c.player);
        GameManager::ResetInstance();
        GameManager& gm = GameManager::Instance();
        gm.CurrentGameMode = GameMode::LevelMode;
        gm.SessionStartScene = Scenes::PlayerSelection;
        gm.CurrentLevel = 2;
        gm.CurrentPlayer = c.player;
        enterRoom();
        EXPECT_FLOAT_EQ(ElectricityManager::Instance()->unitPrice, content->unitPrice * c.priceShare);
        EXPECT_FLOAT_EQ(player().pickSpeed, content->pickSpeed * c.pickShare);
        EXPECT_EQ(gc().currentPlayer, c.player);
    }
}
