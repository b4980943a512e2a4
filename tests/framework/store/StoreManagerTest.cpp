// The virtual store with its catalogue from the game's data: one store per run, balances checked
// before the confirmation, exchanges written to the save, the dialogues' words.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/native/HeadlessPlatform.h"
#include "engine/native/NativeServices.h"
#include "engine/time/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "framework/core/PBSettings.h"
#include "framework/save/PB_SaveSystem.h"
#include "framework/save/SaveData.h"
#include "framework/store/PB_StoreManager.h"
#include "tests/framework/manager/FrameworkWorld.h"

namespace {

// Every test starts with its own world, save and store, so balances set in one test do not reach
// the next. The store pointer is borrowed from the scene, so it holds only as long as the store
// object lives.
class Store : public ::testing::Test {
protected:
    hr_test::FrameworkWorld world;
    PB_StoreManager* store = nullptr;
    // The save is created and loaded before the store, so the balances exist by the time the store
    // can ask for them. The null check stops a test here instead of letting it crash at its first
    // use of the store.
    void SetUp() override {
        SaveData::CreateInstance();
        PB_SaveSystem::LoadProgress();
        PB_StoreManager::Create();
        store = PB_StoreManager::Instance();
        ASSERT_NE(store, nullptr);
    }
    const engine::NativeAlert* alert() { return engine::NativeServices::platform().pendingDialog(); }
    void answer(const char* label) { ASSERT_TRUE(engine::NativeServices::platform().answer(label)); }
    // Reads back what was really written, not what is in memory. The live save is held in keep, a
    // new instance is loaded in its place and copied, and then the live one returns. The copy must
    // be taken before that last step, because Instance then points at the live data again.
    SaveData savedOnDisk() {
        auto keep = SaveData::Instance;
        SaveData::Instance.reset();
        SaveData::CreateInstance();
        PB_SaveSystem::LoadProgress();
        SaveData copy = *SaveData::Instance;
        SaveData::Instance = keep;
        return copy;
    }
};

} // namespace

// The duplicate is checked one frame after its creation, when its handle must be empty. The first
// store has to remain both the instance and the one store found in the scene.
TEST_F(Store, ASecondStoreRemovesItselfAndTheFirstStays) {
    engine::Handle<engine::GameObject> second = PB_StoreManager::Create();
    world.engine().step(1.0 / 60);
    EXPECT_FALSE(second);
    EXPECT_EQ(PB_StoreManager::Instance(), store);
    EXPECT_EQ(world.scenes().findObjectsOfType<PB_StoreManager>(true).size(), 1u);
    EXPECT_FALSE(store->StorePanel->activeSelf());
}

// Opening twice must leave four buttons, not eight, in the list and in the container. The balances
// are the starting ones, 5000 coins and no gems, as the test sets neither.
TEST_F(Store, ButtonsAreBuiltOnceFromTheCatalogue) {
    store->OpenStore(false);
    store->CloseStore();
    store->OpenStore(false);
    ASSERT_EQ(store->VirtualButtons.size(), 4u);
    EXPECT_EQ(store->VirtualButtonContainer->childCount(), 4u);
    EXPECT_EQ(store->VirtualButtons[0]->UIReferences.Name->text(), "Gem Pouch");
    EXPECT_EQ(store->VirtualButtons[0]->UIReferences.Price->text(), "1000");
    EXPECT_EQ(store->Coins->text(), "5000");
    EXPECT_EQ(store->Gems->text(), "0");
}

// Buttons and catalogue items are compared by the same index, so the buttons must keep the
// catalogue's order.
TEST_F(Store, EachButtonShowsItsPictureAndSaysWhatIsPaidAndGiven) {
    store->OpenStore(false);
    ASSERT_EQ(store->VirtualButtons.size(), 4u);
    struct Row {
        const char* name;
        const char* price;
        const char* currency;
        const char* reward;
    };
    // Name, price, paid currency and reward, in catalogue order. The first row costs 1000 coins
    // and gives 5 gems, so its reward label reads "+5 Gems".
    const Row rows[] = {{"Gem Pouch", "1000", "Coins", "+5 Gems"},
                        {"Gem Chest", "4000", "Coins", "+25 Gems"},
                        {"Coin Bag", "5", "Gems", "+1000 Coins"},
                        {"Coin Vault", "20", "Gems", "+5000 Coins"}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(rows[i].name);
        const ButtonUI& ui = store->VirtualButtons[i]->UIReferences;
        EXPECT_EQ(ui.Name->text(), rows[i].name);
        EXPECT_EQ(ui.Price->text(), rows[i].price) << "the price label keeps the bare amount";
        EXPECT_EQ(ui.PriceCurrency->text(), rows[i].currency);
        EXPECT_EQ(ui.Reward->text(), rows[i].reward);
        ASSERT_NE(ui.Icon->sprite(), nullptr) << "the catalogue's icon is a picture in the assets";
        EXPECT_GT(ui.Icon->sprite()->width, 0);
        EXPECT_EQ(ui.Icon->spriteName(), store->VirtualItems[i].Icon);
    }
    // Each balance has its currency's name beside it.
    EXPECT_EQ(store->Coins->gameObject().parentPtr()->name(), "CoinsRow");
    EXPECT_EQ(store->Gems->gameObject().parentPtr()->name(), "GemsRow");
}

