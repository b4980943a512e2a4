/*
 * Shows one character at a time and redraws the whole screen through GetPlayerInfo after each
 * change of character or purchase. awake subscribes and triggers initialization;
 * InitializeController then brings the saved unlock list up to the number of Players before
 * anything is drawn. currentPlayer is the 0-based index shared by Players, the saved PlayersData
 * and the purchase, so the order of Players must match the save. Leaving the screen goes through
 * NextButton or BackButton, both guarded by StartLoadNextScene.
 */
#include "framework/levels/PB_PlayerSelection.h"

#include "engine/core/Log.h"
#include "engine/native/NativeServices.h"
#include "engine/text/Format.h"
#include "framework/ads/AdsManager.h"
#include "framework/audio/PB_SFXController.h"
#include "framework/core/PBSettings.h"
#include "framework/levels/SceneLoads.h"
#include "framework/manager/GameManager.h"
#include "framework/save/PB_SaveSystem.h"
#include "framework/save/SaveData.h"

using engine::Handle;

namespace {

void show(engine::GameObject* o, bool on) {
    if (o) o->setActive(on);
}

// The splash screen's rule: an empty list gets its first entry unlocked, a short one gets locked
// entries appended, a long one is left alone.
void fillPlayers(SaveData& save, int32_t total) {
    if (save.PlayersData.empty()) {
        for (int32_t i = 0; i < total; ++i) save.PlayersData.emplace_back(i == 0);
        return;
    }
    while (int32_t(save.PlayersData.size()) < total) save.PlayersData.emplace_back(false);
}

} // namespace

void PB_PlayerSelection::awake() {
    GameManager& gm = GameManager::Instance();
    // The subscription must exist before InitializeGame raises the event, or the screen would
    // never be filled.
    subscription_ = gm.OnGameInitialized.subscribe([this] { InitializeController(); }, this);
    gm.InitializeGame();
    AdsManager::ShowAds(PlacementNames::PlayerSelection);
}

void PB_PlayerSelection::start() {
    if (PB_SFXController* s = PB_SFXController::Instance()) s->PlayMusicLoop(SoundType::MenusMusic);
    AdsManager::SceneLoadEvent(std::string(EnumName(CurrentScene)));
}

void PB_PlayerSelection::onDestroy() {
    // Asking HasInstance first keeps teardown from creating a fresh manager just to unsubscribe
    // from it.
    if (subscription_ && GameManager::HasInstance()) GameManager::Instance().OnGameInitialized.unsubscribe(subscription_);
    subscription_ = 0;
}

void PB_PlayerSelection::InitializeController() {
    GameManager::Instance().OnGameInitialized.unsubscribe(subscription_);
    subscription_ = 0;
    CurrentScene = Scenes::PlayerSelection;
    UpdateCoinsAmount();
    // Has to precede GetPlayerInfo: with an empty PlayersData a buyable first character would
    // still count as locked when drawn.
    InitializePlayers();
    GetPlayerInfo();
}

void PB_PlayerSelection::InitializePlayers() {
    // The total is published even when there is no save; only filling and storing the unlock list
    // needs one.
    PBSettings::SetTotalPlayers(int32_t(Players.size()));
    if (!SaveData::Instance) return;
    fillPlayers(*SaveData::Instance, int32_t(Players.size()));
    PB_SaveSystem::SaveProgress();
}

void PB_PlayerSelection::UpdateCoinsAmount() {
    if (SelectionUI.CoinsAmount && SaveData::Instance)
        SelectionUI.CoinsAmount->setText(engine::formatGeneral(SaveData::Instance->Dollars));
}

// Tells whether the current character may be played, by its purchase type. Buyable types read the
// saved flag at the same index, and a missing entry counts as locked. LevelBased compares
// progress, so LevelRequired 5 is locked at level 4 and open at level 5. Other types are open, but
// without a save or with a bad index the answer is false whatever the type.
bool PB_PlayerSelection::IsPlayerUnlocked() {
    if (currentPlayer < 0 || currentPlayer >= int32_t(Players.size()) || !SaveData::Instance) return false;
    const PlayerAttributes& p = Players[currentPlayer];
    switch (p.PurchaseType) {
    case ItemPurchaseTypes::VirtualItem:
    case ItemPurchaseTypes::CurrencyItem:
    case ItemPurchaseTypes::VirtualOrCurrencyItem:
        return currentPlayer < int32_t(SaveData::Instance->PlayersData.size()) &&
               SaveData::Instance->PlayersData[currentPlayer].isUnlocked;
    case ItemPurchaseTypes::LevelBased: return SaveData::Instance->Level >= p.LevelRequired;
    default: return true;
    }
}

