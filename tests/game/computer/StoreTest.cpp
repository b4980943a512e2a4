// Buying from the store page: money, storage spots and stock ids.

#include "tests/game/GameRoom.h"

#include "game/computer/OnlineStoreManager.h"

using namespace gametest;

namespace {

// Buys parts with the scripted buy command and follows what that does to the money, the component
// records, the storage spots, the notices and the save file. Later tests take the bought parts
// further: opening a box frees its spot, a rack is sold while saving fails, and the outline moves
// with the aim. Stock ids count up from 0 in order of purchase, which is why objects can be found
// by names such as "Box #3".
TEST_F(GameRoom, StorageFullRefusesWithoutTakingMoneyUntilABoxIsOpened) {
    enterRoom();
    OnlineStoreManager& store = *OnlineStoreManager::Instance();
    const std::size_t spots = store.storeSpaces.size();
    ASSERT_GE(spots, 8u);
    // Each purchase costs 200 and needs more than 200 in hand, so 5000 fills at most 24 spots:
    // after the 24th exactly 200 is left, which buys nothing.
    for (std::size_t i = 0; i < spots; ++i) ASSERT_TRUE(run("buy \"128GB SSD\""));
    EXPECT_TRUE(store.storeAvaiableSpace.empty());
    const float dollars = save().Dollars;
    EXPECT_FLOAT_EQ(dollars, 5000.0f - 200.0f * static_cast<float>(spots));

    hud.clear();
    // run reports that the command was carried out, not that something was bought: it is true for
    // this refusal and false for an unknown part name.
    ASSERT_TRUE(run("buy \"128GB SSD\""));
    EXPECT_EQ(hud, std::vector<std::string>{"Can't purchase because your storage is already full"});
    EXPECT_FLOAT_EQ(save().Dollars, dollars);
    EXPECT_EQ(save().Components.size(), spots);
    EXPECT_EQ(readSave()["Components"].size(), spots);

    runAll({"goto \"Box #3\"", "aim \"Box #3\"", "press BoxOpenBtn", "frames 1"});
    ASSERT_TRUE(run("buy \"128GB SSD\""));
    EXPECT_EQ(save().Components.size(), spots + 1);
    // The refused purchase used up no id: the loop took 0 to spots - 1, so the next box is number
    // spots.
    EXPECT_EQ(save().Components.back()->StockId, static_cast<int32_t>(spots));
    EXPECT_NE(find("Box #" + std::to_string(spots)), nullptr);
}

TEST_F(GameRoom, DollarsEqualToThePriceBuyNothing) {
    enterRoom();
    save().Dollars = 200;
    hud.clear();
    ASSERT_TRUE(run("buy \"128GB SSD\""));
    // Too little money is refused silently, unlike full storage, which shows a notice.
    EXPECT_TRUE(hud.empty());
    EXPECT_TRUE(save().Components.empty());
    EXPECT_FLOAT_EQ(save().Dollars, 200);
    save().Dollars = 200.5f;
    ASSERT_TRUE(run("buy \"128GB SSD\""));
    EXPECT_FLOAT_EQ(save().Dollars, 0.5f);
    const PcComponent& bought = *save().Components.at(0);
    EXPECT_EQ(bought.StoreId, 15);
    EXPECT_EQ(bought.Type, ComponentType::SSD);
    EXPECT_EQ(bought.PurchasePrice, 200);
    EXPECT_EQ(bought.Status, ComponentStatus::InBox);
    EXPECT_EQ(UIManager::Instance()->cashTxt->text(), "0.5");
    EXPECT_TRUE(hudSaid("Component has been purchased and avaiable in storage now."));
    EXPECT_FALSE(run("buy \"No such part\""));
}

// The data folder turns into a file (a path trick: running as root, permissions would not stop
// the write): every save fails until it is a folder again.
TEST_F(GameRoom, AFailedSaveTellsThePlayerInsteadOfThePurchaseAndIsRetriedUntilItIsWritten) {
    enterRoom();
    const std::optional<GameContent> content = GameContent::Load();
    ASSERT_TRUE(content);
    ASSERT_FALSE(content->saveFailedMessage.empty());
    namespace fs = std::filesystem;
    fs::remove_all(data.path());
    // The temporary stream closes at the end of the statement, so the plain file is in place
    // before the next purchase tries to save.
    std::ofstream(data.path()) << "not a folder";
    hud.clear();

    // The comparison below is exact, so it also shows that the usual purchase message stayed away.
    runAll({"buy \"Entry GPU\"", "frames 1"});
    EXPECT_EQ(hud, std::vector<std::string>{content->saveFailedMessage});
    EXPECT_EQ(save().Components.size(), 1u) << "the purchase stands in play";
    EXPECT_TRUE(gm().IsRetryingSave());
    EXPECT_TRUE(log.contains(engine::LogLevel::Error, "Progress could not be saved"));

    // Still failing: the retries (after 5 s, 10 s more, ...) do not repeat the notice; a new
    // action that fails does.
    const std::size_t errors = log.count(engine::LogLevel::Error);
    // The waits double: with a first wait of s, the retries fall at s and at s + 2s = 3s, so two
    // fit here. A fixed interval would give three.
    engine.runFor(content->saveRetrySeconds * 3 + 0.1);
    EXPECT_EQ(hud.size(), 1u);
    EXPECT_EQ(log.count(engine::LogLevel::Error), errors + 2) << "two retries in three waits: they back off";
    runAll({"buy \"128GB SSD\"", "frames 1"});
    EXPECT_EQ(hud.size(), 2u);
    EXPECT_EQ(hud.back(), content->saveFailedMessage);
    // An action with a message of its own: the notice comes after it, so it is what stays up.
    save().Dollars += 1000;
    // The rack is #2 because the GPU took stock id 0 and the SSD took 1.
    runAll({"buy \"Open Frame Rack\"", "goto \"Box #2\"", "aim \"Box #2\"", "press BoxOpenBtn", "wait 0.5"});
    pick("Open Frame Rack #2");
    hud.clear();
    runAll({"goto SaleZone", "press UsedComponentSaleBtn", "frames 1"});
    ASSERT_EQ(hud.size(), 2u);
    // rfind with position 0 is a prefix test; the price that follows is left open.
    EXPECT_EQ(hud[0].rfind(" Component is sold at the price of", 0), 0u) << hud[0];
    EXPECT_EQ(hud[1], content->saveFailedMessage);
    EXPECT_EQ(UIManager::Instance()->notifyTxt->text(), content->saveFailedMessage);

    fs::remove(data.path());
    fs::create_directories(data.path());
    // The back-off is capped at kLongestSaveRetry, so whichever retry is pending comes due within
    // this wait.
    engine.runFor(GameplayManager::kLongestSaveRetry + 0.1);
    EXPECT_EQ(hud.back(), content->saveRetriedMessage);
    EXPECT_FALSE(gm().IsRetryingSave());
    const nlohmann::json written = readSave();
    ASSERT_EQ(written["Components"].size(), 2u) << "the rack sold meanwhile is gone";
    EXPECT_EQ(written["Components"][1]["ComponentName"], "128GB SSD");
    EXPECT_FLOAT_EQ(written["Dollars"].get<float>(), save().Dollars);

    // Saving works again: purchases say so again and nothing retries.
    hud.clear();
    ASSERT_TRUE(run("buy \"128GB SSD\""));
    EXPECT_EQ(hud, std::vector<std::string>{"Component has been purchased and avaiable in storage now."});
    EXPECT_FALSE(gm().IsRetryingSave());
}

} // namespace

