#pragma once
// The studio framework as the executable sees it: its screens, its start-up (save data, the
// product server, the mediation controller, interval ads), the console commands that play its
// services' user side, and the settings the desktop reads. Run once the Engine exists.

#include <string>

namespace engine {
class Console;
class SceneManager;
} // namespace engine

class FrameworkStartup {
public:
    /// "SplashScreen", "MainMenu", "LoadingScreen" and the fader templates.
    static void RegisterScenes(engine::SceneManager& scenes);
    /// Creates the save record and loads the saved progress (once per process).
    static void Start();
    /// Lets the interval ads read the game manager's state (paused, lost, ...); StartServices does it.
    static void WireGameState();
    /// Creates the objects that live for the whole run: the mediation controller when there is
    /// none, the project sync (which talks to the product server, `serverUrl` when not empty)
    /// and the interval ads.
    static void StartServices(const std::string& serverUrl);
    /// Asks for the first scene, the splash screen; it loads with the next frame.
    static void StartAtSplash();
    /// Registers "ad" (the test ad network's user side) and "sync [SECONDS]" (run until the
    /// start-up project sync has its first answers).
    static void RegisterCommands(engine::Console& console);
    /// The player's look sensitivity from the settings screen.
    static float TouchpadSensitivity();
    /// The store page "Rate us" leads to on this platform, "" when there is none.
    static std::string StorePageUrl();
};
