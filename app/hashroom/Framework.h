#pragma once
// Start-up of the studio framework (save data, settings, services), run once the Engine exists
// and the scenes are registered.

namespace hashroom {

/// Creates the framework's objects and loads the saved progress.
void startFramework();

/// Asks for the first scene, the splash screen; it loads with the first frame (a script's own
/// first `scene` line replaces it).
void startAtSplash();

} // namespace hashroom
