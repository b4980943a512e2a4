#pragma once
// Start-up of the studio framework (save data, settings, services), run once the Engine exists
// and the scenes are registered.

#include <string>

namespace hashroom {

/// Creates the framework's objects and loads the saved progress.
void startFramework();
/// Lets the interval ads read the game manager's state (paused, lost, ...); startServices does it.
void wireGameState();
/// Creates the objects that live for the whole run: the project sync (which talks to the
/// product server, `serverUrl` when not empty) and the interval ads.
void startServices(const std::string& serverUrl);

/// Asks for the first scene, the splash screen; it loads with the first frame (a script's own
/// first `scene` line replaces it).
void startAtSplash();

} // namespace hashroom
