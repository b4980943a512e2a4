/*
 * Runs the room's session: it shows the first-session pages, rebuilds the saved room, turns the
 * game's days and answers failed saves. start() sets these going, and from then on a delayed call
 * and routines carry the work. The rebuild places racks before parts, then restarts the rigs that
 * were mining. Rigs holds the rigs the day routine will stop; AddRig and RemoveRig keep it, and at
 * the end of a day the list is billed and emptied. Almost everything here reads or changes the one
 * SaveData record, which must exist before start() runs.
 */
#include "game/gameplay/GameplayManager.h"

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/routines/Waits.h"
#include "engine/text/Format.h"
#include "engine/text/Parse.h"
#include "engine/time/Time.h"
#include "framework/ads/AdsManager.h"
#include "framework/manager/GameManager.h"
#include "framework/save/PB_SaveSystem.h"
#include "framework/save/SaveData.h"
#include "game/computer/ElectricityManager.h"
#include "game/computer/OnlineStoreManager.h"
#include "game/gameplay/GameCalendar.h"
#include "game/gameplay/UIManager.h"
#include "game/rig/RigController.h"
#include "game/world/ComponentController.h"
#include "game/world/ComponentPlacePoints.h"
#include "game/world/PlayerController.h"

#include <algorithm>
#include <memory>

void GameplayManager::start() {
    // The event is static and can outlive this object, while the callback holds a bare this.
    // Passing this as the owner as well is what lets onDestroy remove it.
    PB_SaveSystem::OnSaveFailed.subscribe([this] { SaveFailed(); }, this);
    SaveData& save = *SaveData::Instance;
    if (save.IsFristTime) {
        if (tutorialPanel) tutorialPanel->setActive(true);
        NextTutorial();
    } else if (tutorialPanel) {
        tutorialPanel->setActive(false);
    }
    if (save.IsBillDue)
        if (UIManager* ui = UIManager::Instance(); ui && ui->BillNotify) ui->BillNotify->setActive(true);
    // Turning the slot arrows off turns the computer's arrow on, so the session opens pointing at
    // the computer.
    MinnerPosArrow(false);
    // The rebuild waits half a second, but the day routine below does not wait for it. Until then
    // no saved rack or part is in the room.
    invoke("LoadPreviousGameplay", 0.5f, [this] { LoadPreviousGameplay(); });
    // With infiniteTime set the routine never starts, so this class neither moves the date on nor
    // bills or stops the rigs.
    if (!infiniteTime) startRoutine(DayComplete());
}

void GameplayManager::onDestroy() { PB_SaveSystem::OnSaveFailed.unsubscribeAll(this); }

// Two separate flags keep repeated failures quiet. noticePending_ lasts until the end of the
// frame, so several failures in one frame give one message, yet a failure in a later frame is
// announced again. retryingSave_ lasts until a retry succeeds, so only one retry loop runs at a
// time.
void GameplayManager::SaveFailed() {
    if (inRetry_) return; // our own retry: the player has been told already
    if (!noticePending_) {
        noticePending_ = true;
        startRoutine(ShowSaveFailed());
    }
    if (!retryingSave_) {
        retryingSave_ = true;
        startRoutine(RetrySave());
    }
}

engine::Routine GameplayManager::ShowSaveFailed() {
    // The action that saved may still put up its own message this frame; the notice goes last.
    co_await engine::EndOfFrame{};
    noticePending_ = false;
    if (UIManager* ui = UIManager::Instance()) ui->NotificationMsg(saveFailedMessage);
}

