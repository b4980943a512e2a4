/*
 * Builds the virtual store, lists its catalogue and carries a purchase from click to save record.
 * Create assembles the panel while inactive, then activates it so that awake can claim the single
 * instance and hide the panel. The first OpenStore makes the item buttons. A click goes to
 * QueuePurchaseVirtualItem, which checks the balance and remembers the item in tempID; the
 * confirmation alert then leads to PurchaseVirtualItem, which reads tempID back.
 */
#include "framework/store/PB_StoreManager.h"

#include "framework/screens/ScreenLook.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/native/NativeServices.h"
#include "engine/storage/JsonRecord.h"
#include "engine/text/Format.h"
#include "engine/time/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Widgets.h"
#include "framework/audio/PB_SFXController.h"
#include "framework/core/PBSettings.h"
#include "framework/save/SaveData.h"

using engine::GameObject;
using engine::Handle;

namespace {

// The enum's name is used both in texts the player reads and in object names, so renaming a
// currency changes the rows' names as well.
std::string currencyName(CurrencyTypes c) { return std::string(EnumName(c)); }

void playCue(SoundType type) {
    if (PB_SFXController* sfx = PB_SFXController::Instance()) sfx->PlaySingleSFX(type);
}

} // namespace

// Bad items are left out and reported while the good ones are still returned; a wrong outer shape
// returns an empty list. `errors` may be null when the caller does not want the messages.
std::vector<VirtualItem> PB_StoreManager::ParseCatalogue(std::string_view text, std::vector<std::string>* errors) {
    std::vector<VirtualItem> items;
    auto fail = [&](const std::string& e) {
        if (errors) errors->push_back(e);
    };
    std::optional<nlohmann::json> j = engine::parseJson(text);
    if (!j || !j->is_object() || !j->contains("Data") || !(*j)["Data"].is_array()) {
        fail("store catalogue: expected {\"Data\": [ ... ]}");
        return items;
    }
    auto currency = [&](const nlohmann::json& o, const std::string& at) -> std::optional<CurrencyData> {
        // The amount is compared as 64 bits before it is narrowed. The limit of 1000000000 fits an
        // int32_t, so the cast below cannot overflow.
        if (!o.is_object() || !o.contains("Currency") || !o["Currency"].is_string() || !o.contains("Amount") ||
            !o["Amount"].is_number_integer() || o["Amount"].get<int64_t>() < 0 || o["Amount"].get<int64_t>() > 1000000000) {
            fail(at + ": needs \"Currency\" (Coins, Gems, Other) and a whole \"Amount\" from 0");
            return std::nullopt;
        }
        std::optional<CurrencyTypes> c = EnumFromName<CurrencyTypes>(o["Currency"].get<std::string>());
        if (!c) {
            fail(at + ": unknown currency \"" + o["Currency"].get<std::string>() + "\"");
            return std::nullopt;
        }
        return CurrencyData{*c, o["Amount"].get<int32_t>()};
    };
    const nlohmann::json& data = (*j)["Data"];
    for (std::size_t i = 0; i < data.size(); ++i) {
        // Messages count from 1: the first entry is "store item 1".
        const std::string at = "store item " + std::to_string(i + 1);
        const nlohmann::json& d = data[i];
        if (!d.is_object() || !d.contains("Name") || !d["Name"].is_string()) {
            fail(at + ": needs a \"Name\"");
            continue;
        }
        // A missing side becomes a null value, which `currency` rejects. Both sides are read
        // before the test below, so an item with two faulty sides reports both.
        auto use = currency(d.value("ItemToUse", nlohmann::json()), at + " ItemToUse");
        auto give = currency(d.value("ItemToGive", nlohmann::json()), at + " ItemToGive");
        if (!use || !give) continue;
        VirtualItem item;
        item.Name = d["Name"].get<std::string>();
        item.Description = d.value("Description", std::string());
        item.Icon = d.value("Icon", std::string());
        item.ItemToUse = *use;
        item.ItemToGive = *give;
        items.push_back(std::move(item));
    }
    return items;
}

