// The mining manager's rows: which rigs get one, which button each shows, and what they do.

#include "tests/game/computer/ComputerRoom.h"

#include "engine/text/Format.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

using namespace gametest;

namespace {

// Drives the mining manager's page through scripted presses and compares the row's widgets, the
// save record in memory and the save file after them. The first test takes one rig from no row at
// all through installing and mining to stopped. The other two write flags or coins straight into
// the rig's record and press the buttons on that state. The player has to sit down before the page
// can be opened, and hud is cleared before each exact comparison so that older messages do not
// count.
TEST_F(ComputerRoom, RowsShowCompleteRigsOnlyAndFollowTheRigFromInstallToStop) {
    enterRoom();
    // Before any rig is complete the list says how to get one there.
    sitDown();
    ASSERT_TRUE(run("press OpenMinngManager"));
    EXPECT_TRUE(rows().empty());
    ASSERT_TRUE(shown(MinnerManager::Instance()->emptyNote));
    EXPECT_NE(words(MinnerManager::Instance()->emptyNote), "");
    EXPECT_FALSE(shown(MinnerManager::Instance()->headings)) << "no headings over an empty list";
    runAll({"press LeaveComputer"});
    // Waits out the camera's move, with 0.2 s to spare, before the room is used to buy and place
    // parts.
    engine.runFor(pc().computerCamSpeed + 0.2);
    const std::string rack = buildStarterRig();
    // A second rack with nothing attached gets no row.
    buyAndOpen("Open Frame Rack", 7);
    pick("Open Frame Rack #7");
    placeOn("Table", 2);
    sitDown();
    ASSERT_TRUE(run("press OpenMinngManager"));
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_FALSE(shown(MinnerManager::Instance()->emptyNote));
    // Starting and stopping rebuild the list, so later button checks fetch rows()[0] again; this
    // reference is used after that for its Id text.
    MinnerBtn& row = *rows()[0];
    // The headings share the row's width cell for cell, so each stands over its column.
    {
        engine::Handle<engine::GameObject> headings = MinnerManager::Instance()->headings;
        ASSERT_TRUE(shown(headings));
        // activeSelf reads a child's own flag, so the count does not depend on a hidden parent. It
        // compares the number of visible cells, not their widths.
        auto shownChildren = [](engine::GameObject& o) {
            std::size_t n = 0;
            for (std::size_t i = 0; i < o.childCount(); ++i)
                if (o.child(i)->activeSelf()) ++n;
            return n;
        };
        EXPECT_EQ(shownChildren(*headings), shownChildren(row.gameObject()));
        EXPECT_EQ(headings->child(1)->getComponent<engine::Text>()->text(), "Motherboard");
    }
    EXPECT_EQ(row.Id->text(), std::to_string(save().Rigs.at(0)->RigID));
    EXPECT_EQ(row.Mb->text(), "Basic Motherboard");
    EXPECT_EQ(row.CPU->text(), "Dual Core CPU");
    EXPECT_EQ(row.SSD->text(), "128GB SSD");
    // This column shows the card's hash rate where the cells before it show part names.
    EXPECT_EQ(row.GPU->text(), "30MH/s");
    EXPECT_TRUE(row.RAM->text().ends_with("MB/s"));
    EXPECT_TRUE(shown(row.osInstall->gameObject().handle()));
    EXPECT_FALSE(shown(row.startMining->gameObject().handle()));
    // Pooled rows read like the rest of the computer: captions, not object names.
    auto caption = [](engine::Button& b) {
        engine::Handle<engine::GameObject> label = b.gameObject().child(0);
        // An empty handle gives an empty caption, so a missing label fails the comparison instead
        // of being dereferenced.
        return label ? label->getComponent<engine::Text>()->text() : std::string();
    };
    EXPECT_EQ(caption(*row.osInstall), "Install OS");
    EXPECT_EQ(caption(*row.walletAdd), "Claim coins");

    runAll({"press InstallOS", "wait 3"});
    hud.clear();
    ASSERT_TRUE(run("press StartMining"));
    EXPECT_EQ(hud, std::vector<std::string>{"Mining is start of Rig with id " + row.Id->text()});
    EXPECT_TRUE(save().Rigs[0]->isMining);
    // No save is asked for here, so the press on StartMining must have written the file itself.
    EXPECT_TRUE(readSave()["Rigs"][0]["isMining"].get<bool>());
    ASSERT_EQ(gm().Rigs.size(), 1u);
    ASSERT_EQ(rows().size(), 1u) << "rebuilt, not appended";
    EXPECT_TRUE(shown(rows()[0]->stopMining->gameObject().handle()));
    engine.runFor(2.1);
    EXPECT_GT(save().Rigs[0]->cryptoCoins, 0);
    // The extra moment lets the row catch up with the record before its text is compared, using
    // the same number format.
    engine.runFor(0.1);
    EXPECT_EQ(rows()[0]->GeneretedCoins->text(), engine::formatGeneral(save().Rigs[0]->cryptoCoins));

    ASSERT_TRUE(run("press StopMinig"));
    EXPECT_FALSE(save().Rigs[0]->isMining);
    EXPECT_TRUE(gm().Rigs.empty());
    EXPECT_TRUE(hudSaid("Mining is stop of Rig with id " + row.Id->text()));
    EXPECT_TRUE(shown(rows()[0]->startMining->gameObject().handle()));
}

TEST_F(ComputerRoom, StartWhileABillIsDueChangesNothingAndAStaleMiningFlagOffersStop) {
    enterRoom();
    buildStarterRig();
    Rig& record = *save().Rigs.at(0);
    record.isOsInstall = true;
    record.isMining = true; // as a load leaves it while a bill is due: flagged, not running
    save().IsBillDue = true;
    sitDown();
    ASSERT_TRUE(run("press OpenMinngManager"));
    // Stop has to work from the record's flag alone: this rig was flagged by hand and never
    // started.
    ASSERT_TRUE(run("press StopMinig"));
    EXPECT_FALSE(record.isMining);
    hud.clear();
    ASSERT_TRUE(run("press StartMining"));
    EXPECT_EQ(hud, std::vector<std::string>{"Frist pay bills to start Mining"});
    EXPECT_FALSE(record.isMining);
    EXPECT_FALSE(readSave()["Rigs"][0]["isMining"].get<bool>());
    EXPECT_TRUE(gm().Rigs.empty());
    EXPECT_TRUE(shown(rows()[0]->startMining->gameObject().handle()));
}

TEST_F(ComputerRoom, ClaimingMovesTheRigsCoinsToTheWalletOrSaysThereAreNone) {
    enterRoom();
    buildStarterRig();
    Rig& record = *save().Rigs.at(0);
    record.isOsInstall = true;
    sitDown();
    ASSERT_TRUE(run("press OpenMinngManager"));
    hud.clear();
    ASSERT_TRUE(run("press AddCoinsToWallet"));
    EXPECT_EQ(hud, std::vector<std::string>{"Currently there is not any generented coin"});
    EXPECT_FLOAT_EQ(save().TotalCryptoCoins, 0);

    // The wallet starts at 1, so adding and overwriting give different results: 1 + 12.5 = 13.5,
    // where overwriting would leave 12.5.
    record.cryptoCoins = 12.5f;
    save().TotalCryptoCoins = 1;
    hud.clear();
    ASSERT_TRUE(run("press AddCoinsToWallet"));
    EXPECT_EQ(hud, std::vector<std::string>{"12.5is added to your crypto wallet"});
    EXPECT_FLOAT_EQ(save().TotalCryptoCoins, 13.5f);
    EXPECT_FLOAT_EQ(record.cryptoCoins, 0);
    EXPECT_FLOAT_EQ(readSave()["TotalCryptoCoins"].get<float>(), 13.5f);
    EXPECT_EQ(UIManager::Instance()->coinTxt->text(), "13.5");
    // This total is 0 while save().TotalCryptoCoins is 13.5, so the two cannot stand in for each
    // other.
    EXPECT_FLOAT_EQ(MinnerManager::Instance()->GetTotalCryptoCoins(), 0);
}

} // namespace