engine::Routine GameplayManager::RetrySave() {
    // Every save writes the whole record, so one that succeeds later catches up on all of them.
    // The wait doubles up to a minute: a disk that stays full must not fill the log instead.
    float wait = saveRetrySeconds > 0 ? saveRetrySeconds : 5.0f;
    while (true) {
        co_await engine::WaitRealSeconds{wait};
        // With saveRetrySeconds at 5 the waits run 5, 10, 20, 40 and so on up to
        // kLongestSaveRetry. A setting longer than that limit becomes the limit itself, so the
        // wait never drops below what was configured.
        wait = std::min(wait * 2, std::max(kLongestSaveRetry, saveRetrySeconds));
        // The flag covers just this call, so a failure reported from inside it is ignored by
        // SaveFailed, while one from any other save is still announced.
        inRetry_ = true;
        const bool saved = PB_SaveSystem::TrySaveProgress();
        inRetry_ = false;
        if (saved) break;
    }
    retryingSave_ = false;
    engine::Log::info("gameplay: a retried save succeeded");
    if (UIManager* ui = UIManager::Instance()) ui->NotificationMsg(saveRetriedMessage);
}

// tutorialCounter is the index of the next page to show. The call from start() shows page 0 and
// leaves it at 1; with three pages, a fourth call hides them all and leaves it at 3.
void GameplayManager::NextTutorial() {
    closeAllPopups();
    // Past the last page there is nothing to show.
    if (tutorialCounter < 0 || static_cast<std::size_t>(tutorialCounter) >= tutorials.size()) return;
    if (tutorials[static_cast<std::size_t>(tutorialCounter)])
        tutorials[static_cast<std::size_t>(tutorialCounter)]->setActive(true);
    ++tutorialCounter;
}

void GameplayManager::TutorialDone() {
    // The flag is cleared before the save so that the written record carries it; otherwise the
    // pages would come back next session.
    SaveData::Instance->IsFristTime = false;
    PB_SaveSystem::SaveProgress();
    if (tutorialPanel) tutorialPanel->setActive(false);
}

void GameplayManager::closeAllPopups() {
    for (auto& page : tutorials)
        if (page) page->setActive(false);
}

// Relies on the arrow being each slot's first child, as buildRigSlots makes it; another child
// added ahead of it would be toggled instead. The computer's arrow takes the opposite state, and
// stays as it is when the room has no slots.
void GameplayManager::MinnerPosArrow(bool on) {
    if (MinnerPos.empty()) return;
    for (auto& slot : MinnerPos)
        if (slot)
            if (engine::GameObject* arrow = slot->childPtr(0)) arrow->setActive(on);
    if (ComputerArrow) ComputerArrow->setActive(!on);
}

void GameplayManager::LoadPreviousGameplay() {
    SaveData& save = *SaveData::Instance;
    OnlineStoreManager* store = OnlineStoreManager::Instance();
    if (!store) {
        engine::Log::error("gameplay: no store in the scene; the room cannot be rebuilt");
        return;
    }
    // Racks and parts set their flags one by one; the file is written once, at the end.
    PB_SaveSystem::Batch batch;
    // A snapshot: re-creating objects must not be disturbed by records added meanwhile.
    std::vector<std::shared_ptr<PcComponent>> records = save.Components;
    std::vector<engine::Handle<RigController>> loadedRigs;
    int32_t placedRacks = 0;
    // Racks go in on the first pass and everything else on the second, because
    // AttachPurchasedComponent looks for a rack that is already placed and has its rig record
    // loaded.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& record : records) {
            if (!record) continue;
            const bool isRack = record->Type == ComponentType::Rack;
            if (isRack != (pass == 0)) continue;
            ComponentController* object = store->SpwanPurchasedComponent(record.get(), record->StockId);
            if (!object) continue;
            switch (record->Status) {
            case ComponentStatus::InBox: break;
            case ComponentStatus::OutOfBox:
                // The saved pose first, so the new body enters the physics world where it will
                // stay rather than on the storage spot among all the others.
                object->LoadPreviosPosAndRot();
                object->OpenPurchasedComponentBox();
                break;
            case ComponentStatus::IsConnected:
                object->OpenPurchasedComponentBox();
                if (isRack) {
                    // The number goes up for each connected rack in record order, even when
                    // PlacePurchasedRack leaves that rack loose. If the second of three names a
                    // bad slot, the third still gets 2.
                    PlacePurchasedRack(object, placedRacks++);
                    if (auto* rig = object->getComponent<RigController>()) loadedRigs.emplace_back(rig);
                } else {
                    AttachPurchasedComponent(object);
                }
                break;
            }
        }
    }
    // An unpaid bill keeps the rigs idle after loading, except during the first session.
    if (!save.IsBillDue || save.IsFristTime) {
        RestartMining(loadedRigs);
    } else if (UIManager* ui = UIManager::Instance()) {
        ui->NotificationMsg("Frist pay previous bills to start Mining");
    }
    roomLoaded_ = true;
}

