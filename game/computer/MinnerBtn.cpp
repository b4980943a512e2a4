/*
 * Fills a row from a rig and turns its button presses into changes of that rig's saved record. Int
 * binds the row to a rig, writes the labels and picks the action button; update then refreshes
 * just the coin text. The handlers change the record and save it, and starting or stopping also
 * calls the rig and reopens the manager, which brings the buttons in line with the new state.
 * Without a rig or its record the handlers do nothing.
 */
#include "game/computer/MinnerBtn.h"

#include "engine/core/Log.h"
#include "engine/text/Format.h"
#include "framework/save/PB_SaveSystem.h"
#include "framework/save/SaveData.h"
#include "game/computer/Computer.h"
#include "game/gameplay/UIManager.h"
#include "game/records/PcComponent.h"
#include "game/rig/RigController.h"
#include "game/world/ComponentController.h"

#include <string>

namespace {

void notify(const std::string& text) {
    if (UIManager* ui = UIManager::Instance()) ui->NotificationMsg(text);
}

void setText(const engine::Handle<engine::Text>& label, std::string text) {
    if (label) label->setText(std::move(text));
}

void show(const engine::Handle<engine::Button>& button, bool on) {
    if (button) button->gameObject().setActive(on);
}

// A missing part, or one without a saved record, gives an empty name, so the label is cleared
// instead of keeping the text of the row's last rig.
std::string partName(const RigController& rig, ComponentType type) {
    ComponentController* part = rig.GetRigComponentInfo(type);
    return part && part->saveInfo ? part->saveInfo->ComponentName : std::string();
}

} // namespace

void MinnerBtn::bindButtons() {
    // Int runs again whenever the row is reused; without this guard each reuse would add another
    // subscription and one press would run its handler several times.
    if (bound_) return;
    bound_ = true;
    if (osInstall) osInstall->onClick.subscribe([this] { InstallOS(); }, this);
    if (startMining) startMining->onClick.subscribe([this] { StartMining(); }, this);
    if (stopMining) stopMining->onClick.subscribe([this] { StopMinig(); }, this);
    if (walletAdd) walletAdd->onClick.subscribe([this] { AddCoinsToWallet(); }, this);
}

void MinnerBtn::start() { show(walletAdd, true); }

void MinnerBtn::update() {
    if (rig && rig->saveRigInfo) setText(GeneretedCoins, engine::formatGeneral(rig->saveRigInfo->cryptoCoins));
}

void MinnerBtn::Int(RigController* target) {
    bindButtons();
    rig = engine::Handle<RigController>(target);
    if (!target) return;
    setText(Id, target->saveRigInfo ? engine::formatGeneral(target->saveRigInfo->RigID) : std::string());
    setText(Mb, partName(*target, ComponentType::MB));
    setText(CPU, partName(*target, ComponentType::CPU));
    setText(SSD, partName(*target, ComponentType::SSD));
    setText(RAM, engine::formatGeneral(target->GetTotalRam()) + "MB/s");
    setText(GPU, engine::formatGeneral(target->GetTotalHash()) + "MH/s");
    // A reused row must not show its last rig's coins until the next frame.
    setText(GeneretedCoins, target->saveRigInfo ? engine::formatGeneral(target->saveRigInfo->cryptoCoins) : std::string());
    // All three are hidden first, so the chain below leaves one action visible: install without a
    // system, stop while mining, start otherwise.
    offBtns();
    const Rig* record = target->saveRigInfo.get();
    if (!record || !record->isOsInstall) show(osInstall, true);
    else if (record->isMining) show(stopMining, true);
    else show(startMining, true);
}

void MinnerBtn::offBtns() {
    show(osInstall, false);
    show(startMining, false);
    show(stopMining, false);
}

void MinnerBtn::InstallOS() {
    if (!rig || !rig->saveRigInfo) return;
    rig->saveRigInfo->isOsInstall = true;
    if (Computer* computer = Computer::Instance()) computer->StartOsInstall();
    else engine::Log::error("mining manager: no computer to run the installer");
    PB_SaveSystem::SaveProgress();
}

void MinnerBtn::StartMining() {
    if (!rig || !rig->saveRigInfo) return;
    if (SaveData::Instance->IsBillDue) {
        notify("Frist pay bills to start Mining");
        return;
    }
    rig->saveRigInfo->isMining = true;
    PB_SaveSystem::SaveProgress();
    const int32_t id = rig->saveRigInfo->RigID;
    rig->BeginMining();
    notify("Mining is start of Rig with id " + engine::formatGeneral(id));
    if (Computer* computer = Computer::Instance()) computer->OpenMinngManager();
}

void MinnerBtn::StopMinig() {
    if (!rig || !rig->saveRigInfo) return;
    rig->saveRigInfo->isMining = false;
    notify("Mining is stop of Rig with id " + engine::formatGeneral(rig->saveRigInfo->RigID));
    PB_SaveSystem::SaveProgress();
    rig->StopMining();
    // Reopening rebuilds the list, so this row may already be parked or filled for another rig
    // when the call returns; nothing after it uses rig.
    if (Computer* computer = Computer::Instance()) computer->OpenMinngManager();
}

void MinnerBtn::AddCoinsToWallet() {
    if (!rig || !rig->saveRigInfo) return;
    Rig& record = *rig->saveRigInfo;
    // The negated comparison refuses NaN as well as zero and negative amounts.
    if (!(record.cryptoCoins > 0)) {
        notify("Currently there is not any generented coin");
        return;
    }
    const float amount = record.cryptoCoins;
    notify(engine::formatGeneral(amount) + "is added to your crypto wallet");
    // The coins are moved, and both sides change before the save: with 0.5 on the rig and 2 in the
    // wallet, the saved state is 0 and 2.5.
    SaveData::Instance->TotalCryptoCoins += amount;
    record.cryptoCoins = 0;
    PB_SaveSystem::SaveProgress();
    if (UIManager* ui = UIManager::Instance()) ui->UpdateCryptoCoinsOnGameplay();
}
