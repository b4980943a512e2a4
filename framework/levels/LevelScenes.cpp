/*
 * Builds the level selection and character selection scenes, and the level controller with its
 * panels, in code from the LevelCatalog. Register ties the two selection scenes to their names,
 * while BuildGameController works inside a scene that its caller supplies through `hud`. The
 * builders share one order: create the widgets, add the component to an inactive object, fill its
 * fields, bind the buttons, and activate the object last. Click handlers hold handles to the
 * component rather than pointers, so they check that it still exists at each click.
 */
#include "framework/levels/LevelScenes.h"

#include <algorithm>

#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"
#include "framework/core/PBSettings.h"
#include "framework/levels/PB_Demo.h"
#include "framework/levels/PB_GameController.h"
#include "framework/levels/PB_LevelSelection.h"
#include "framework/levels/PB_PlayerSelection.h"
#include "framework/screens/ScreenLook.h"
#include "framework/store/PB_StoreManager.h"

using engine::GameObject;
using engine::Handle;

namespace {

Handle<GameObject> make(const std::string& name, Handle<GameObject> parent = {}) { return GameObject::create(name, parent); }

// The name serves twice, as the object's name and as the key of its caption in Labels. Without an
// entry there the button shows its own name.
Handle<engine::Button> button(const std::string& name, Handle<GameObject> parent, const LevelCatalog& c) {
    Handle<engine::Button> b = engine::Widgets::button(name, parent);
    if (auto* label = b->gameObject().getComponentInChildren<engine::Text>(true)) label->setText(c.Label(name));
    return b;
}

// Connects a click to a method that takes no arguments. The handle is copied into the handler and
// asked again at every click, so a click after the target is destroyed does nothing, where a
// stored pointer would dangle. An empty button handle is skipped.
template <class T> void bind(Handle<engine::Button> b, Handle<T> target, void (T::*op)()) {
    if (!b) return;
    b->onClick.subscribe([target, op] {
        if (T* t = target.get()) (t->*op)();
    });
}

Handle<engine::Image> image(const std::string& name, Handle<GameObject> parent) {
    return Handle<engine::Image>(&make(name, parent)->addComponent<engine::Image>());
}

} // namespace

// The builders are handed over as functions and not called here, so the catalogue is not read
// until a scene is built.
void LevelScenes::Register(engine::SceneManager& scenes) {
    PB_StoreManager::RegisterTemplate();
    scenes.registerScene("LevelSelection", BuildLevelSelection);
    scenes.registerScene("PlayerSelection", BuildPlayerSelection);
}

void LevelScenes::BuildLevelSelection(engine::Scene&) {
    const LevelCatalog c = LevelCatalog::Load();
    const ScreenLook look = ScreenLook::Load();
    Handle<GameObject> root = make("Canvas");
    look.AddBackdrop(root, "LevelSelection");
    engine::Widgets::text("Title", root, c.Label("LevelSelectionTitle"));
    // The heading over the picture, the choice on a card under it, as on the title screen.
    Handle<GameObject> card = make("LevelCard", root);
    Handle<GameObject> panel = make("LevelsPanel", card);
    // The larger of the two counts decides: with 5 levels in the catalogue and 8 playable ones, 8
    // buttons are made. The info texts filled in below still number 5, one per catalogue entry.
    const int count = std::max<int>(int(c.Levels.size()), PBSettings::GetPlayableLevels());
    // All these buttons have the same name, so only their order under the panel tells which level
    // each one stands for.
    for (int i = 0; i < count; ++i) engine::Widgets::button("LevelButton", panel);
    // Placed under the canvas and not in LevelsPanel, so that the panel's children remain level
    // buttons only.
    Handle<GameObject> highlight = make("HighlightState", root);
    highlight->addComponent<engine::Image>().setSpriteName("LevelHighlight");
    // Stretched over the chosen button when it moves there.
    highlight->addComponent<engine::RectTransform>();
    Handle<GameObject> info = make("InfoPanel", card);
    Handle<engine::Text> infoText = engine::Widgets::text("InfoText", info);
    Handle<engine::Button> next = button("NextBtn", card, c);
    Handle<engine::Button> back = button("BackBtn", card, c);

    // Configured before it wakes: waking runs its set-up.
    Handle<GameObject> obj = make("LevelSelection");
    obj->setActive(false);
    auto& screen = obj->addComponent<PB_LevelSelection>();
    screen.LevelsPanel = panel;
    screen.HighlightState = highlight;
    screen.InfoPanel = info;
    screen.InfoText = infoText;
    screen.PreviousScene = c.LevelSelection.PreviousScene;
    screen.NextScene = c.LevelSelection.NextScene;
    screen.EnableLevelInfo = c.LevelSelection.EnableLevelInfo;
    screen.EnableLoadingScreen = c.LevelSelection.EnableLoadingScreen;
    screen.HighlightOffset = c.LevelSelection.HighlightOffset;
    // One line per level in catalogue order. A level "Intro" with the brief "Buy a box" gives
    // "Intro: Buy a box"; without a brief it gives just "Intro".
    for (const LevelData& l : c.Levels)
        screen.LevelInfo.push_back(l.LevelName + (l.LevelBrief.empty() ? "" : ": " + l.LevelBrief));
    Handle<PB_LevelSelection> s(&screen);
    bind(next, s, &PB_LevelSelection::NextButton);
    bind(back, s, &PB_LevelSelection::BackButton);
    // Comes after the last widget is added, so the whole tree under the root is there to be
    // dressed before the screen wakes.
    look.Dress(root);
    obj->setActive(true);
}