// RackPlaceId is an index into MinnerPos, which follows the order of the content's rigSlots.
// Reordering those entries would move racks in existing saves.
void GameplayManager::PlacePurchasedRack(ComponentController* rack, int32_t id) {
    if (!rack || !rack->saveInfo) return;
    const int32_t place = rack->saveInfo->RackPlaceId;
    if (place < 0 || static_cast<std::size_t>(place) >= MinnerPos.size() || !MinnerPos[static_cast<std::size_t>(place)]) {
        // A save from a bigger room, or an edited one: leave the rack loose rather than fail.
        engine::Log::warning("gameplay: rack " + std::to_string(rack->saveInfo->StockId) + " names rig slot " +
                             std::to_string(place) + ", which this room does not have");
        rack->LoadPreviosPosAndRot();
        return;
    }
    engine::GameObject& slot = *MinnerPos[static_cast<std::size_t>(place)];
    // The rack is inactive while it is moved and its physics set, so it comes back already
    // standing in its slot.
    rack->gameObject().setActive(false);
    rack->transform().setPosition(slot.transform().position());
    rack->transform().setRotation(slot.transform().rotation());
    rack->isPlaced = true;
    if (auto* rig = rack->getComponent<RigController>()) {
        rig->LoadRigInfo(id);
        if (rig->saveRigInfo) {
            rig->saveRigInfo->isRackAttached = true;
            PB_SaveSystem::SaveProgress();
        }
    }
    rack->SetPhysics(false, true);
    rack->SetHoloObj(false);
    // The slot gives up its tag, collider and active state, so it no longer stands as a free
    // place.
    slot.setTag("Untagged");
    if (auto* collider = slot.getComponent<engine::Collider>()) collider->setEnabled(false);
    slot.setActive(false);
    rack->gameObject().setActive(true);
}

// The part is hidden and taken off its parent first, and is shown again only once it sits in a
// socket. When no placed rack has its RigID, or the rack offers no point for its type, it stays
// hidden.
void GameplayManager::AttachPurchasedComponent(ComponentController* part) {
    if (!part || !part->saveInfo) return;
    part->gameObject().setActive(false);
    part->gameObject().setParent({}, true);
    part->SetPhysics(true, false);
    RigController* target = nullptr;
    for (RigController* rig : engine::SceneManager::get().findObjectsOfType<RigController>()) {
        auto* rack = rig->getComponent<ComponentController>();
        if (rig->saveRigInfo && rig->saveRigInfo->RigID == part->saveInfo->RigConnectedId && rack && rack->isPlaced) {
            target = rig;
            break;
        }
    }
    if (!target) return;
    auto* rack = target->getComponent<ComponentController>();
    ComponentPlacePoints* point = rack->GetAttachPoint(part->saveInfo->Type);
    if (!point) return;
    part->gameObject().setParent(point->gameObject().handle(), false);
    // Clearing the local pose after the parent is set puts the part exactly on the socket.
    part->transform().setLocalPosition(engine::Vec3::zero());
    part->transform().setLocalRotation(engine::Quat::identity());
    point->isComponentAttached = true;
    point->HighlightPoint(false);
    part->isPlaced = true;
    part->gameObject().setActive(true);
    target->AddToRigList(part);
}

