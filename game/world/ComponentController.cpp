/*
 * Takes a bought part through its stages: boxed, loose in the room, and mounted in a rig socket.
 * Int binds the object to its shared PcComponent record, and the later methods write status, pose
 * and rig id through that record and then save. Leaving a box and leaving a rig end alike: no
 * parent, a dynamic body and an enabled collider. As a host, the same class also offers its free
 * sockets by type, while DetachFromRig works on the rig held in the player's editingRig.
 */
#include "game/world/ComponentController.h"

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "framework/save/PB_SaveSystem.h"
#include "framework/save/SaveData.h"
#include "game/computer/OnlineStoreManager.h"
#include "game/gameplay/GameplayManager.h"
#include "game/gameplay/UIManager.h"
#include "game/records/Interactable.h"
#include "game/rig/RigController.h"
#include "game/world/ComponentPlacePoints.h"
#include "game/world/PlayerController.h"

#include <string>

void ComponentController::Int(int32_t stockId) {
    _transform = gameObject().handle();
    // Has to be set before HighlightObj below, which returns early without a renderer. GetSaveData
    // likewise precedes the two naming calls, which read saveInfo.
    objMat = engine::Handle<engine::Renderer>(gameObject().getComponent<engine::Renderer>());
    GetSaveData(stockId);
    SetNameOnBox();
    SetHoloObj(false);
    HighlightObj(false);
    NameAfterRecord();
}

void ComponentController::GetSaveData(int32_t stockId) {
    // Cleared first, so an unknown id leaves the part without a record instead of with the
    // previous one.
    saveInfo.reset();
    if (!SaveData::Instance) return;
    for (const auto& c : SaveData::Instance->Components)
        if (c && c->StockId == stockId) {
            // The record is shared, not copied: a change made through saveInfo changes the entry
            // in Components.
            saveInfo = c;
            return;
        }
}

void ComponentController::SetNameOnBox() {
    if (!saveInfo) return;
    for (auto& label : boxNamePrint)
        if (label) label->setText(saveInfo->ComponentName);
}

void ComponentController::NameAfterRecord() {
    if (!saveInfo) return;
    const std::string id = std::to_string(saveInfo->StockId);
    gameObject().setName(saveInfo->ComponentName + " #" + id);
    // Whatever the parent is at this moment gets the box name, so the call belongs before the part
    // hangs on a socket or in the hand.
    if (engine::GameObject* box = gameObject().parentPtr()) box->setName("Box #" + id);
}

void ComponentController::SetHoloObj(bool show, const engine::Transform* target) {
    if (!holoHigligther) return;
    if (!show || !target) {
        holoHigligther->setActive(false);
        return;
    }
    holoHigligther->transform().setPosition(target->position());
    holoHigligther->transform().setEulerAngles(target->eulerAngles());
    holoHigligther->setActive(true);
}

void ComponentController::HighlightObj(bool on) {
    if (!objMat || !objMat->hasFloat("_OutlineSize")) return;
    objMat->setFloat("_OutlineSize", on ? 3.0f : 0.0f);
}

// The pair is set together because a part has two physical states: carried is (true, false), loose
// is (false, true).
void ComponentController::SetPhysics(bool kinematic, bool colliderOn) {
    if (auto* body = gameObject().getComponent<engine::Rigidbody>()) body->setIsKinematic(kinematic);
    if (auto* collider = gameObject().getComponent<engine::Collider>()) collider->setEnabled(colliderOn);
}

void ComponentController::leaveBox(bool withEffect) {
    // Fetched before the part is unparented, since the box can't be reached through the part
    // afterwards.
    engine::Handle<engine::GameObject> box = gameObject().parent();
    if (withEffect && unBoxParticales) unBoxParticales->play();
    gameObject().setParent({}, true);
    // Out of the world now, not at the end of the frame: a rebuild opens hundreds of boxes on
    // the same few spots in one frame, and each one left in the world is one more overlap.
    box->setActive(false);
    if (!gameObject().getComponent<engine::Rigidbody>()) gameObject().addComponent<engine::Rigidbody>();
    SetPhysics(false, true);
    if (withEffect && saveInfo) {
        saveInfo->Status = ComponentStatus::OutOfBox;
        PB_SaveSystem::SaveProgress();
    }
    // The delivery spot goes back to the store, and the handle is then cleared so this part no
    // longer claims it.
    if (OnlineStoreManager* store = OnlineStoreManager::Instance()) store->addSpwanPointBackToStoreSpace(BoxSpwanPoint);
    BoxSpwanPoint.reset();
    engine::GameObject::destroy(box);
}

