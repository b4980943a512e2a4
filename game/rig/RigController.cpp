/*
 * Runs one rig: decides which parts may be attached, keeps the saved flags in step with them, and
 * credits coins while it mines. LoadRigInfo links the rig to its shared save record, and most
 * methods do little or nothing without it. CheckCompatiablity only answers whether a part fits;
 * the part list and the flags are changed by separate calls. BeginMining works out the rate and
 * starts the coin loop, fans and sound, and StopMining undoes this. Hash power, RAM and watts are
 * summed from the part objects each time they are asked for, not stored.
 */
#include "game/rig/RigController.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/routines/Waits.h"
#include "engine/text/Culture.h"
#include "engine/text/Format.h"
#include "framework/save/PB_SaveSystem.h"
#include "framework/save/SaveData.h"
#include "game/computer/MinnerManager.h"
#include "game/gameplay/GameplayManager.h"
#include "game/gameplay/UIManager.h"
#include "game/records/GpuInfo.h"
#include "game/records/PSUInfo.h"
#include "game/records/RamInfo.h"
#include "game/rig/FanRotrator.h"
#include "game/world/ComponentController.h"

#include <algorithm>
#include <string>

namespace {

// Falls back to the log when there is no HUD, so a refusal still leaves a trace.
void notify(const std::string& text) {
    if (UIManager* ui = UIManager::Instance()) ui->NotificationMsg(text);
    else engine::Log::info("hud: " + text);
}

const char* const kPsuMissing = "Can't attach because Power Supply is missing from rig";
const char* const kMbMissing = "Can't attach because MootherBoard is missing from rig";

} // namespace

// Returns a pointer into the shared save record, so writing through it changes what is saved next.
// Null without a record or for an unknown type.
bool* RigController::flagOf(ComponentType type) const {
    if (!saveRigInfo) return nullptr;
    Rig& r = *saveRigInfo;
    switch (type) {
    case ComponentType::Rack: return &r.isRackAttached;
    case ComponentType::CPU: return &r.isCPUAttached;
    case ComponentType::GPU: return &r.isGPUAttached;
    case ComponentType::MB: return &r.isMbAttached;
    case ComponentType::PSU: return &r.isPSUAttached;
    case ComponentType::RAM: return &r.isRAMAttached;
    case ComponentType::SSD: return &r.isSSDAttached;
    }
    return nullptr;
}

void RigController::LoadRigInfo(int32_t rigId) {
    // Cleared first, so an id that is not found leaves the rig without a record instead of with
    // its previous one.
    saveRigInfo.reset();
    if (!SaveData::Instance) return;
    for (const auto& rig : SaveData::Instance->Rigs)
        if (rig && rig->RigID == rigId) {
            // Shares the record instead of copying it; flags and coins written here land in
            // SaveData directly.
            saveRigInfo = rig;
            return;
        }
}

void RigController::UpdateRigBuildInfo(ComponentType type) {
    if (!saveRigInfo) return;
    if (bool* flag = flagOf(type)) *flag = true;
    PB_SaveSystem::SaveProgress();
}

void RigController::UpdateDettachRigBuildInfo(ComponentType type) {
    if (!saveRigInfo) return;
    if (bool* flag = flagOf(type)) *flag = false;
    PB_SaveSystem::SaveProgress();
}

// Adding the same part twice keeps one entry; a duplicate would count its hash power and RAM
// twice.
void RigController::AddToRigList(ComponentController* component) {
    if (!component) return;
    engine::Handle<ComponentController> h(component);
    if (std::find(attachedComponets.begin(), attachedComponets.end(), h) == attachedComponets.end())
        attachedComponets.push_back(h);
}

void RigController::RemoveToRigList(ComponentController* component) {
    if (!component) return;
    engine::Handle<ComponentController> h(component);
    auto it = std::find(attachedComponets.begin(), attachedComponets.end(), h);
    if (it != attachedComponets.end()) attachedComponets.erase(it);
}

// Enforces the build order of motherboard, then power supply, then the rest, and tells the player
// the first reason for a refusal. The watt check comes before the level check, so a part failing
// both reports the power supply.
bool RigController::CheckCompatiablity(ComponentController* picked, int32_t level) {
    if (!picked || !picked->saveInfo) return false;
    const ComponentType type = picked->saveInfo->Type;
    const bool hasMb = saveRigInfo && saveRigInfo->isMbAttached;
    const bool hasPsu = saveRigInfo && saveRigInfo->isPSUAttached;
    switch (type) {
    case ComponentType::Rack:
        if (!hasPsu) return notify(kPsuMissing), false;
        break;
    case ComponentType::MB: break;
    case ComponentType::PSU:
        if (!hasMb) return notify(kMbMissing), false;
        break;
    default:
        if (!hasMb) return notify(kMbMissing), false;
        if (!hasPsu) return notify(kPsuMissing), false;
        break;
    }
    if (!CheckPowerComptability(picked)) return false;
    int32_t max = 0;
    switch (type) {
    case ComponentType::Rack: return true;
    case ComponentType::CPU: max = maxCPULevel; break;
    case ComponentType::GPU: max = maxGpuLevel; break;
    case ComponentType::MB: max = maxMBLevel; break;
    case ComponentType::PSU: max = maxPsuLevel; break;
    case ComponentType::RAM: max = maxRAMLevel; break;
    case ComponentType::SSD: max = maxSddLevel; break;
    default: return notify("You need to upgrade your rig to attach it."), false;
    }
    // The limit itself is allowed: with a maximum of 2, level 2 fits and level 3 is refused.
    if (level > max) return notify("You need to upgrade your rig to attach it."), false;
    return true;
}

