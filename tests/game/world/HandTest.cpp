// The player's hand: every action saved at once, and the sale zone.

#include "tests/game/GameRoom.h"

#include "engine/text/Format.h"
#include "engine/ui/Button.h"
#include "game/world/UsedComponentManager.h"

using namespace gametest;

namespace {

// After an action the file is read again without any save call in the test, so a change made only
// in memory would fail. The steps build on each other: the rack that is unpacked, dropped and
// placed here later takes the motherboard.
TEST_F(GameRoom, EveryActionOfTheHandIsSavedAtOnce) {
    enterRoom();
    runAll({"buy \"Open Frame Rack\""});
    nlohmann::json f = readSave();
    ASSERT_EQ(f["Components"].size(), 1u);
    // 5000 to start with, less 600 for the rack.
    EXPECT_EQ(f["Dollars"], 4400);
    EXPECT_EQ(f["LastStockId"], 1);

    runAll({"goto \"Box #0\"", "aim \"Box #0\"", "press BoxOpenBtn"});
    // Checked before a frame has passed as well as after: the new status is written on the press,
    // while the box object goes only at the end of the frame.
    EXPECT_EQ(readSave()["Components"][0]["Status"], 1);
    runAll({"frames 1"});
    EXPECT_EQ(readSave()["Components"][0]["Status"], 1);
    EXPECT_EQ(find("Box #0"), nullptr) << "the box is gone at the end of the frame";

    pick("Open Frame Rack #0");
    runAll({"press DropBtn"});
    f = readSave();
    engine::Vec3 released = find("Open Frame Rack #0")->transform().position();
    EXPECT_NEAR(f["Components"][0]["Pos"]["x"].get<float>(), released.x, 0.05);
    EXPECT_NE(f["Components"][0]["Pos"]["y"].get<float>(), 0.0f) << "the release pose, before the fall";

    runAll({"wait 1"});
    pick("Open Frame Rack #0");
    placeOn("Table", 2);
    f = readSave();
    EXPECT_EQ(f["Components"][0]["Status"], 2);
    // The console counts places from 1 and the save from 0, so table 2 is stored as 1 and is
    // MinnerPos[1].
    EXPECT_EQ(f["Components"][0]["RackPlaceId"], 1);
    EXPECT_EQ(f["LastRigId"], 1);
    ASSERT_EQ(f["Rigs"].size(), 1u);
    EXPECT_TRUE(f["Rigs"][0]["isRackAttached"].get<bool>());
    // A taken place loses its tag but stays visible.
    EXPECT_FALSE(gm().MinnerPos[1]->compareTag("MinnerPos"));
    EXPECT_TRUE(gm().MinnerPos[1]->activeSelf()) << "a table stays";

    buyAndOpen("Basic Motherboard", 1);
    pick("Basic Motherboard #1");
    ASSERT_TRUE(attachTo("Open Frame Rack #0"));
    f = readSave();
    EXPECT_EQ(f["Components"][1]["Status"], 2);
    // This is the id of rig 0, not a sign of no rig; Status 2 above shows that the part is
    // attached.
    EXPECT_EQ(f["Components"][1]["RigConnectedId"], 0);
    EXPECT_TRUE(f["Rigs"][0]["isMbAttached"].get<bool>());
    EXPECT_FALSE(player().isObjPicked);

    // A refused attach keeps the part in hand and clears only the sale flag.
    buyAndOpen("Dual Core CPU", 2);
    pick("Dual Core CPU #2");
    hud.clear();
    ASSERT_TRUE(attachTo("Open Frame Rack #0"));
    EXPECT_EQ(hud, std::vector<std::string>{"Can't attach because Power Supply is missing from rig"});
    EXPECT_TRUE(player().isObjPicked);
    EXPECT_FALSE(player().isPicked);
    EXPECT_EQ(readSave()["Components"][2]["Status"], 1);
}

TEST_F(GameRoom, TheSaleZoneSellsTheHeldPartAtTheDiscountedPrice) {
    EXPECT_EQ(UsedComponentManager::SalePriceAt(250, 30), 175);
    EXPECT_EQ(UsedComponentManager::SalePriceAt(250, 0), 250);
    // It is the discount that gets rounded, not the price: half of 5 is 2.5, rounded to 2, and 5 -
    // 2 leaves 3. Rounding the price itself would give 2. For 7 the discount of 3.5 becomes 4,
    // which also leaves 3.
    EXPECT_EQ(UsedComponentManager::SalePriceAt(5, 50), 3) << "2.5 rounds to the even 2";
    EXPECT_EQ(UsedComponentManager::SalePriceAt(7, 50), 3) << "3.5 rounds to the even 4";

    enterRoom();
    UsedComponentManager* zone = UsedComponentManager::Instance();
    // With both ends of the range at 30 there is only one possible drop, so each call must give
    // 250 - 75 = 175.
    zone->minPriceDrop = zone->maxPriceDrop = 30;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(zone->CalculateSalePrice(250), 175);

    runAll({"goto SaleZone"});
    EXPECT_TRUE(hudSaid(" Pick the Component that want to sale"));
    runAll({"goto StorageSpot"});

    buyAndOpen("Open Frame Rack", 0);
    float dollars = save().Dollars;
    pick("Open Frame Rack #0");
    runAll({"goto SaleZone"});
    ASSERT_TRUE(UIManager::Instance()->UsedComponentSaleBtn->gameObject().activeSelf());
    runAll({"press UsedComponentSaleBtn", "frames 1"});
    // 600 at 30 %: 420.
    EXPECT_TRUE(hudSaid(" Component is sold at the price of 420"));
    EXPECT_FLOAT_EQ(save().Dollars, dollars + 420);
    // A sold part's record is removed from the save, not just marked.
    EXPECT_TRUE(save().Components.empty());
    EXPECT_EQ(readSave()["Components"].size(), 0u);
    EXPECT_EQ(find("Open Frame Rack #0"), nullptr);
    EXPECT_EQ(UIManager::Instance()->cashTxt->text(), engine::formatGeneral(dollars + 420));

    runAll({"goto StorageSpot"});
    EXPECT_FALSE(UIManager::Instance()->UsedComponentSaleBtn->gameObject().activeSelf()) << "leaving hides it";
}

} // namespace
