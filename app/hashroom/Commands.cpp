#include "app/hashroom/Commands.h"

#include "engine/console/Console.h"

namespace hashroom {

void registerCommands(engine::Console& console) {
    // Game commands (aim, goto, ...) are registered here with console.registerCommand(name, usage, handler).
    (void)console;
}

} // namespace hashroom
