// The level catalogue as data: faults are named with their place and left out, the rest is read.
#include <gtest/gtest.h>

#include "framework/levels/LevelCatalog.h"

TEST(LevelCatalog, FaultsAreNamedByPlaceAndTheRestIsKept) {
    // levelsKept shows how far a fault reaches: a bad field, objective, reward or condition leaves
    // its level in the list, while a document that is not an object yields no levels.
    struct Case {
        const char* levels;
        const char* error; // expected to be part of one error line
        std::size_t levelsKept;
    };
    // Places are counted from 1 and nested from the outside in, so the first condition of the
    // first reward in the first level reads "level 1 reward 1 condition 1".
    for (Case c : {
             Case{R"({"Levels": [{"LevelName": "A", "Seconds": 75}]})", "level 1: \"Seconds\" must be a number from 0 to 59", 1},
             Case{R"({"Levels": [{"LevelName": "A", "Objectives": [3]}]})", "level 1 objective 1: an objective must be an object",
                  1},
             Case{R"({"Levels": [{"LevelRewards": [{"RewardType": "Gold"}]}]})",
                  "level 1 reward 1: \"RewardType\" is not a known value", 1},
             Case{R"({"Levels": [{"LevelRewards": [{"RewardConditions": [{"MinMaxTime": [10]}]}]}]})",
                  "level 1 reward 1 condition 1: needs \"MinMaxTime\"", 1},
             Case{R"({"NextScene": "Moon", "Levels": []})", "levels: \"NextScene\" is not a known value", 0},
             Case{R"([1, 2])", "levels: not a JSON object", 0},
         }) {
        SCOPED_TRACE(c.levels);
        std::vector<std::string> errors;
        LevelCatalog cat = LevelCatalog::Parse(c.levels, "{}", &errors);
        EXPECT_EQ(cat.Levels.size(), c.levelsKept);
        bool found = false;
        // Any line may contain the expected part, so further messages about the same input do not
        // fail the row.
        for (const auto& e : errors) found = found || e.find(c.error) != std::string::npos;
        EXPECT_TRUE(found) << (errors.empty() ? "no errors" : errors.front());
        EXPECT_EQ(cat.NextScene, Scenes::GamePlay); // a bad value keeps the default
    }
}

TEST(LevelCatalog, PlayersKeepTheirOrderAndTheirEffectsStayInBounds) {
    std::vector<std::string> errors;
    LevelCatalog cat = LevelCatalog::Parse("{}",
                                           R"({"AttributeNames": ["A", "B"], "Players": [
             {"PlayerName": "One", "Attributes": [10, 20]},
             {"PlayerName": "Two", "Attributes": [10, 200], "BillDiscount": 1.5, "PurchaseType": "VirtualItem", "VirtualItemPrice": 40}]})",
                                           &errors);
    // Stops the test here if a player is missing, because the checks below index the second one.
    ASSERT_EQ(cat.Players.size(), 2u);
    EXPECT_EQ(cat.Players[1].PlayerName, "Two");
    // The bad entry is dropped and not clamped, so this list ends up shorter than AttributeNames.
    EXPECT_EQ(cat.Players[1].Attributes, std::vector<int32_t>{10}); // 200 is out of range
    EXPECT_FLOAT_EQ(cat.Players[1].BillDiscount, 0);                // a power price below zero is refused
    EXPECT_EQ(cat.Players[1].PurchaseType, ItemPurchaseTypes::VirtualItem);
    EXPECT_EQ(cat.Players[1].VirtualItemPrice, 40);
    // One error is for the attribute 200 and one for the discount 1.5. Fields that are simply
    // absent, as in player "One" or the empty levels document, add none.
    EXPECT_EQ(errors.size(), 2u);
}
