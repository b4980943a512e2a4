/*
 * Builds the level grid once the game reports itself initialized, then keeps the chosen level, the
 * highlight and the locks in step. awake subscribes and triggers initialization, which leads
 * through InitializeController to InitializeLevels, where buttons get their numbers and click
 * handlers. Clicks and the initial choice both go through SelectLevel, which stores the level and
 * has SwitchLevelState redraw the buttons. Level numbers count from 1 while button indices count
 * from 0. NextButton and BackButton share the StartLoadNextScene flag, so the first of them to run
 * wins.
 */
#include "framework/levels/PB_LevelSelection.h"

#include <algorithm>

#include "engine/core/SceneManager.h"
#include "engine/ui/RectTransform.h"
#include "framework/ads/AdsManager.h"
#include "framework/audio/PB_SFXController.h"
#include "framework/core/PBSettings.h"
#include "framework/core/SharedUtils.h"
#include "framework/levels/SceneLoads.h"
#include "framework/manager/GameManager.h"
#include "framework/save/SaveData.h"

using engine::GameObject;
using engine::Handle;

void PB_LevelSelection::awake() {
    GameManager& gm = GameManager::Instance();
    // Subscribing has to come before InitializeGame, which raises the event during the call; the
    // other way round this screen would miss it and stay without a grid.
    subscription_ = gm.OnGameInitialized.subscribe([this] { InitializeController(); }, this);
    gm.InitializeGame();
    AdsManager::ShowAds(PlacementNames::LevelSelection);
}

void PB_LevelSelection::start() {
    if (PB_SFXController* s = PB_SFXController::Instance()) s->PlayMusicLoop(SoundType::MenusMusic);
    AdsManager::SceneLoadEvent(std::string(EnumName(CurrentScene)));
}

void PB_LevelSelection::onDestroy() {
    // The id is still set only if InitializeController never ran. HasInstance is asked first
    // because Instance() would build a new manager during teardown.
    if (subscription_ && GameManager::HasInstance()) GameManager::Instance().OnGameInitialized.unsubscribe(subscription_);
    subscription_ = 0;
}

void PB_LevelSelection::InitializeController() {
    // One initialization per visit is enough: a later InitializeGame raises the event again and
    // would otherwise add a second set of click handlers.
    GameManager::Instance().OnGameInitialized.unsubscribe(subscription_);
    subscription_ = 0;
    if (HighlightState) HighlightState->setActive(false);
    if (InfoPanel) InfoPanel->setActive(EnableLevelInfo);
    InitializeLevels();
}

void PB_LevelSelection::InitializeLevels() {
    LevelButtons.clear();
    if (!LevelsPanel) return;
    std::vector<engine::Button*> found = LevelsPanel->getComponentsInChildren<engine::Button>(false);
    for (std::size_t i = 0; i < found.size(); ++i) {
        // The order in which the buttons are found decides their level: found[0] is named "1" and
        // selects level 1.
        found[i]->gameObject().setName(std::to_string(i + 1));
        LevelButtons.emplace_back(found[i]);
    }
    Handle<PB_LevelSelection> self(this);
    for (std::size_t i = 0; i < LevelButtons.size(); ++i) {
        engine::Button* b = LevelButtons[i].get();
        if (engine::Text* label = b->gameObject().getComponentInChildren<engine::Text>(true)) {
            if (EnableDynamicLabels) label->setText(std::to_string(i + 1));
            label->setEnabled(EnableDynamicLabels);
        }
        const int level = int(i) + 1;
        // The handler holds a handle and tests it on each click, so a click does nothing once the
        // handle no longer yields the screen.
        b->onClick.subscribe([self, level] {
            if (PB_LevelSelection* s = self.get()) s->SelectLevel(level);
        });
        if (PB_SFXController::Instance())
            b->onClick.subscribe([] {
                if (PB_SFXController* s = PB_SFXController::Instance()) s->PlaySingleSFX(SoundType::ButtonPressed);
            });
    }
    int initial = 1;
    if (PBSettings::GetLockLevels()) {
        initial = SaveData::Instance ? SaveData::Instance->Level : 1;
        // Progress can run past the levels that exist: a saved level of 12 with 10 playable levels
        // starts on 10. With locking off the start is level 1.
        initial = std::min(initial, PBSettings::GetPlayableLevels());
    }
    SelectLevel(initial);
}

void PB_LevelSelection::SelectLevel(int Level) {
    GameManager::Instance().CurrentLevel = Level;
    if (EnableLevelInfo) {
        // A list shorter than the playable levels only brings a warning, and the text stays as it
        // was. Otherwise level 3 shows LevelInfo[2].
        if (int(LevelInfo.size()) < PBSettings::GetPlayableLevels())
            SharedUtils::ShowWarning_PB("LevelInfo text string must be equal to the number of levels defined.");
        else if (Level >= 1 && Level <= int(LevelInfo.size()) && InfoText) InfoText->setText(LevelInfo[Level - 1]);
    }
    SwitchLevelState(Level);
}

void PB_LevelSelection::SwitchLevelState(int Level) {
    const bool unlockAll = SaveData::Instance && SaveData::Instance->UnlockLevels;
    const int reached = SaveData::Instance ? SaveData::Instance->Level : 1;
    const int playable = PBSettings::GetPlayableLevels();
    for (std::size_t i = 0; i < LevelButtons.size(); ++i) {
        engine::Button* b = LevelButtons[i].get();
        if (!b) continue;
        const int idx = int(i);
        // idx counts from 0 and reached from 1, so with reached at 3 the indices 0 to 2 are open
        // and index 3, level 4, is locked. UnlockLevels and switched-off locking lift only this
        // progress test; buttons beyond the playable count stay locked.
        const bool locked = (!unlockAll && PBSettings::GetLockLevels() && idx >= reached) || idx >= playable;
        engine::Text* label = b->gameObject().getComponentInChildren<engine::Text>(true);
        if (locked) {
            b->setInteractable(false);
            if (label) label->setEnabled(false);
        } else if (idx + 1 == Level) {
            SetSelectedLevel(idx);
        } else {
            b->setInteractable(true);
        }
    }
}

void PB_LevelSelection::SetSelectedLevel(int index) {
    if (!HighlightState || index < 0 || index >= int(LevelButtons.size()) || !LevelButtons[index]) return;
    HighlightState->setActive(true);
    HighlightState->setParent(LevelButtons[index]->gameObject().handle(), false);
    if (auto* rect = HighlightState->getComponent<engine::RectTransform>()) {
        // Anchors at the parent's corners make the highlight follow the button's size, and the
        // size delta is added to that: an offset of 4 makes it 8 units wider and taller.
        rect->setAnchors({0, 0}, {1, 1});
        rect->setAnchoredPosition({0, 0});
        rect->setSizeDelta({2 * HighlightOffset, 2 * HighlightOffset});
    }
}

void PB_LevelSelection::NextButton() {
    if (StartLoadNextScene) return;
    StartLoadNextScene = true;
    GameManager::Instance().SessionStartScene = CurrentScene;
    ButtonPressed();
    SceneLoads::Load(NextScene, EnableLoadingScreen);
}

void PB_LevelSelection::BackButton() {
    if (StartLoadNextScene) return;
    ButtonPressed();
    StartLoadNextScene = true;
    SceneLoads::Load(PreviousScene, false);
}

void PB_LevelSelection::ButtonPressed() {
    if (PB_SFXController* s = PB_SFXController::Instance()) s->PlaySingleSFX(SoundType::ButtonPressed);
}
