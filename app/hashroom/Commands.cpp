#include "app/hashroom/Commands.h"

#include "engine/console/Console.h"
#include "mediation/AdCommands.h"

namespace hashroom {

void registerCommands(engine::Console& console) {
    // Game commands (aim, goto, ...) are registered here with console.registerCommand(name, usage, handler).
    (void)console;
    registerAdCommands(console); // the test ad network's user side: ad close, ad complete, ...
}

} // namespace hashroom
