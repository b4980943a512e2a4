#pragma once
// The game's own console commands (beyond the engine's built-ins). Add each one in Commands.cpp.

namespace engine {
class Console;
} // namespace engine

namespace hashroom {

/// Registers the game's console commands.
void registerCommands(engine::Console& console);

} // namespace hashroom