bool RigController::CheckPowerComptability(ComponentController* picked) {
    // Without a supply there is no capacity to compare, which is what lets the motherboard go in
    // first.
    if (!saveRigInfo || !saveRigInfo->isPSUAttached) return true;
    std::vector<PSUInfo*> supplies = gameObject().getComponentsInChildren<PSUInfo>(false);
    supplies.erase(std::remove_if(supplies.begin(), supplies.end(), [](PSUInfo* s) { return !s->isActiveAndEnabled(); }),
                   supplies.end());
    if (supplies.empty()) {
        notify("Power Supply not found !");
        return true;
    }
    // Supplies add up, and 64-bit sums keep large watt figures from overflowing in the comparison.
    int64_t capacity = 0;
    for (PSUInfo* s : supplies) capacity += s->MaxWatts;
    int64_t demand = static_cast<int64_t>(RigTotalWatts()) + (picked ? picked->powerConsumption : 0);
    // Using the capacity exactly is fine: 420 W installed plus an 80 W part fits 500 W, while an
    // 81 W part is refused.
    if (demand > capacity) {
        notify("Upgrade Power Supply to attach it !");
        return false;
    }
    return true;
}

bool RigController::isRigComplete() const {
    if (!saveRigInfo) return false;
    const Rig& r = *saveRigInfo;
    if (!(r.isCPUAttached && r.isGPUAttached && r.isMbAttached && r.isPSUAttached && r.isRackAttached && r.isRAMAttached &&
          r.isSSDAttached))
        return false;
    // The flags only say that a type is present, so dead parts have to be looked for separately;
    // one is enough to make the rig incomplete.
    for (const auto& part : attachedComponets)
        if (part && part->isDead) return false;
    return true;
}

bool RigController::isAnyComponentAttaced() const { return !attachedComponets.empty(); }

// With several parts of one type, such as two GPUs, this returns the one attached first, or null
// if there is none.
ComponentController* RigController::GetRigComponentInfo(ComponentType type) const {
    for (const auto& part : attachedComponets)
        if (part && part->saveInfo && part->saveInfo->Type == type) return part.get();
    return nullptr;
}

float RigController::GetTotalRam() const {
    float total = 0;
    for (const auto& part : attachedComponets)
        if (part && part->saveInfo && part->saveInfo->Type == ComponentType::RAM)
            if (RamInfo* ram = part->gameObject().getComponent<RamInfo>()) total += ram->RamSpeed;
    return total;
}

double RigController::GetTotalHash() const {
    double total = 0;
    // Parts without a GpuInfo add nothing, so a rig with no usable GPU totals 0.
    for (const auto& part : attachedComponets)
        if (part && part->saveInfo && part->saveInfo->Type == ComponentType::GPU)
            if (GpuInfo* gpu = part->gameObject().getComponent<GpuInfo>()) total += static_cast<double>(gpu->hashPower);
    return total;
}

// GpuInfo holds MH/s, so 100 becomes 100000000 H/s.
double RigController::GetHashRateInHiardz() const { return GetTotalHash() * 1000000.0; }

// Counts the active part objects below the rig in the scene, not attachedComponets.
int32_t RigController::RigTotalWatts() const {
    int32_t total = 0;
    for (ComponentController* c : gameObject().getComponentsInChildren<ComponentController>(false))
        if (c->isActiveAndEnabled()) total += c->powerConsumption;
    return total;
}

engine::Decimal RigController::CoinPerMinFromValue(double v) {
    // The value goes through the culture's text and back, as the rate was always computed.
    std::string text = engine::formatGeneral(v);
    const engine::Culture& culture = engine::Culture::current();
    // Decimal::parse is given a point and a plain minus, so a culture that writes "0,0004" has it
    // turned into "0.0004" first.
    if (culture.decimalSeparator != '.') std::replace(text.begin(), text.end(), culture.decimalSeparator, '.');
    if (culture.negativeSign != "-" && text.rfind(culture.negativeSign, 0) == 0)
        text = "-" + text.substr(culture.negativeSign.size());
    std::optional<engine::Decimal> d = engine::Decimal::parse(text);
    // Text that does not parse yields a zero rate, so the loop keeps running but credits nothing.
    if (!d) {
        engine::Log::warning("rig: coin rate \"" + text + "\" is not a number; the rig mines nothing");
        return {};
    }
    // Scales by 10000 and rounds ties to the even digit: 0.0004 becomes 4.00, and 0.0004125
    // becomes 4.125 and then 4.12.
    return (*d * engine::Decimal::fromInt(10000)).round(2, engine::Decimal::Rounding::HalfEven);
}

