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
    /// Registers the three scenes (and the fader templates) with `scenes`.
    static void Register(engine::SceneManager& scenes);
    static void BuildSplashScreen(engine::Scene& scene);
    static void BuildMainMenu(engine::Scene& scene);
    static void BuildLoadingScreen(engine::Scene& scene);
};
