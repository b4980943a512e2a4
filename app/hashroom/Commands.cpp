#include "app/hashroom/Commands.h"

#include "engine/console/Console.h"
#include "game/gameplay/GameCommands.h"
#include "game/gameplay/UIManager.h"

#include <cstdio>
#include <string>

namespace hashroom {

void registerCommands(engine::Console& console) {
    // Game commands (aim, goto, ...) are registered here with console.registerCommand(name, usage, handler).
    (void)console;
    GameCommands::Register(console);
    // Headless, the player reads the HUD's notifications on stdout, in line with the log.
    UIManager::notificationEcho = [](const std::string& text) { std::fprintf(stdout, "[hud] %s\n", text.c_str()); };
}

} // namespace hashroom
