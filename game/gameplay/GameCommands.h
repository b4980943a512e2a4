#pragma once
// The gameplay scene's console commands, which scripts and tests use to play like a player:
//   aim NAME [N]    turn the view so the aim ray passes through the centre of the N-th (from 1)
//                   active object named NAME; the next frame's ray cast decides what is hit
//   goto NAME [N]   stand at that object (inside it when it is a trigger volume, such as the
//                   sale zone; otherwise a step in front of it, facing it)
//   buy NAME        press the store button of the product named NAME

namespace engine {
class Console;
} // namespace engine

class GameCommands {
public:
    static void Register(engine::Console& console);
};
