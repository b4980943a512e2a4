#pragma once
// The in-game pause menu: a "PauseBtn" that opens it and the "PauseMenu" panel with Resume,
// Settings, Main menu and Quit, and while a level is played Restart and Home, which go through
// the level controller (so do pausing and resuming). While it shows, the game manager's state says paused (the day,
// the bill and interval ads wait on it) and time runs at the pause scale. Labels come from the
// data asset "PelworthStudio/Screens/PauseMenu"; a missing label shows the object's name.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

#include <string>

class PB_GameController;

namespace engine {
class GameObject;
} // namespace engine

class PB_PauseMenu : public engine::Component {
public:
    static constexpr const char* TextsAsset = "PelworthStudio/Screens/PauseMenu";

    /// Builds the button and the (hidden) panel under `parent`, a UI root.
    static engine::Handle<engine::GameObject> Create(engine::Handle<engine::GameObject> parent);

    engine::Handle<engine::GameObject> PauseBtn;
    engine::Handle<engine::GameObject> PauseMenu;
    engine::Handle<engine::GameObject> RestartBtn;
    engine::Handle<engine::GameObject> HomeBtn;

    void Pause();
    void Resume();
    void OpenSettings();
    void GoToMainMenu();
    void Quit();
    void Restart();
    void Home();
    bool IsPaused() const { return paused_; }

    void update() override;
    void onDestroy() override;

private:
    /// The controller of the level being played; nullptr in the free room or without levels.
    static PB_GameController* LevelController();
    bool paused_ = false;
};
