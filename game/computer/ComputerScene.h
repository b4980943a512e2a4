#pragma once
// Builds the desk computer's part of the "GamePlay" scene on the computer object: its managers
// (computer, mining manager, exchange, graph, electricity, loan), its camera and view point, and
// its screens (desktop, browser and store pages, mining manager, installer, exchange, bill and
// loan windows) with buttons named after what they call.

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"

struct GameContent;
class GameplayManager;

class ComputerScene {
public:
    /// `arrow` is the room's marker above the computer, hidden while the computer is in use.
    static void Build(const GameContent& content, engine::Handle<engine::GameObject> computer, GameplayManager& gm,
                      engine::Handle<engine::GameObject> arrow);
};