void RigController::CalculateCoinValuePerMin() {
    double networkRate = 0;
    double blockTime = 14.91f;
    if (MinnerManager* miner = MinnerManager::Instance()) {
        networkRate = miner->netwrokHashRate;
        blockTime = static_cast<double>(miner->blockTime);
    } else {
        engine::Log::warning("rig: no mining manager in the scene; the network hash rate counts as 0");
    }
    // For a network rate of 1e12, 100 MH/s and a block time of 15: 1e12 / 1e8 = 10000, times 15 =
    // 150000, / 86400 * 1440 = 2500, so v is 0.0004 and the rate 4.00. With no hash power and a
    // positive network rate, x is infinite and v is 0.
    double x = networkRate / (GetTotalHash() * 1000000.0);
    x = x * blockTime;
    x = x / 86400.0;
    x = x * 1440.0;
    double v = 1.0 / x;
    CoinPerMin = CoinPerMinFromValue(v);
}

// Never ends by itself; stopAllRoutines in StopMining or BeginMining ends it.
engine::Routine RigController::GenerateCoin() {
    while (true) {
        // Waiting comes first, so a rig stopped before its first tick earns nothing.
        co_await engine::WaitRealSeconds{kTickSeconds};
        if (saveRigInfo) saveRigInfo->cryptoCoins += CoinPerMin.toFloat();
        if (coinParticals) {
            coinParticals->play();
            if (auto* sound = coinParticals->gameObject().getComponent<engine::AudioSource>()) sound->play();
        }
        // Saved after each credit, so at most the current tick is lost if the game closes.
        PB_SaveSystem::SaveProgress();
    }
}

void RigController::RigFanStatus(bool on) {
    if (auto* sound = gameObject().getComponent<engine::AudioSource>()) {
        if (on) sound->play();
        else sound->stop();
    }
    // A fan with the default 180-degree rotateAngle turns twice per second-long pair of
    // half-second loops, which makes one full turn per second.
    for (FanRotrator* fan : gameObject().getComponentsInChildren<FanRotrator>(false))
        if (fan->isActiveAndEnabled()) fan->SetFanStatus(on, 0.5f);
}

// The loop is stopped before the record is saved, so no further credit follows. Calling it on an
// idle rig is harmless, though it still saves.
void RigController::StopMining() {
    stopAllRoutines();
    if (saveRigInfo) saveRigInfo->isMining = false;
    PB_SaveSystem::SaveProgress();
    RigFanStatus(false);
    if (GameplayManager* gm = GameplayManager::Instance()) gm->RemoveRig(this);
}

// The rate is worked out once per start, so changed parts count from the next start. isMining is
// not set here; that is up to the caller.
void RigController::BeginMining() {
    // A second start must not run a second loop: it would credit twice per tick.
    stopAllRoutines();
    CalculateCoinValuePerMin();
    startRoutine(GenerateCoin());
    RigFanStatus(true);
    if (GameplayManager* gm = GameplayManager::Instance()) gm->AddRig(this);
}

void RigController::ShowRigStatus() {
    UIManager* ui = UIManager::Instance();
    if (!ui) return;
    ui->EmptyInfoList();
    if (!saveRigInfo) return;
    const Rig& r = *saveRigInfo;
    if (isRigComplete()) {
        // A complete rig that is already mining leaves the list empty, as there is nothing left to
        // do.
        if (r.isOsInstall && r.isMining) return;
        if (r.isOsInstall) ui->ShowInfoText("Turn on Mining from the server", engine::Color::black());
        else ui->ShowInfoText("Install window from the server & start Mining!", engine::Color::black());
        return;
    }
    // Picture 0 leads the list for every incomplete rig, and 1 to 6 follow for the missing types.
    // A rig held back only by a dead part shows picture 0 alone.
    ui->ShowInfoImage(0);
    if (!r.isMbAttached) ui->ShowInfoImage(1);
    if (!r.isCPUAttached) ui->ShowInfoImage(2);
    if (!r.isRAMAttached) ui->ShowInfoImage(3);
    if (!r.isSSDAttached) ui->ShowInfoImage(4);
    if (!r.isPSUAttached) ui->ShowInfoImage(5);
    if (!r.isGPUAttached) ui->ShowInfoImage(6);
}