void LevelScenes::BuildPlayerSelection(engine::Scene&) {
    const LevelCatalog c = LevelCatalog::Load();
    const ScreenLook look = ScreenLook::Load();
    Handle<GameObject> root = make("Canvas");
    look.AddBackdrop(root, "PlayerSelection");
    engine::Widgets::text("Title", root, c.Label("PlayerSelectionTitle"));
    Handle<GameObject> card = make("CharacterCard", root);
    Selection_UI ui;
    ui.PlayerName = engine::Widgets::text("PlayerName", card);
    ui.CoinsAmount = engine::Widgets::text("CoinsAmount", card);
    Handle<GameObject> characters = make("Characters", card);
    Handle<GameObject> attributes = make("Attributes", card);
    // Each attribute name gets a row with its own fill bar. The bars are collected in the order of
    // the names, so bar k in the list belongs to name k.
    for (const std::string& name : c.AttributeNames) {
        Handle<GameObject> row = make("AttributeRow", attributes);
        engine::Widgets::text("AttributeName", row, name);
        Handle<engine::Image> bar = image("AtrributeFillBar", row);
        bar->setType(engine::Image::Type::Filled);
        ui.AtrributeFillBars.push_back(bar);
    }
    ui.PreviousPlayer = button("PreviousPlayer", card, c);
    ui.NextPlayer = button("NextPlayer", card, c);
    ui.PlayLevel = button("PlayLevel", card, c);
    Handle<engine::Button> back = button("BackBtn", card, c);
    Handle<GameObject> tabs = make("CharacterTabs", card);
    // What shows only for a locked character comes last, so showing it moves no button from under
    // the pointer (a second click on a tab would land on the one that slid there).
    ui.PlayerInfoObject = make("PlayerInfoObject", card);
    ui.PlayerInfoText = engine::Widgets::text("PlayerInfoText", ui.PlayerInfoObject);
    ui.PurchaseButton_Virtual = button("PurchaseButton_Virtual", card, c);
    // The price is made as a child of the purchase button, so it belongs to that button and not to
    // the card's own row of items.
    ui.PurchaseAmount_Virtual = engine::Widgets::text("PurchaseAmount_Virtual", ui.PurchaseButton_Virtual->gameObject().handle());

    Handle<GameObject> obj = make("PlayerSelection");
    // Kept inactive while the fields, characters and buttons below are set, because the screen
    // must not wake half configured.
    obj->setActive(false);
    auto& screen = obj->addComponent<PB_PlayerSelection>();
    screen.PreviousScene = c.PlayerSelection.PreviousScene;
    screen.NextScene = c.PlayerSelection.NextScene;
    screen.EnableLoadingScreen = c.PlayerSelection.EnableLoadingScreen;
    // This copies the handles, so everything in `ui` has to be created before this line; a handle
    // added to `ui` later would not reach the screen.
    screen.SelectionUI = ui;
    // The catalogue is const, so each record is copied before its PlayerObject is filled in. Every
    // character is added, in catalogue order, which the tab indices below depend on.
    for (const PlayerAttributes& p : c.Players) {
        PlayerAttributes a = p;
        a.PlayerObject = make("PlayerObject", characters);
        auto& portrait = a.PlayerObject->addComponent<engine::Image>();
        // The portrait's pixels when they ship, kept in proportion; else only its name.
        if (auto picture = engine::Resources::loadTexture(std::string(PortraitFolder) + p.PlayerName))
            portrait.setSprite(std::move(picture));
        else portrait.setSpriteName("Characters/" + p.PlayerName);
        portrait.setPreserveAspect(true);
        screen.Players.push_back(std::move(a));
    }
    Handle<PB_PlayerSelection> s(&screen);
    bind(ui.PreviousPlayer, s, &PB_PlayerSelection::SelectPrevious);
    bind(ui.NextPlayer, s, &PB_PlayerSelection::SelectNext);
    bind(ui.PlayLevel, s, &PB_PlayerSelection::NextButton);
    bind(back, s, &PB_PlayerSelection::BackButton);
    // A tab per character, named after it, so a player (or a script) picks one directly.
    for (std::size_t i = 0; i < c.Players.size(); ++i) {
        // The caption is the character's name itself and does not go through Labels.
        Handle<engine::Button> tab = engine::Widgets::button(c.Players[i].PlayerName, tabs);
        // Taken by value into the handler, since the loop counter is gone by the time of a click.
        // It points at the same character in the screen's Players, because both lists have the
        // same order and length.
        const int32_t index = int32_t(i);
        tab->onClick.subscribe([s, index] {
            if (PB_PlayerSelection* p = s.get()) {
                // A tab needs two calls, one of them with an argument, which `bind` cannot carry.
                // Hence the handler of its own, with the same check that the screen still exists.
                p->ButtonPressed();
                p->SelectPlayer(index);
            }
        });
    }
    look.Dress(root);
    obj->setActive(true);
}

