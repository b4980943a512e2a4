#include "app/hashroom/Commands.h"

#include "framework/startup/FrameworkStartup.h"
#include "game/Game.h"

namespace hashroom {

void registerCommands(engine::Console& console) {
    // ad (the test ad network's user side) and sync (wait for the product server's answers).
    FrameworkStartup::RegisterCommands(console);
    // aim, goto, buy; the HUD's notifications are echoed on stdout, in line with the log.
    Game::RegisterCommands(console);
}

} // namespace hashroom