// Returns the store's root object, active but with its panel hidden by awake. A missing or faulty
// catalogue is logged and leaves a store with fewer items or none.
Handle<GameObject> PB_StoreManager::Create(Handle<GameObject> parent) {
    Handle<GameObject> obj = GameObject::create("PB_StoreManager", parent);
    // Built inactive so that a duplicate removes itself before it has made anything.
    obj->setActive(false);
    auto& store = obj->addComponent<PB_StoreManager>();
    Handle<GameObject> panel = GameObject::create("StorePanel", obj);
    engine::Widgets::text("StoreTitle", panel, "Store");
    // Each balance stands beside its currency's name.
    for (auto [field, currency] : {std::pair{&store.Coins, CurrencyTypes::Coins}, std::pair{&store.Gems, CurrencyTypes::Gems}}) {
        const std::string name = currencyName(currency);
        Handle<GameObject> row = GameObject::create(name + "Row", panel);
        engine::Widgets::text(name + "Caption", row, name);
        *field = engine::Widgets::text(name, row);
    }
    store.VirtualButtonContainer = GameObject::create("VirtualButtonContainer", panel);
    Handle<engine::Button> close = engine::Widgets::button("CloseStoreBtn", panel);
    if (auto* label = close->gameObject().getComponentInChildren<engine::Text>(true)) label->setText("Close");
    // The callback holds a handle, not a reference, so a click that arrives after the store is
    // gone does nothing.
    Handle<PB_StoreManager> self(&store);
    close->onClick.subscribe([self] {
        if (PB_StoreManager* s = self.get()) s->CloseStore();
    });
    store.StorePanel = panel;
    store.VirtualButtonPrefab = [](Handle<GameObject> container) {
        Handle<GameObject> b = engine::Widgets::button("VirtualButton", container)->gameObject().handle();
        auto& sb = b->addComponent<PB_StoreButton>();
        // Looked up before the other texts are added, so the text found is the button's own label.
        sb.UIReferences.Name = Handle<engine::Text>(b->getComponentInChildren<engine::Text>(true));
        sb.UIReferences.Icon = Handle<engine::Image>(&GameObject::create("Icon", b)->addComponent<engine::Image>());
        sb.UIReferences.Reward = engine::Widgets::text("Reward", b);
        sb.UIReferences.Price = engine::Widgets::text("Price", b);
        sb.UIReferences.PriceCurrency = engine::Widgets::text("PriceCurrency", b);
        return b;
    };
    std::vector<std::string> errors;
    if (std::optional<std::string> text = engine::Resources::loadText(CatalogueAsset))
        store.VirtualItems = ParseCatalogue(*text, &errors);
    else errors.push_back("no store catalogue at \"" + std::string(CatalogueAsset) + "\"");
    for (const std::string& e : errors) engine::Log::error("Store: " + e);
    // Dressed once the panel is complete. Wrapping only gives objects a new parent, so the handles
    // stored above still point to them. Item buttons come later, in Initialize, and do not pass
    // through this call.
    ScreenLook::Load().Dress(obj);
    // Activation lets awake run, by which time StorePanel is set and can be hidden.
    obj->setActive(true);
    return obj;
}

void PB_StoreManager::RegisterTemplate() {
    engine::Resources::registerTemplate(Template, [](Handle<GameObject> parent) { return Create(parent); });
}

void PB_StoreManager::awake() {
    // A duplicate stops here, before touching its panel.
    if (!ClaimInstance()) return;
    // Only the panel is hidden; the store object stays active, ready for OpenStore.
    if (StorePanel) StorePanel->setActive(false);
}

// Buttons and balances are brought up to date before the panel is shown. Time changes to the pause
// scale only when StopTime is true.
void PB_StoreManager::OpenStore(bool StopTime) {
    Initialize();
    UpdateCurrency();
    if (StorePanel) StorePanel->setActive(true);
    ButtonPressed();
    if (StopTime) engine::Time::setTimeScale(PBSettings::GetPauseTimeScale());
}

void PB_StoreManager::CloseStore() {
    UpdateCurrency();
    if (StorePanel) StorePanel->setActive(false);
    // Sets the default scale whether or not OpenStore had changed it.
    engine::Time::setTimeScale(PBSettings::GetDefaultTimeScale());
    ButtonPressed();
}

// Runs its body once. Items put into VirtualItems after the first opening get no button, and since
// clicks carry an index, the list must keep its order from then on.
void PB_StoreManager::Initialize() {
    if (isInitialized) return;
    // -1 means no item is chosen; PurchaseVirtualItem refuses it.
    tempID = -1;
    UpdateCurrency();
    Handle<PB_StoreManager> self(this);
    for (std::size_t i = 0; i < VirtualItems.size(); ++i) {
        if (!VirtualButtonPrefab) break;
        Handle<GameObject> made = VirtualButtonPrefab(VirtualButtonContainer);
        PB_StoreButton* sb = made ? made->getComponent<PB_StoreButton>() : nullptr;
        engine::Button* button = made ? made->getComponent<engine::Button>() : nullptr;
        if (!sb || !button) {
            engine::Log::error("Store: the button template needs a PB_StoreButton and a button");
            continue;
        }
        // Named after the item, so a script presses it like any control.
        made->setName(VirtualItems[i].Name);
        sb->Initialize(VirtualItems[i]);
        VirtualButtons.emplace_back(sb);
        // Handlers the template may have brought along are dropped, leaving the purchase request
        // as the only one.
        button->onClick.clear();
        // The index into VirtualItems, not VirtualButtons: a button skipped above makes the two
        // lists differ. If the second of three fails, the third still carries id 2 but sits at
        // position 1 in VirtualButtons.
        const int id = int(i);
        button->onClick.subscribe([self, id] {
            if (PB_StoreManager* s = self.get()) s->QueuePurchaseVirtualItem(id);
        });
    }
    isInitialized = true;
}

