#pragma once
// Turns a placed rack into a mining rig: binds it to its Rig record, keeps the parts attached
// this run, checks what may be attached (order, power, level), totals hash, RAM and watts,
// credits coins every 2 s of real time while mining, and runs the fans and the running sound.

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/render/ParticleEffect.h"
#include "engine/routines/Routine.h"
#include "engine/storage/Decimal.h"
#include "game/records/ComponentType.h"
#include "game/records/Rig.h"

#include <cstdint>
#include <memory>
#include <vector>

class ComponentController;

class RigController : public engine::Component {
public:
    std::vector<engine::Handle<ComponentController>> attachedComponets;
    engine::Handle<engine::ParticleEffect> coinParticals;
    int32_t maxMBLevel = 0;
    int32_t maxRAMLevel = 0;
    int32_t maxCPULevel = 0;
    int32_t maxGpuLevel = 0;
    int32_t maxPsuLevel = 0;
    int32_t maxSddLevel = 0;
    std::shared_ptr<Rig> saveRigInfo;
    engine::Decimal CoinPerMin;

    /// Binds saveRigInfo to the first rig record with that id (none when there is none).
    void LoadRigInfo(int32_t rigId);
    /// Sets the type's attached flag, then saves (nothing without a record).
    void UpdateRigBuildInfo(ComponentType type);
    /// Clears the type's attached flag, then saves (nothing without a record).
    void UpdateDettachRigBuildInfo(ComponentType type);
    void AddToRigList(ComponentController* component);
    void RemoveToRigList(ComponentController* component);
    /// Order, power and level check of a picked part; shows its own refusal.
    bool CheckCompatiablity(ComponentController* picked, int32_t level);
    /// Whether the rig's supplies can carry the picked part too.
    bool CheckPowerComptability(ComponentController* picked);
    /// Every attached flag set and no dead part.
    bool isRigComplete() const;
    bool isAnyComponentAttaced() const;
    /// First attached part of the type, in list order.
    ComponentController* GetRigComponentInfo(ComponentType type) const;
    float GetTotalRam() const;
    /// MH/s.
    double GetTotalHash() const;
    /// Hashes per second.
    double GetHashRateInHiardz() const;
    /// Watts of every active component object in the rig's tree, the rack included.
    int32_t RigTotalWatts() const;
    /// Recomputes CoinPerMin from the hash power and the network's constants.
    void CalculateCoinValuePerMin();
    /// The coins credited per tick for the value v = 1 / x of the rate formula.
    static engine::Decimal CoinPerMinFromValue(double v);
    /// Credits CoinPerMin every 2 s of real time until the rig's routines stop.
    engine::Routine GenerateCoin();
    void RigFanStatus(bool on);
    void StopMining();
    /// Fills the HUD's rig-status list.
    void ShowRigStatus();
    std::vector<engine::Handle<ComponentController>>& GetAllComponentsList() { return attachedComponets; }

    /// Starts mining now: rate, generation loop, fans, and the gameplay list of mining rigs.
    void BeginMining();

    /// Seconds of real time between two coin credits.
    static constexpr float kTickSeconds = 2.0f;

private:
    bool* flagOf(ComponentType type) const;
};