void PB_PlayerSelection::GetPlayerInfo() {
    if (currentPlayer < 0 || currentPlayer >= int32_t(Players.size())) return;
    const PlayerAttributes& p = Players[currentPlayer];
    // Walks through all characters so that the one shown before is hidden in the same pass.
    for (std::size_t i = 0; i < Players.size(); ++i) show(Players[i].PlayerObject.get(), int32_t(i) == currentPlayer);
    if (SelectionUI.PlayerName) SelectionUI.PlayerName->setText(p.PlayerName);
    // Bars and attributes are paired by position, so the counts must agree; otherwise an error is
    // logged and the bars keep their old fill. An attribute of 75 fills a bar to 0.75.
    if (SelectionUI.AtrributeFillBars.size() == p.Attributes.size()) {
        for (std::size_t i = 0; i < p.Attributes.size(); ++i)
            if (SelectionUI.AtrributeFillBars[i])
                SelectionUI.AtrributeFillBars[i]->setFillAmount(float(p.Attributes[i]) / 100.0f);
    } else {
        engine::Log::error("Quanitity of UI attribute fillbars and Player # " + std::to_string(currentPlayer + 1) +
                           " atrributes do not match !");
    }
    engine::Button* purchase = SelectionUI.PurchaseButton_Virtual.get();
    // Hidden first for every character and shown again only in the locked, buyable case below, so
    // the button does not linger from the character shown before.
    if (purchase) purchase->gameObject().setActive(false);
    // With player locking off, the info panel and PlayLevel are left as they are.
    if (PBSettings::GetLockPlayers()) {
        const bool unlocked = IsPlayerUnlocked();
        if (unlocked) {
            show(SelectionUI.PlayerInfoObject.get(), false);
        } else {
            show(SelectionUI.PlayerInfoObject.get(), true);
            if (SelectionUI.PlayerInfoText) SelectionUI.PlayerInfoText->setText(p.PlayerInfo);
            // CurrencyItem and LevelBased characters show their info text while locked but get no
            // purchase button here.
            if ((p.PurchaseType == ItemPurchaseTypes::VirtualItem ||
                 p.PurchaseType == ItemPurchaseTypes::VirtualOrCurrencyItem) &&
                purchase) {
                // This method runs on each change of character, so without clearing, handlers
                // would pile up and one click would buy several times. Clearing drops handlers
                // added elsewhere too.
                purchase->onClick.clear();
                Handle<PB_PlayerSelection> self(this);
                purchase->onClick.subscribe([self] {
                    if (PB_PlayerSelection* s = self.get()) s->PurchasePlayer(ItemPurchaseTypes::VirtualItem);
                });
                purchase->gameObject().setActive(true);
                if (SelectionUI.PurchaseAmount_Virtual)
                    SelectionUI.PurchaseAmount_Virtual->setText(std::to_string(p.VirtualItemPrice));
            }
        }
        if (SelectionUI.PlayLevel) SelectionUI.PlayLevel->setInteractable(unlocked);
    }
    SetSelectionButtonsState();
}

void PB_PlayerSelection::SetSelectionButtonsState() {
    if (SelectionUI.PreviousPlayer) SelectionUI.PreviousPlayer->setInteractable(currentPlayer > 0);
    // There is no wrap-around: with 4 characters NextPlayer goes dead at index 3, and
    // PreviousPlayer at index 0.
    if (SelectionUI.NextPlayer) SelectionUI.NextPlayer->setInteractable(currentPlayer + 1 < int32_t(Players.size()));
}

// Buys the current character with coins; the argument is ignored. Either outcome shows an alert,
// then saves and redraws, so the coin amount, lock panel and PlayLevel reflect the new state.
void PB_PlayerSelection::PurchasePlayer(ItemPurchaseTypes) {
    if (currentPlayer < 0 || currentPlayer >= int32_t(Players.size()) || !SaveData::Instance) return;
    SaveData& save = *SaveData::Instance;
    const PlayerAttributes& p = Players[currentPlayer];
    const float price = float(p.VirtualItemPrice);
    // Having exactly the price is enough: 500 coins for a price of 500 leaves 0, while 499 leads
    // to the failure alert with nothing deducted.
    if (save.Dollars >= price) {
        save.Dollars -= price;
        if (currentPlayer < int32_t(save.PlayersData.size())) save.PlayersData[currentPlayer].isUnlocked = true;
        if (PB_SFXController* s = PB_SFXController::Instance()) s->PlaySingleSFX(SoundType::VirtualItemPurchased);
        engine::NativeServices::platform().showAlert({"Player Unlocked", "You have unlocked " + p.PlayerName + ".", {"Ok"}}, {});
    } else {
        engine::NativeServices::platform().showAlert(
            {"Purchase Failed", "You need " + std::to_string(p.VirtualItemPrice) + " coins to buy this item.", {"Ok"}}, {});
    }
    PB_SaveSystem::SaveProgress();
    UpdateCoinsAmount();
    GetPlayerInfo();
}

void PB_PlayerSelection::SelectPrevious() {
    ButtonPressed();
    // At the first character this passes -1, which SelectPlayer drops, leaving the selection
    // unchanged.
    SelectPlayer(currentPlayer - 1);
}

void PB_PlayerSelection::SelectNext() {
    ButtonPressed();
    SelectPlayer(currentPlayer + 1);
}

void PB_PlayerSelection::SelectPlayer(int32_t index) {
    if (index < 0 || index >= int32_t(Players.size())) return;
    currentPlayer = index;
    GetPlayerInfo();
}

void PB_PlayerSelection::NextButton() {
    if (StartLoadNextScene) return;
    ButtonPressed();
    // Set before loading so that further presses of either navigation button return at once.
    StartLoadNextScene = true;
    GameManager& gm = GameManager::Instance();
    // GameManager counts characters from 1, so index 2 is handed over as 3.
    gm.CurrentPlayer = currentPlayer + 1;
    gm.SessionStartScene = CurrentScene;
    SceneLoads::Load(NextScene, EnableLoadingScreen);
}

void PB_PlayerSelection::BackButton() {
    if (StartLoadNextScene) return;
    ButtonPressed();
    StartLoadNextScene = true;
    LoadPreviousScene();
}

void PB_PlayerSelection::LoadPreviousScene() {
    // Only LevelMode goes back to PreviousScene, by default the level grid; other modes return to
    // the main menu.
    const bool levels = GameManager::Instance().CurrentGameMode == GameMode::LevelMode;
    SceneLoads::Load(levels ? PreviousScene : Scenes::MainMenu, false);
}

void PB_PlayerSelection::ButtonPressed() {
    if (PB_SFXController* s = PB_SFXController::Instance()) s->PlaySingleSFX(SoundType::ButtonPressed);
}