// Takes only the racks restored by this load, and starts those whose saved record says they were
// mining.
void GameplayManager::RestartMining(const std::vector<engine::Handle<RigController>>& rigs) {
    for (const auto& rig : rigs)
        if (rig && rig->saveRigInfo && rig->saveRigInfo->isMining) rig->BeginMining();
}

// Null and repeated rigs are ignored, so a rig is listed at most once and a single RemoveRig
// clears it.
void GameplayManager::AddRig(RigController* rig) {
    engine::Handle<RigController> h(rig);
    if (rig && std::find(Rigs.begin(), Rigs.end(), h) == Rigs.end()) Rigs.push_back(h);
}

void GameplayManager::RemoveRig(RigController* rig) {
    engine::Handle<RigController> h(rig);
    Rigs.erase(std::remove(Rigs.begin(), Rigs.end(), h), Rigs.end());
}

engine::Routine GameplayManager::DayComplete() {
    while (true) {
        // The date moves on at the start of a day, including the first one after the scene starts.
        SetDay();
        // Real time spent paused (the pause menu) does not count toward the day.
        const double start = engine::Time::unscaledTime();
        double paused = 0;
        for (;;) {
            // With DayLength 300, 120 seconds gone and 20 of them paused, 200 are left.
            const double left = DayLength - (engine::Time::unscaledTime() - start - paused);
            if (left <= 0) break;
            if (GameManager::HasInstance() && GameManager::Instance().CurrentGameState == GameState::GamePaused) {
                const double before = engine::Time::unscaledTime();
                co_await engine::NextFrame{};
                paused += engine::Time::unscaledTime() - before;
            } else {
                // Sleeping at most half a second at a time lets a pause be noticed soon after it
                // begins; one long wait would count the whole pause as play.
                co_await engine::WaitRealSeconds{static_cast<float>(std::min(left, 0.5))};
            }
        }
        // Rigs destroyed meanwhile are no longer mining.
        Rigs.erase(std::remove_if(Rigs.begin(), Rigs.end(), [](const auto& r) { return !r; }), Rigs.end());
        // A day with no rig listed passes without a message, a bill or an ad.
        if (!Rigs.empty()) {
            if (UIManager* ui = UIManager::Instance()) ui->NotificationMsg("Day Complete. Pay Day expense to continue minning!");
            // The bill is worked out while the rigs are still listed; the loop below empties the
            // list.
            if (ElectricityManager* power = ElectricityManager::Instance()) power->CalculateBill();
            else engine::Log::error("gameplay: no electricity manager; the day's bill is lost");
            while (!Rigs.empty()) {
                engine::Handle<RigController> last = Rigs.back();
                if (last) last->StopMining();
                // StopMining takes it out; make sure a rig that is gone leaves too.
                if (!Rigs.empty() && Rigs.back() == last) Rigs.pop_back();
            }
            AdsManager::ShowAds(PlacementNames::LevelComplete);
        }
    }
}

void GameplayManager::SetDay() {
    SaveData& save = *SaveData::Instance;
    std::optional<engine::DateTime> last;
    if (!save.Dates.empty()) {
        last = engine::parseShortDate(save.Dates.back());
        if (!last) {
            // Written under another culture or edited: date the days afresh instead of stopping.
            engine::Log::warning("gameplay: cannot read the game date \"" + save.Dates.back() + "\"; dating from today");
            save.Dates.clear();
        }
    }
    if (save.Dates.empty()) {
        engine::DateTime today = GameCalendar::Today();
        // Fills five consecutive dates, oldest first and ending today: on the 10th that gives the
        // 6th to the 10th.
        for (int back = 4; back >= 0; --back) save.Dates.push_back(engine::formatShortDate(today.addDays(-back)));
    } else {
        // last is set here, since an unreadable date has emptied the list above. Adding one day
        // and dropping the oldest keeps the length the same, so the 6th to 10th become the 7th to
        // 11th.
        save.Dates.push_back(engine::formatShortDate(last->addDays(1)));
        save.Dates.erase(save.Dates.begin());
    }
    PB_SaveSystem::SaveProgress();
}
