#pragma once
// Builds the framework's scenes "SplashScreen", "MainMenu" and "LoadingScreen", so the game and
// the tests load the very same scenes. Screen choices come from ScreenSettings; button labels
// and the info text from the data asset "PelworthStudio/Screens/ScreenTexts".
namespace engine {
class Scene;
class SceneManager;
} // namespace engine

class FrameworkScenes {
public:
    /// Templates of the framework objects that live for the whole run; a gameplay scene
    /// instantiates them too, so it also works when started on its own.
    static constexpr const char* SFXControllerTemplate = "PelworthStudio/Prefabs/PB_SFXController";
    static constexpr const char* GameSettingsTemplate = "PelworthStudio/Prefabs/PB_GameSettings";
    static constexpr const char* NotificationManagerTemplate = "PelworthStudio/Prefabs/PB_NotificationManager";
    /// The in-game pause menu (a gameplay scene instantiates it under its HUD).
    static constexpr const char* PauseMenuTemplate = "PelworthStudio/Prefabs/PB_PauseMenu";

    /// Registers the fader and framework object templates.
    static void RegisterTemplates();
    /// Registers the three scenes (and the templates) with `scenes`.
    static void Register(engine::SceneManager& scenes);
    static void BuildSplashScreen(engine::Scene& scene);
    static void BuildMainMenu(engine::Scene& scene);
    static void BuildLoadingScreen(engine::Scene& scene);
};
