#pragma once
// The character screen: one character at a time with its attribute bars; characters are
// unlocked by level or bought with coins; the chosen one goes to GameManager.CurrentPlayer.
// Accepts one navigation request per visit.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "framework/core/SharedEnums.h"
#include "framework/levels/PlayerAttributes.h"

struct Selection_UI {
    engine::Handle<engine::Text> PlayerName, PlayerInfoText;
    engine::Handle<engine::GameObject> PlayerInfoObject;
    engine::Handle<engine::Text> CoinsAmount;
    engine::Handle<engine::Button> PurchaseButton_Virtual;
    engine::Handle<engine::Text> PurchaseAmount_Virtual;
    std::vector<engine::Handle<engine::Image>> AtrributeFillBars;
    engine::Handle<engine::Button> PlayLevel, NextPlayer, PreviousPlayer;
};

class PB_PlayerSelection : public engine::Component {
public:
    Scenes PreviousScene = Scenes::LevelSelection;
    Scenes NextScene = Scenes::GamePlay;
    bool EnableLoadingScreen = true;
    Selection_UI SelectionUI;
    std::vector<PlayerAttributes> Players;
    int32_t currentPlayer = 0;
    bool StartLoadNextScene = false;
    Scenes CurrentScene = Scenes::PlayerSelection;

    void InitializeController();
    void SelectPrevious();
    void SelectNext();
    /// Shows the character at `index` (0-based); out of range does nothing.
    void SelectPlayer(int32_t index);
    void NextButton();
    void BackButton();
    void PurchasePlayer(ItemPurchaseTypes purchaseType);
    void UpdateCoinsAmount();
    void ButtonPressed();
    void InitializePlayers();
    void GetPlayerInfo();
    bool IsPlayerUnlocked();
    void SetSelectionButtonsState();
    void LoadPreviousScene();

protected:
    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    engine::Event<>::Id subscription_ = 0;
};
