#pragma once
// The room's side of the levels: builds the level controller into the room and completes the
// active objective when the game does what it asks (a part bought or unboxed, a rig complete,
// its system installed, mining started, coins mined, coins sold, the bill paid, a balance
// reached). It reads the save record, which every game action writes at once; an objective met
// ahead of its turn counts as soon as its turn comes. The chosen character's effects on the
// room (pick-up time, power price) are applied here too.
#include <cstdint>
#include <set>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

class PB_GameController;
struct ObjectiveGoal;

class LevelObjectives : public engine::Component {
public:
    /// Adds the controller and the watcher to the room being built (after its HUD, player and
    /// tutorial exist).
    static void Build();

    engine::Handle<PB_GameController> controller;

    /// Clears what was measured and takes the room as it is now as the level's start.
    void Begin();

protected:
    void update() override;

private:
    bool Met(const ObjectiveGoal& goal);
    bool begun_ = false;
    bool tutorialHeld_ = false;
    int32_t firstStockId_ = 0;
    int32_t completeRigs_ = 0;
    int32_t installedRigs_ = 0;
    float coins_ = 0;
    float wallet_ = 0;
    float dollars_ = 0;
    float mined_ = 0;
    bool billDue_ = false;
    bool sold_ = false;
    bool billPaid_ = false;
    std::set<int32_t> seenBoxed_;
    std::vector<bool> achieved_;
};