void PB_StoreManager::UpdateCurrency() {
    if (!SaveData::Instance) return;
    // Coins are held in the save record's Dollars field; CurrencyCheck reads the same one.
    if (Coins) Coins->setText(engine::formatGeneral(SaveData::Instance->Dollars));
    if (Gems) Gems->setText(std::to_string(SaveData::Instance->Gems));
}

// A balance equal to the price is enough: 50 Gems pay for a price of 50. Without a save record, or
// for a currency other than Coins and Gems, the answer is false, so such an item never reaches the
// purchase prompt.
bool PB_StoreManager::CurrencyCheck(int amount, CurrencyTypes currency) {
    if (!SaveData::Instance) return false;
    switch (currency) {
    case CurrencyTypes::Coins: return SaveData::Instance->Dollars >= float(amount);
    case CurrencyTypes::Gems: return SaveData::Instance->Gems >= amount;
    default: return false;
    }
}

void PB_StoreManager::QueuePurchaseVirtualItem(int id) {
    if (id < 0 || id >= int(VirtualItems.size())) return;
    const VirtualItem& item = VirtualItems[id];
    if (!CurrencyCheck(item.ItemToUse.Amount, item.ItemToUse.Currency)) {
        ShowDismissPrompt("Uhh Ohh !", "You don't have enough " + currencyName(item.ItemToUse.Currency) + ".");
        return;
    }
    // Set only after the balance check, and before the alert, whose answer carries no item id.
    tempID = id;
    ShowItemPurchasePrompt(item.Name, std::to_string(item.ItemToUse.Amount), item.ItemToUse.Currency);
}

void PB_StoreManager::ShowItemPurchasePrompt(const std::string& itemName, const std::string& itemPrice, CurrencyTypes currency) {
    Handle<PB_StoreManager> self(this);
    engine::NativeServices::platform().showAlert(
        {"Confirm your purchase",
         "Do you want to buy " + itemName + " for " + itemPrice + " " + currencyName(currency) + "?",
         {"Purchase", "Cancel"}},
        [self](int, const std::string& label) {
            // The answer is matched by its label, so this text must stay the same as the first
            // button's above. Any other answer leaves the balances alone.
            if (label != "Purchase") return;
            // The alert can outlast the store, hence the handle check.
            if (PB_StoreManager* s = self.get()) s->PurchaseVirtualItem();
        });
}

void PB_StoreManager::ShowDismissPrompt(const std::string& title, const std::string& message) {
    engine::NativeServices::platform().showAlert({title, message, {"Ok"}}, {});
}

// Takes the price first, then gives the reward. An item costing 5 Gems that gives 100 Coins calls
// RemoveGems(5), then AddCoins(100). An unset or out-of-range tempID, or no save record, ends it
// before anything changes.
void PB_StoreManager::PurchaseVirtualItem() {
    if (tempID < 0 || tempID >= int(VirtualItems.size()) || !SaveData::Instance) return;
    const VirtualItem item = VirtualItems[tempID];
    SaveData& save = *SaveData::Instance;
    switch (item.ItemToUse.Currency) {
    case CurrencyTypes::Gems: save.RemoveGems(item.ItemToUse.Amount); break;
    case CurrencyTypes::Coins: save.RemoveCoins(item.ItemToUse.Amount); break;
    default: break;
    }
    switch (item.ItemToGive.Currency) {
    case CurrencyTypes::Gems: save.AddGems(item.ItemToGive.Amount); break;
    case CurrencyTypes::Coins: save.AddCoins(item.ItemToGive.Amount); break;
    default: break;
    }
    playCue(SoundType::VirtualItemPurchased);
    ShowDismissPrompt("Item Purchased", item.Name + " has been purchased and " + std::to_string(item.ItemToGive.Amount) + " " +
                                            currencyName(item.ItemToGive.Currency) + " have been to your inventory.");
    // The panel is still open behind the message, so its balances are refreshed here.
    UpdateCurrency();
}

void PB_StoreManager::ButtonPressed() { playCue(SoundType::ButtonPressed); }
