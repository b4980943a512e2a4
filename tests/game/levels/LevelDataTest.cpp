// The game's level and miner data: read without a fault, at least ten levels that ask for more as
// they go, and every objective asks for something the room can do with its products.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Resources.h"
#include "framework/levels/LevelCatalog.h"
#include "game/computer/GameContent.h"

TEST(LevelData, TheShippedLevelsAreSoundAndGrowHarder) {
    std::vector<std::string> errors;
    LevelCatalog c = LevelCatalog::Parse(engine::Resources::loadText(LevelCatalog::LevelsAsset).value_or(""),
                                         engine::Resources::loadText(LevelCatalog::PlayersAsset).value_or(""), &errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    std::optional<GameContent> content = GameContent::Load();
    ASSERT_TRUE(content);
    std::set<std::string> products;
    for (const ProductInfo& p : content->products) products.insert(p.componentName);
    const std::set<std::string> kinds{"Tutorial",    "Buy",  "Unbox", "BuildRig", "InstallOS",
                                      "StartMining", "Mine", "Sell",  "PayBill",  "Balance"};

    ASSERT_GE(c.Levels.size(), 10u);
    EXPECT_EQ(c.Levels[0].Objectives.front().Goal.Kind, "Tutorial");
    int previousSeconds = 1 << 30;
    int previousTopReward = 0;
    for (std::size_t i = 0; i < c.Levels.size(); ++i) {
        const LevelData& l = c.Levels[i];
        SCOPED_TRACE(l.LevelName);
        EXPECT_FALSE(l.Objectives.empty());
        EXPECT_FALSE(l.LevelBrief.empty());
        for (const ObjectivesInfo& o : l.Objectives) {
            EXPECT_FALSE(o.Instruction.empty());
            EXPECT_TRUE(kinds.count(o.Goal.Kind)) << o.Goal.Kind;
            if (o.Goal.Kind == "Buy" || o.Goal.Kind == "Unbox") {
                EXPECT_TRUE(products.count(o.Goal.Target)) << o.Goal.Target;
            }
            if (o.Goal.Kind == "Mine" || o.Goal.Kind == "Balance") {
                EXPECT_GT(o.Goal.Amount, 0);
            }
        }
        // Harder: no more time than the level before, and a better pay for it.
        const int seconds = l.Minutes * 60 + l.Seconds;
        EXPECT_TRUE(l.EnableTimer);
        EXPECT_LE(seconds, previousSeconds);
        previousSeconds = seconds;
        ASSERT_FALSE(l.LevelRewards.empty());
        const int top = l.LevelRewards[0].RewardConditions.back().RewardAmount;
        EXPECT_GE(top, previousTopReward);
        previousTopReward = top;
    }
    ASSERT_GE(c.Players.size(), 3u);
    for (const PlayerAttributes& p : c.Players) EXPECT_EQ(p.Attributes.size(), c.AttributeNames.size()) << p.PlayerName;
}
