/*
 * Builds the in-game pause menu and holds the game while it is open. Pause and Resume form a pair
 * guarded by paused_: one stops the timer, pauses the level and lowers or changes the time scale,
 * the other takes all that back. Restart, Home and GoToMainMenu go through Resume before they load
 * anything. While paused_ is set, update keeps the pause scale in force, and onDestroy undoes it
 * if the object goes first.
 */
#include "framework/screens/PB_PauseMenu.h"

#include "framework/screens/ScreenLook.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/storage/JsonRecord.h"
#include "engine/time/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "framework/audio/PB_GameSettings.h"
#include "framework/core/PBSettings.h"
#include "framework/core/SharedUtils.h"
#include "framework/levels/PB_GameController.h"
#include "framework/manager/FadeSystem.h"
#include "framework/manager/GameManager.h"

#include <map>
#include <nlohmann/json.hpp>

using engine::GameObject;
using engine::Handle;

namespace {

// Without a usable "labels" object the map comes back empty after a warning, and the buttons then
// show their object names. Entries that are not strings are skipped one by one.
std::map<std::string, std::string> loadLabels() {
    std::map<std::string, std::string> labels;
    std::optional<std::string> text = engine::Resources::loadText(PB_PauseMenu::TextsAsset);
    std::optional<nlohmann::json> j = text ? engine::parseJson(*text) : std::nullopt;
    if (!j || !j->is_object() || !j->contains("labels") || !(*j)["labels"].is_object()) {
        engine::Log::warning(std::string("PB_PauseMenu: no texts at \"") + PB_PauseMenu::TextsAsset + "\"");
        return labels;
    }
    for (const auto& [k, v] : (*j)["labels"].items())
        if (v.is_string()) labels[k] = v.get<std::string>();
    return labels;
}

Handle<GameObject> button(Handle<GameObject> parent, const std::string& name, const std::map<std::string, std::string>& labels,
                          Handle<PB_PauseMenu> menu, void (PB_PauseMenu::*op)()) {
    Handle<GameObject> o = GameObject::create(name, parent);
    auto& b = o->addComponent<engine::Button>();
    auto it = labels.find(name);
    GameObject::create("Label", o)->addComponent<engine::Text>(it == labels.end() ? name : it->second);
    b.onClick.subscribe([menu, op] {
        // The menu is looked up at click time, so a click does nothing once the handle no longer
        // gives a menu.
        if (PB_PauseMenu* m = menu.get()) (m->*op)();
    });
    return o;
}

} // namespace

// The component gets an object of its own, with the pause button and the panel as siblings under
// parent. Hiding either of them therefore does not switch the component off, but removing only the
// returned object leaves both behind.
Handle<GameObject> PB_PauseMenu::Create(Handle<GameObject> parent) {
    const auto labels = loadLabels();
    Handle<GameObject> obj = GameObject::create("PB_PauseMenu", parent);
    auto& menu = obj->addComponent<PB_PauseMenu>();
    Handle<PB_PauseMenu> self(&menu);
    menu.PauseBtn = button(parent, "PauseBtn", labels, self, &PB_PauseMenu::Pause);
    menu.PauseMenu = GameObject::create("PauseMenu", parent);
    auto title = labels.find("PauseTitle");
    GameObject::create("PauseTitle", menu.PauseMenu)->addComponent<engine::Text>(title == labels.end() ? "Paused" : title->second);
    button(menu.PauseMenu, "ResumeBtn", labels, self, &PB_PauseMenu::Resume);
    button(menu.PauseMenu, "PauseSettingsBtn", labels, self, &PB_PauseMenu::OpenSettings);
    button(menu.PauseMenu, "PauseMainMenuBtn", labels, self, &PB_PauseMenu::GoToMainMenu);
    button(menu.PauseMenu, "PauseQuitBtn", labels, self, &PB_PauseMenu::Quit);
    // Shown only while a level is played.
    menu.RestartBtn = button(menu.PauseMenu, "PauseRestartBtn", labels, self, &PB_PauseMenu::Restart);
    menu.HomeBtn = button(menu.PauseMenu, "PauseHomeBtn", labels, self, &PB_PauseMenu::Home);
    menu.RestartBtn->setActive(false);
    menu.HomeBtn->setActive(false);
    // Reaches the panel with all its buttons; PauseBtn hangs on the parent and is not part of this
    // call.
    ScreenLook::Load().Dress(menu.PauseMenu);
    menu.PauseMenu->setActive(false);
    return obj;
}