// A missing picture gives a null sprite, but the name stays readable, so the wrong catalogue entry
// can still be traced.
TEST_F(Store, AnIconWithoutAPictureKeepsItsName) {
    VirtualItem item = store->VirtualItems[0];
    item.Icon = "framework/Store/NoSuchPicture";
    store->OpenStore(false);
    PB_StoreButton& button = *store->VirtualButtons[0];
    // The button was already set up from the catalogue, so this second call also shows that the
    // earlier picture does not linger.
    button.Initialize(item);
    EXPECT_EQ(button.UIReferences.Icon->sprite(), nullptr);
    EXPECT_EQ(button.UIReferences.Icon->spriteName(), "framework/Store/NoSuchPicture");
}

// Tests both sides of the price check for an item of 1000 coins: 1000 is enough and leaves 0,
// while 999 is refused and stays 999.
TEST_F(Store, CoinsExactlyEqualToThePriceBuyAndOneShortDoesNot) {
    struct Case {
        float dollars;
        bool confirms;
    };
    for (Case c : {Case{1000, true}, Case{999, false}}) {
        SCOPED_TRACE(c.dollars);
        // The buying case ends with its "Item Purchased" dialogue unanswered, so the native
        // services are reset before the next case looks at its own dialogue.
        engine::NativeServices::reset();
        SaveData::Instance->Dollars = c.dollars;
        SaveData::Instance->Gems = 0;
        store->OpenStore(false);
        // Pressing the scene's button, instead of calling the store, also covers the link from the
        // button to the purchase.
        ASSERT_TRUE(world.scenes().findByName("Gem Pouch")->getComponent<engine::Button>()->press());
        ASSERT_NE(alert(), nullptr);
        // The refusal comes in place of the confirmation, so there is no purchase to answer and
        // the case ends here.
        if (!c.confirms) {
            EXPECT_EQ(alert()->title, "Uhh Ohh !");
            EXPECT_EQ(alert()->message, "You don't have enough Coins.");
            answer("Ok");
            EXPECT_FLOAT_EQ(SaveData::Instance->Dollars, 999);
            continue;
        }
        EXPECT_EQ(alert()->title, "Confirm your purchase");
        EXPECT_EQ(alert()->message, "Do you want to buy Gem Pouch for 1000 Coins?");
        answer("Purchase");
        ASSERT_NE(alert(), nullptr);
        EXPECT_EQ(alert()->title, "Item Purchased");
        EXPECT_EQ(alert()->message, "Gem Pouch has been purchased and 5 Gems have been to your inventory.");
        EXPECT_FLOAT_EQ(SaveData::Instance->Dollars, 0);
        EXPECT_EQ(SaveData::Instance->Gems, 5);
        EXPECT_EQ(store->Gems->text(), "5");
        // The exchange must already be on disk while the "Item Purchased" dialogue is still open.
        const SaveData disk = savedOnDisk();
        EXPECT_FLOAT_EQ(disk.Dollars, 0);
        EXPECT_EQ(disk.Gems, 5);
    }
}

// Follows one balance through three tries at a price of 5 gems. Cancelling leaves 7, buying leaves
// 2 and lifts the coins from 5000 to 6000, and the third try is refused because 2 is less than 5.
TEST_F(Store, GemsForCoinsAndACancelledConfirmation) {
    SaveData::Instance->Gems = 7;
    // Opened with true, the store puts the game on the pause time scale, and closing it must bring
    // back the default one.
    store->OpenStore(true);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), PBSettings::GetPauseTimeScale());
    store->QueuePurchaseVirtualItem(2); // Coin Bag: 5 gems for 1000 coins
    answer("Cancel");
    EXPECT_EQ(SaveData::Instance->Gems, 7);
    store->QueuePurchaseVirtualItem(2);
    answer("Purchase");
    EXPECT_EQ(SaveData::Instance->Gems, 2);
    EXPECT_FLOAT_EQ(SaveData::Instance->Dollars, 6000);
    EXPECT_EQ(alert()->message, "Coin Bag has been purchased and 1000 Coins have been to your inventory.");
    answer("Ok");
    store->QueuePurchaseVirtualItem(2);
    EXPECT_EQ(alert()->message, "You don't have enough Gems.");
    store->CloseStore();
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), PBSettings::GetDefaultTimeScale());
}

// Parsing needs no world or store. Each bad item costs one error and only itself: an unknown
// currency, a negative amount, and an entry with no name and an empty price.
TEST(StoreCatalogue, MalformedItemsAreReportedAndLeftOut) {
    std::vector<std::string> errors;
    auto items = PB_StoreManager::ParseCatalogue(
        R"({"Data": [{"Name": "Good", "ItemToUse": {"Currency": "Gems", "Amount": 1}, "ItemToGive": {"Currency": "Coins", "Amount": 2}},
                     {"Name": "Bad", "ItemToUse": {"Currency": "Diamonds", "Amount": 1}, "ItemToGive": {"Currency": "Coins", "Amount": 2}},
                     {"Name": "Negative", "ItemToUse": {"Currency": "Coins", "Amount": -5}, "ItemToGive": {"Currency": "Gems", "Amount": 2}},
                     {"ItemToUse": {}}]})",
        &errors);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].Name, "Good");
    EXPECT_EQ(errors.size(), 3u);
    errors.clear();
    // Valid JSON of the wrong shape, a list where an object with "Data" is expected, gives one
    // error for the whole text and no items.
    EXPECT_TRUE(PB_StoreManager::ParseCatalogue("[1,2]", &errors).empty());
    EXPECT_EQ(errors.size(), 1u);
}
