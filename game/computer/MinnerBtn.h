#pragma once
// One row of the mining manager: a complete rig's id and parts, its unclaimed coins, and the
// one action its state allows (install the system, start or stop mining) plus claiming coins.

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

class RigController;

class MinnerBtn : public engine::Component {
public:
    engine::Handle<RigController> rig;
    engine::Handle<engine::Text> Id, Mb, CPU, RAM, GPU, SSD;
    engine::Handle<engine::Text> GeneretedCoins;
    engine::Handle<engine::Button> osInstall, startMining, stopMining, walletAdd;

    /// Shows `rig` in this row.
    void Int(RigController* rig);
    void offBtns();
    void InstallOS();
    void StartMining();
    void StopMinig();
    void AddCoinsToWallet();

protected:
    void start() override;
    void update() override;

private:
    // The row's buttons are wired once, on the first fill (the row is built before its fields).
    void bindButtons();
    bool bound_ = false;
};
