#pragma once
// Console commands that act as a player's hands: `key NAME [SECONDS]` (tap, or hold that long),
// `mouse move DX DY`, `mouse to X Y`, `click [X Y] [BUTTON]`, `wheel N`, `text STRING`. Each
// makes the InputEvents a real keyboard and mouse would and hands them to `sink`; each takes at
// least one frame, as a player's hand does. Coordinates are window points, top-left origin (as
// `uirect` and `project` report them).

#include "engine/console/InputEvent.h"

#include <functional>

namespace engine {

class Console;

class HandCommands {
public:
    using Sink = std::function<void(InputEvent)>;
    static void registerAll(Console& console, Sink sink);
};

} // namespace engine