namespace {

TEST_F(GameRoom, NotificationsKeepTheFirstHidingTimeAndTheBoxButtonOpensOnce) {
    enterRoom();
    UIManager& ui = *UIManager::Instance();
    ui.NotificationMsg("first");
    engine.runFor(1.5);
    ui.NotificationMsg("second");
    EXPECT_EQ(ui.notifyTxt->text(), "second");
    // Had the second message restarted the timer, the panel would be only 1.1 s into it and still
    // showing.
    engine.runFor(1.1); // 2.6 s after the first: its timer hides the panel
    EXPECT_FALSE(ui.notifyPanel->activeSelf());
    ui.NotificationMsg("third");
    engine.runFor(2.4);
    EXPECT_TRUE(ui.notifyPanel->activeSelf()) << "shown again: a fresh timer";

    runAll({"buy \"128GB SSD\"", "goto \"Box #0\"", "aim \"Box #0\"", "frames 30"});
    ASSERT_EQ(ui.BoxOpenBtn->onClick.count(), 1u) << "aiming for many frames binds the part once";
    auto* part = find("128GB SSD #0")->getComponent<ComponentController>();
    // Offers the same part once more by hand, on top of the binding the aim made; the single burst
    // below shows that the press still opens it once.
    ui.BoxOpenInterface(part, true);
    runAll({"press BoxOpenBtn", "frames 1"});
    EXPECT_EQ(save().Components[0]->Status, ComponentStatus::OutOfBox);
    EXPECT_EQ(part->unBoxParticales->burstCount(), 1) << "opened once";
    EXPECT_EQ(OnlineStoreManager::Instance()->storeAvaiableSpace.size(), OnlineStoreManager::Instance()->storeSpaces.size());
}

} // namespace

namespace {

TEST_F(GameRoom, TheOutlineFollowsTheAim) {
    enterRoom();
    runAll({"buy \"128GB SSD\"", "buy \"4GB RAM\"", "goto \"Box #0\"", "aim \"Box #0\"", "press BoxOpenBtn", "frames 1",
            "goto \"Box #1\"", "aim \"Box #1\"", "press BoxOpenBtn", "wait 1"});
    // Dereferences both the found object and the shader value, so the part must exist and carry
    // _OutlineSize before this is called.
    auto outline = [&](const char* name) { return *find(name)->getComponent<engine::Renderer>()->getFloat("_OutlineSize"); };
    runAll({"goto \"128GB SSD #0\"", "aim \"128GB SSD #0\""});
    EXPECT_EQ(outline("128GB SSD #0"), 3);
    EXPECT_TRUE(UIManager::Instance()->PickBtn->gameObject().activeSelf());
    runAll({"aim Computer", "frames 1"});
    EXPECT_EQ(outline("128GB SSD #0"), 0) << "looking away switches it off";
    runAll({"aim \"4GB RAM #1\""});
    EXPECT_EQ(outline("4GB RAM #1"), 3);
}

} // namespace
