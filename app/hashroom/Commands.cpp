#include "app/hashroom/Commands.h"

#include "engine/console/Console.h"
#include "game/gameplay/GameCommands.h"
#include "game/gameplay/UIManager.h"

#include <cstdio>
#include <string>

#include "mediation/AdCommands.h"

namespace hashroom {

void registerCommands(engine::Console& console) {
    registerAdCommands(console); // the test ad network's user side: ad close, ad complete, ...
    GameCommands::Register(console);
    // Headless, the player reads the HUD's notifications on stdout, in line with the log.
    UIManager::notificationEcho = [](const std::string& text) { std::fprintf(stdout, "[hud] %s\n", text.c_str()); };
}

} // namespace hashroom