// Builds the panels under `hud` and the controller on an object of its own. The returned reference
// points to a component owned by that object, so it is valid only as long as the object lives. The
// controller's object is already active on return.
PB_GameController& LevelScenes::BuildGameController(const LevelCatalog& c, std::vector<PlayerAttributesGameplay> players,
                                                    Handle<GameObject> hud) {
    // One parent for all the panels, so that a single Dress call below covers them.
    Handle<GameObject> panels = make("LevelPanels", hud);
    GamePlayUI ui;
    Handle<GameObject> objective = make("ObjectivePanel", panels);
    // A line to read: clicks go through it to whatever stands under it (the guide's buttons).
    objective->addComponent<engine::CanvasGroup>().setBlocksRaycasts(false);
    ui.ObjectiveText = engine::Widgets::text("ObjectiveText", objective);
    ui.GameTimer = make("GameTimer", panels);
    ui.TimerText = engine::Widgets::text("TimerText", ui.GameTimer);
    ui.LevelBrief = make("LevelBrief", panels);
    ui.BriefingText = engine::Widgets::text("BriefingText", ui.LevelBrief);
    Handle<engine::Button> hideBrief = button("HideLevelBriefBtn", ui.LevelBrief, c);

    // Three result panels follow: won, lost and all levels done. Retry and home buttons repeat
    // their names across them and so share captions, but each has its own handle because each must
    // be bound separately.
    ui.LevelComplete = make("LevelComplete", panels);
    engine::Widgets::text("LevelCompleteText", ui.LevelComplete, c.Label("LevelCompleteText"));
    Handle<engine::Button> next = button("NextLevelBtn", ui.LevelComplete, c);
    Handle<engine::Button> retryWon = button("RetryLevelBtn", ui.LevelComplete, c);
    Handle<engine::Button> homeWon = button("HomeBtn", ui.LevelComplete, c);
    ui.LevelFailed = make("LevelFailed", panels);
    engine::Widgets::text("LevelFailedText", ui.LevelFailed, c.Label("LevelFailedText"));
    Handle<engine::Button> retryLost = button("RetryLevelBtn", ui.LevelFailed, c);
    Handle<engine::Button> homeLost = button("HomeBtn", ui.LevelFailed, c);
    ui.GameComplete = make("GameComplete", panels);
    engine::Widgets::text("GameCompleteText", ui.GameComplete, c.Label("GameCompleteText"));
    Handle<engine::Button> homeDone = button("HomeBtn", ui.GameComplete, c);
    ui.RewardsPanel = make("RewardsPanel", panels);
    // Enough rows are made for the level with the most rewards, survival included. With 1 reward
    // in survival and 2 and 3 in the numbered levels, there are 3 rows, and no level lacks one.
    std::size_t rewards = c.SurvivalLevel.LevelRewards.size();
    for (const LevelData& l : c.Levels) rewards = std::max(rewards, l.LevelRewards.size());
    for (std::size_t i = 0; i < rewards; ++i) {
        Handle<GameObject> row = make("RewardRow", ui.RewardsPanel);
        // Caption and amount are added in pairs, so the same index in both lists means the same
        // row.
        ui.RewardsCaption.push_back(engine::Widgets::text("RewardCaption", row));
        ui.RewardsText.push_back(engine::Widgets::text("RewardsText", row));
    }
    // Without words in the catalogue a reward is called by its type.
    for (const char* type : {"Coins", "Gems"})
        if (auto words = c.Labels.find(std::string("Reward_") + type); words != c.Labels.end())
            ui.RewardWords[type] = words->second;
    ui.ReasonPanel = make("ReasonPanel", panels);
    ui.ReasonIcon = image("ReasonIcon", ui.ReasonPanel);
    ui.ReasonText = engine::Widgets::text("ReasonText", ui.ReasonPanel);
    // Stands directly under the panels' parent and not inside a result panel, so it is not tied to
    // one result.
    Handle<engine::Button> store = button("GemStoreBtn", panels, c);
    // The result panels and the brief dim the room and stand on a card, as the menu's screens do.
    ScreenLook::Load().Dress(panels);

    Handle<GameObject> obj = make("GameController");
    obj->setTag("GameController");
    obj->setActive(false);
    // The levels' content objects, of which only the played one stays.
    std::vector<LevelData> levels = c.Levels;
    // The content objects are made in a copy of the levels, since the catalogue is const. They are
    // children of the controller's object, which is still inactive, and are named from 1: index 0
    // gets "Level1".
    for (std::size_t i = 0; i < levels.size(); ++i) levels[i].LevelObject = make("Level" + std::to_string(i + 1), obj);
    auto& gc = obj->addComponent<PB_GameController>();
    gc.PreviousScene = c.PreviousScene;
    gc.NextScene = c.NextScene;
    gc.EnableLoadingScreen = c.EnableLoadingScreen;
    gc.EnableBriefing = c.EnableBriefing;
    gc.EnableReason = c.EnableReason;
    gc.GameWinDelay = c.GameWinDelay;
    gc.GameLooseDelay = c.GameLooseDelay;
    // The local list is given away here, so the content objects have to be set before this line.
    gc.Levels = std::move(levels);
    // Passed on as read from the catalogue; only the numbered levels were given a content object
    // above.
    gc.SurvivalLevel = c.SurvivalLevel;
    gc.Reasons = c.Reasons;
    gc.Players = std::move(players);
    gc.DeactivateOnStart = true;
    // Copies the handles, so all panels and texts must already be in `ui` at this point.
    gc.Interface = ui;
    // Sits on the same object as the controller and is added while that is inactive, so both
    // become active together.
    Handle<PB_Demo> demo(&obj->addComponent<PB_Demo>());
    bind(store, demo, &PB_Demo::OpenStore);
    Handle<PB_GameController> g(&gc);
    bind(hideBrief, g, &PB_GameController::HideLevelBrief);
    bind(next, g, &PB_GameController::LoadNextLevel);
    // The retry buttons of the won and lost panels do the same thing, so they share one method.
    for (auto b : {retryWon, retryLost}) bind(b, g, &PB_GameController::LoadCurrentLevel);
    // The home buttons of all three result panels leave by the same method too.
    for (auto b : {homeWon, homeLost, homeDone}) bind(b, g, &PB_GameController::LoadPreviousLevel);
    // Last on purpose: the fields and bindings are complete by now. Anything the caller changes
    // through the returned reference comes after this activation.
    obj->setActive(true);
    return gc;
}