// Gives null in survival mode as well as without a controller, so callers treat both as "no level"
// and skip the level's own pause, restart and home.
PB_GameController* PB_PauseMenu::LevelController() {
    PB_GameController* level = PB_GameController::Find();
    return level && !level->IsSurvivalMode() ? level : nullptr;
}

void PB_PauseMenu::Pause() {
    // A second call would stop the timer and pause the level again.
    if (paused_) return;
    paused_ = true;
    GameManager::Instance().PauseTimer();
    PB_GameController* level = LevelController();
    // The screen is lent before PauseGame, so the level has one when that call runs. A PauseScreen
    // the level already has is kept.
    if (level) {
        // The level's own pause (its ads, music, state) shows this menu: one pause menu.
        if (!level->Interface.PauseScreen) level->Interface.PauseScreen = PauseMenu;
        level->PauseGame();
    }
    // Set after the level's own pause, so this scale stands whatever PauseGame did to it. Resume
    // keeps the same order with the default scale.
    engine::Time::setTimeScale(PBSettings::GetPauseTimeScale());
    // Decided at each pause, because the controller is looked up anew each time.
    if (RestartBtn) RestartBtn->setActive(level != nullptr);
    if (HomeBtn) HomeBtn->setActive(level != nullptr);
    if (PauseMenu) PauseMenu->setActive(true);
    if (PauseBtn) PauseBtn->setActive(false);
}

void PB_PauseMenu::Resume() {
    if (!paused_) return;
    paused_ = false;
    GameManager::Instance().ResumeTimer();
    if (PB_GameController* level = LevelController()) level->ResumeGame();
    engine::Time::setTimeScale(PBSettings::GetDefaultTimeScale());
    if (PauseMenu) PauseMenu->setActive(false);
    if (PauseBtn) PauseBtn->setActive(true);
}

void PB_PauseMenu::Restart() {
    // Checked before Resume: without a level the press changes nothing and the game stays paused.
    // With one, timer and time scale are running again before the level loads.
    PB_GameController* level = LevelController();
    if (!level) return;
    Resume();
    level->LoadCurrentLevel();
}

void PB_PauseMenu::Home() {
    PB_GameController* level = LevelController();
    if (!level) return;
    // As in Restart, the pause ends first; the move itself is the level's LoadPreviousLevel, not a
    // load of the main menu scene.
    Resume();
    level->LoadPreviousLevel();
}

void PB_PauseMenu::OpenSettings() {
    // paused_ stays set while the settings are open, which is what lets update restore the pause
    // scale afterwards.
    if (PB_GameSettings* settings = PB_GameSettings::Instance()) settings->OpenSettings(true);
    else SharedUtils::ShowWarning_PB("PB_GameSettings is not present: OpenSettings()");
}

void PB_PauseMenu::GoToMainMenu() {
    // The menu runs at normal speed and in no paused state.
    Resume();
    const std::string name(EnumName(Scenes::MainMenu));
    if (FadeSystem* fader = FadeSystem::Instance()) fader->LoadScene(name);
    else engine::SceneManager::get().loadScene(name);
}

void PB_PauseMenu::Quit() { engine::Application::quit(); }

void PB_PauseMenu::update() {
    // Closing the settings puts the default scale back; the menu still holds the game.
    if (paused_ && engine::Time::timeScale() != PBSettings::GetPauseTimeScale())
        engine::Time::setTimeScale(PBSettings::GetPauseTimeScale());
}

void PB_PauseMenu::onDestroy() {
    // The scene went while paused: what comes next runs.
    if (paused_) {
        // Does less than Resume: the timer and the scale outlast this object and must be put back,
        // while the level and the panel are left alone. After GoToMainMenu paused_ is already
        // false, so nothing is undone twice.
        paused_ = false;
        if (GameManager::HasInstance()) GameManager::Instance().ResumeTimer();
        engine::Time::setTimeScale(PBSettings::GetDefaultTimeScale());
    }
}