namespace {
// True while the object still stands in its delivery box (not on a socket or in the hand).
bool inBox(const engine::GameObject& object) {
    const engine::GameObject* parent = object.parentPtr();
    const Interactable* marker = parent ? parent->getComponent<Interactable>() : nullptr;
    return marker && marker->interactType == InteractType::Box;
}
} // namespace

void ComponentController::OpenBox() {
    // Repeated bindings of the open button land here once the part has left: nothing to do.
    if (!inBox(gameObject())) return;
    leaveBox(true);
}

void ComponentController::OpenPurchasedComponentBox() {
    if (inBox(gameObject())) {
        leaveBox(false);
        return;
    }
    // Restored without a box (hidden, no body yet): in play as if it had just left one.
    if (gameObject().activeSelf() || gameObject().parentPtr() || gameObject().getComponent<engine::Rigidbody>()) return;
    // In leaveBox's order: the body comes before the collider is switched on, so the collider
    // joins the world once, on the body.
    gameObject().setActive(true);
    gameObject().addComponent<engine::Rigidbody>();
    SetPhysics(false, true);
}

void ComponentController::SavePosAndRotation() {
    // Without a record there is no pose to store, but progress is saved all the same.
    if (saveInfo) {
        saveInfo->Pos = transform().position();
        saveInfo->Rot = transform().eulerAngles();
    }
    PB_SaveSystem::SaveProgress();
}

void ComponentController::LoadPreviosPosAndRot() {
    if (!saveInfo) return;
    transform().setPosition(saveInfo->Pos);
    transform().setEulerAngles(saveInfo->Rot);
}

// Called on the host, with the carried part as the argument. True guarantees that the part has a
// record and that GetAttachPoint finds a socket for its type.
bool ComponentController::CanAttach(const ComponentController* other) const {
    if (!other || !other->saveInfo) return false;
    return GetAttachPoint(other->saveInfo->Type) != nullptr;
}

// Returns the first free socket in list order: with two GPU sockets and the first one taken, the
// second is returned; with both taken, null.
ComponentPlacePoints* ComponentController::GetAttachPoint(ComponentType type) const {
    for (const auto& point : attachPoints)
        if (point && point->type == type && !point->isComponentAttached) return point.get();
    return nullptr;
}

void ComponentController::DetachFromRig() {
    GameplayManager* gm = GameplayManager::Instance();
    PlayerController* player = gm ? gm->player.get() : nullptr;
    RigController* rig = player ? player->editingRig.get() : nullptr;
    if (!rig || !saveInfo) {
        engine::Log::warning("detach: no rig is being edited");
        return;
    }
    // The motherboard has to come off last. If the record still has, say, the RAM flag set, the
    // method returns before anything has changed.
    if (saveInfo->Type == ComponentType::MB && rig->saveRigInfo) {
        const Rig& r = *rig->saveRigInfo;
        if (r.isCPUAttached || r.isGPUAttached || r.isPSUAttached || r.isRAMAttached || r.isSSDAttached) {
            if (UIManager* ui = UIManager::Instance())
                ui->NotificationMsg("Frist Remove all components from the motherboard to detach motherboard");
            return;
        }
    }
    // The socket is found by walking up the parents, so it must be freed before the part is
    // unparented on the next line.
    if (auto* socket = gameObject().getComponentInParent<ComponentPlacePoints>()) socket->isComponentAttached = false;
    gameObject().setParent({}, true);
    transform().translate({0, 0, 0.5f});
    if (!gameObject().getComponent<engine::Rigidbody>()) gameObject().addComponent<engine::Rigidbody>();
    SetPhysics(false, true);
    SavePosAndRotation();
    isPlaced = false;
    saveInfo->Status = ComponentStatus::OutOfBox;
    saveInfo->RigConnectedId = 0;
    PB_SaveSystem::SaveProgress();
    rig->RemoveToRigList(this);
    rig->UpdateDettachRigBuildInfo(saveInfo->Type);
    // The type's attached flag was just cleared, so the rig no longer counts as complete and must
    // not go on earning coins.
    rig->StopMining();
    // Emptied before ShowRigStatus fills the list again, so rows from before the detach don't
    // stay.
    if (UIManager* ui = UIManager::Instance()) ui->EmptyInfoList();
    rig->ShowRigStatus();
    HighlightObj(false);
    if (UIManager* ui = UIManager::Instance()) ui->UpdateRigEditedInfo(rig);
}
