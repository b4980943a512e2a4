#pragma once
// The virtual store: exchanges of coins (the save record's Dollars) and gems, each confirmed in
// a dialogue. Lives for the whole run; a second store removes itself. The catalogue comes from
// the asset "framework/Store".
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/ui/Text.h"
#include "framework/core/PersistentSingleton.h"
#include "framework/core/SharedEnums.h"
#include "framework/store/PB_StoreButton.h"
#include "framework/store/VirtualItem.h"

class PB_StoreManager : public PersistentSingleton<PB_StoreManager> {
public:
    static constexpr std::string_view CatalogueAsset = "framework/Store";
    static constexpr const char* Template = "PelworthStudio/Prefabs/PB_StoreManager";
    using ButtonFactory = std::function<engine::Handle<engine::GameObject>(engine::Handle<engine::GameObject> parent)>;

    /// A "PB_StoreManager" object with its window, labels, button template and the catalogue.
    static engine::Handle<engine::GameObject> Create(engine::Handle<engine::GameObject> parent = {});
    /// Registers Template, so scenes can instantiate the store.
    static void RegisterTemplate();
    /// The catalogue from a JSON text ({"Data": [...]}); faults go to `errors`.
    static std::vector<VirtualItem> ParseCatalogue(std::string_view text, std::vector<std::string>* errors);

    bool isInitialized = false;
    std::vector<VirtualItem> VirtualItems;
    ButtonFactory VirtualButtonPrefab;
    engine::Handle<engine::GameObject> VirtualButtonContainer;
    engine::Handle<engine::GameObject> StorePanel;
    engine::Handle<engine::Text> Coins, Gems;
    std::vector<engine::Handle<PB_StoreButton>> VirtualButtons;
    int32_t tempID = -1;

    void OpenStore(bool StopTime);
    void CloseStore();
    void Initialize();
    void UpdateCurrency();
    void QueuePurchaseVirtualItem(int id);
    bool CurrencyCheck(int amount, CurrencyTypes currency);
    void ShowItemPurchasePrompt(const std::string& itemName, const std::string& itemPrice, CurrencyTypes currency);
    void ShowDismissPrompt(const std::string& title, const std::string& message);
    void PurchaseVirtualItem();
    void ButtonPressed();

protected:
    void awake() override;
};
