/*
 * Turns what the player looks at into prompts, and carries out picking, dropping, placing,
 * attaching and selling. Each lateUpdate casts a ray into hitObj, and RayCastActions then sets the
 * buttons, outlines, hologram and rig panel to match. The action methods rely on what those two
 * left in hitObj and attachPoint. The hand is described by pickObj together with isObjPicked, and
 * a change of either has to keep the other in mind. Placing a rack also creates its Rig record,
 * which later attachments are written to.
 */
#include "game/world/PlayerController.h"

#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/text/Format.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "framework/save/PB_SaveSystem.h"
#include "framework/save/SaveData.h"
#include "game/gameplay/GameplayManager.h"
#include "game/gameplay/UIManager.h"
#include "game/records/Interactable.h"
#include "game/rig/RigController.h"
#include "game/world/ComponentController.h"
#include "game/world/ComponentPlacePoints.h"
#include "game/world/UsedComponentManager.h"

#include <algorithm>
#include <string>

namespace {

void show(const engine::Handle<engine::Button>& button, bool on) {
    if (button) button->gameObject().setActive(on);
}

void notify(const std::string& text) {
    if (UIManager* ui = UIManager::Instance()) ui->NotificationMsg(text);
}

void slotArrows(bool on) {
    if (GameplayManager* gm = GameplayManager::Instance()) gm->MinnerPosArrow(on);
}

} // namespace

// Flips the mask, so the layers whose bits were set beforehand are the ones missing from the mask
// given to the raycast: a value of 4 becomes every bit except the third. Running it twice would
// restore the old mask.
void PlayerController::start() { ignoreLayer = ~ignoreLayer; }

void PlayerController::lateUpdate() {
    // The cast comes first because the actions read hitObj; the other way round they would act on
    // the previous frame's target.
    RayCast();
    RayCastActions();
}

engine::GameObject* PlayerController::RayCast() {
    // Reset up front so that a miss, or a missing ray origin, leaves no old target for the action
    // methods.
    hitObj.reset();
    if (!rayCastObj) return nullptr;
    const engine::Transform& t = rayCastObj->transform();
    if (auto hit = engine::Physics::raycast(t.position(), t.forward(), rayLength, ignoreLayer)) hitObj = hit->gameObject;
    return hitObj.get();
}

void PlayerController::RayCastActions() {
    UIManager* ui = UIManager::Instance();
    if (!ui) return;
    engine::GameObject* hit = hitObj.get();
    if (hit && hit->compareTag("Interact")) {
        ui->UpdateRayAim(true);
        Interactable* marker = hit->getComponent<Interactable>();
        InteractType type = marker ? marker->interactType : InteractType::Computer;
        if (!marker) return;
        switch (type) {
        case InteractType::Pickable: {
            ComponentController* aimed = hit->getComponent<ComponentController>();
            if (aimed && !aimed->isPlaced) {
                // Looking straight from one loose part to another never reaches the clearing
                // branch below, so the earlier outline is switched off here.
                if (highlighted_ && highlighted_.get() != aimed) highlighted_->HighlightObj(false);
                highlighted_ = engine::Handle<ComponentController>(aimed);
                aimed->HighlightObj(true);
                show(ui->PickBtn, true);
            } else if (aimed && isObjPicked && pickObj && aimed->CanAttach(pickObj.get())) {
                // CanAttach has just returned true, so pickObj has a record and a free socket of
                // its type exists.
                ComponentPlacePoints* point = aimed->GetAttachPoint(pickObj->saveInfo->Type);
                // The chosen socket can change from one frame to the next, for instance when the
                // first GPU socket has been filled; only the current one may stay lit.
                if (attachPoint && attachPoint.get() != point) attachPoint->HighlightPoint(false);
                attachPoint = engine::Handle<ComponentPlacePoints>(point);
                if (point) point->HighlightPoint(true);
                show(ui->AttachBtn, true);
            }
            RigController* rig = hit->getComponent<RigController>();
            // Only a placed rack becomes editingRig, which DetachFromRig depends on. Looking at
            // another pickable object clears it, while looking at empty space leaves it set.
            if (aimed && aimed->isPlaced && rig && aimed->saveInfo && aimed->saveInfo->Type == ComponentType::Rack) {
                editingRig = engine::Handle<RigController>(rig);
                show(ui->EditBtn, rig->isAnyComponentAttaced());
                GetRigInfo(rig);
            } else {
                editingRig.reset();
                show(ui->EditBtn, false);
            }
            break;
        }
        case InteractType::Box:
            if (!isObjPicked)
                if (auto* inside = hit->getComponentInChildren<ComponentController>(true)) ui->BoxOpenInterface(inside, true);
            break;
        case InteractType::Computer:
            if (!isObjPicked && ui->useCompBtn) ui->useCompBtn->setActive(true);
            break;
        }
    } else if (hit && hit->compareTag("MinnerPos") && isObjPicked) {
        // The prompt and hologram appear for whatever is in the hand; PlaceRig is what turns away
        // anything but a rack.
        show(ui->PlaceRackBtn, true);
        if (pickObj) pickObj->SetHoloObj(true, &hit->transform());
    } else {
        // Reached when nothing usable is aimed at, including a rig slot seen with an empty hand.
        // It undoes what the other branches switched on, and it runs every such frame, so each
        // step must be harmless when repeated.
        show(ui->AttachBtn, false);
        ui->UpdateRayAim(false);
        ui->BoxOpenInterface(nullptr, false);
        show(ui->PickBtn, false);
        show(ui->PlaceRackBtn, false);
        show(ui->EditBtn, false);
        show(ui->DropBtn, isObjPicked);
        if (pickObj) {
            pickObj->HighlightObj(false);
            pickObj->SetHoloObj(false);
        }
        // The object last aimed at loses its outline too, not only the one in hand.
        if (highlighted_) highlighted_->HighlightObj(false);
        highlighted_.reset();
        if (attachPoint) attachPoint->HighlightPoint(false);
        if (infoShowedRig) {
            // Forgetting the rig lets GetRigInfo open the panel again at the next look.
            infoShowedRig.reset();
            ui->CloseRigInfo();
            ui->EmptyInfoList();
        }
    }
}

void PlayerController::Pick() {
    engine::GameObject* hit = hitObj.get();
    ComponentController* aimed = hit ? hit->getComponent<ComponentController>() : nullptr;
    // A placed part can't be taken by hand; DetachFromRig has to clear isPlaced first.
    if (!aimed || isObjPicked || aimed->isPlaced) {
        notify("Frist drop the picked object to pick other object.");
        return;
    }
    pickObj = engine::Handle<ComponentController>(aimed);
    aimed->gameObject().setParent(objCarrier, true);
    // While carried, the part must neither fall nor collide, and without its collider it can't
    // catch the aiming ray either. Drop, or the end of placing, reverses this.
    aimed->SetPhysics(true, false);
    aimed->transform().setLocalEulerAngles(aimed->pickRotation);
    // pickPos is an offset within the carrier, so the part has to be parented before this move
    // starts.
    engine::Tween::localMove(aimed->gameObject().handle(), aimed->pickPos, pickSpeed);
    isObjPicked = true;
    if (aimed->saveInfo && aimed->saveInfo->Type == ComponentType::Rack) slotArrows(true);
    if (UIManager* ui = UIManager::Instance()) show(ui->DropBtn, true);
    isPicked = true;
}

void PlayerController::Drop() {
    ComponentController* held = pickObj.get();
    if (!held || !isObjPicked) return;
    held->gameObject().setParent({}, true);
    if (UIManager* ui = UIManager::Instance()) show(ui->DropBtn, false);
    // The body must be dynamic before the push, or the push is lost.
    held->SetPhysics(false, true);
    if (auto* body = held->gameObject().getComponent<engine::Rigidbody>())
        body->addImpulse(held->transform().forward() * dropForce);
    // Stores the pose at the moment of release; the distance the push then carries the part is not
    // recorded here.
    held->SavePosAndRotation();
    held->HighlightObj(false);
    isObjPicked = false;
    if (held->saveInfo && held->saveInfo->Type == ComponentType::Rack) slotArrows(false);
    pickObj.reset();
    isPicked = false;
}

void PlayerController::PlaceRig() {
    engine::GameObject* slot = hitObj.get();
    ComponentController* held = pickObj.get();
    if (!slot || !held || !isObjPicked || !slot->compareTag("MinnerPos")) return;
    if (!held->saveInfo || held->saveInfo->Type != ComponentType::Rack || !held->getComponent<RigController>()) {
        // Only a rack carries a rig; anything else on a slot would leave a rig record with no rack.
        notify("Only a rack can be placed on a rig slot");
        return;
    }
    SaveData& save = *SaveData::Instance;
    // Without the MinnerPos tag the ray no longer offers this slot, and PlaceRig refuses it, so a
    // second rack can't land on it.
    slot->setTag("Untagged");
    held->gameObject().setParent({}, true);
    // The move finishes in a later frame, when the player or the rack may be gone, so the callback
    // holds handles and tests both. It names the rack itself because pickObj may refer to another
    // part by then.
    engine::Handle<ComponentController> placed(held);
    engine::Handle<PlayerController> self(this);
    engine::Tween::move(held->gameObject().handle(), slot->transform().position(), pickSpeed).onComplete([self, placed] {
        if (self && placed) self->EnablePlaceRigOf(placed.get());
    });
    engine::Tween::rotate(held->gameObject().handle(), slot->transform().eulerAngles(), pickSpeed);
    held->isPlaced = true;
    held->saveInfo->Status = ComponentStatus::IsConnected;
    // The slot is remembered by its position among its siblings, so reordering the slots in the
    // scene would make saved racks point at different ones.
    held->saveInfo->RackPlaceId = slot->siblingIndex();
    // The record takes the current counter value and the counter then moves on: with LastRigId at
    // 4, this rig is built with 4 and the next with 5. It must be in the list before LoadRigInfo,
    // which looks it up by id.
    save.Rigs.push_back(std::make_shared<Rig>(save.LastRigId));
    ++save.LastRigId;
    PB_SaveSystem::SaveProgress();
    RigController* rig = held->getComponent<RigController>();
    rig->LoadRigInfo(save.Rigs.back()->RigID);
    if (rig->saveRigInfo) {
        rig->saveRigInfo->isRackAttached = true;
        PB_SaveSystem::SaveProgress();
    }
    if (slot->name() != "Table") slot->setActive(false);
    slotArrows(false);
    isObjPicked = false;
    if (UIManager* ui = UIManager::Instance()) {
        show(ui->PlaceRackBtn, false);
        show(ui->AttachBtn, false);
        show(ui->DropBtn, false);
    }
    isPicked = false;
}

void PlayerController::EnablePlaceRig() { EnablePlaceRigOf(pickObj.get()); }

// Runs once the rack has reached its slot, so the saved position is the slot's and not a point on
// the way. Until then the rack keeps the kinematic, collider-free state that Pick gave it.
void PlayerController::EnablePlaceRigOf(ComponentController* placed) {
    if (!placed) return;
    placed->SetPhysics(false, true);
    placed->SetHoloObj(false);
    placed->SavePosAndRotation();
    // The hand may hold something new by now; only the placed rack leaves it.
    if (pickObj.get() == placed) {
        isObjPicked = false;
        pickObj.reset();
    }
}

void PlayerController::AttachComponent() {
    ComponentController* part = pickObj.get();
    ComponentPlacePoints* point = attachPoint.get();
    engine::GameObject* hit = hitObj.get();
    RigController* rig = hit ? hit->getComponentInParent<RigController>() : nullptr;
    if (!part || !point || !rig || !part->saveInfo) {
        isPicked = false;
        return;
    }
    // After a refusal the part stays in the hand, since isObjPicked and pickObj are left
    // untouched.
    if (rig->CheckCompatiablity(part, part->saveInfo->Level)) {
        part->gameObject().setParent(point->gameObject().handle(), true);
        // Zero is the socket's own origin and orientation, which holds only because the part was
        // made its child first.
        engine::Tween::localMove(part->gameObject().handle(), engine::Vec3::zero(), pickSpeed);
        engine::Tween::localRotate(part->gameObject().handle(), engine::Vec3::zero(), pickSpeed);
        part->isPlaced = true;
        isObjPicked = false;
        part->SavePosAndRotation();
        part->saveInfo->Status = ComponentStatus::IsConnected;
        // Falls back to 0 without a rig record, the same value DetachFromRig writes.
        part->saveInfo->RigConnectedId = rig->saveRigInfo ? rig->saveRigInfo->RigID : 0;
        PB_SaveSystem::SaveProgress();
        if (UIManager* ui = UIManager::Instance()) {
            show(ui->AttachBtn, false);
            show(ui->PlaceRackBtn, false);
            show(ui->DropBtn, false);
        }
        rig->AddToRigList(part);
        rig->UpdateRigBuildInfo(part->saveInfo->Type);
        // From here on GetAttachPoint passes over this socket, until DetachFromRig clears the
        // flag.
        point->isComponentAttached = true;
        point->HighlightPoint(false);
        attachPoint.reset();
        if (infoShowedRig) {
            if (UIManager* ui = UIManager::Instance()) ui->EmptyInfoList();
            infoShowedRig->ShowRigStatus();
        }
    }
    isPicked = false;
}

void PlayerController::EditRig() {
    if (!infoShowedRig) return;
    if (UIManager* ui = UIManager::Instance()) ui->UpdateRigEditedInfo(infoShowedRig.get());
}

void PlayerController::GetRigInfo(RigController* rig) {
    // Called on every frame the rack is looked at; this check makes the panel open and fill only
    // once.
    if (infoShowedRig || !rig) return;
    if (UIManager* ui = UIManager::Instance()) ui->OpenRigInfo();
    infoShowedRig = engine::Handle<RigController>(rig);
    rig->ShowRigStatus();
}

void PlayerController::SellPickedComponent() {
    ComponentController* held = pickObj.get();
    if (!held) {
        notify(" Pick the Component that want to sale");
        return;
    }
    SaveData& save = *SaveData::Instance;
    int32_t paid = held->saveInfo ? held->saveInfo->PurchasePrice : 0;
    UsedComponentManager* zone = UsedComponentManager::Instance();
    // Without a sale zone the full purchase price is paid: a part bought for 120 brings 120. A
    // part with no record counts as bought for 0.
    int32_t price = zone ? zone->CalculateSalePrice(paid) : paid;
    save.Dollars += static_cast<float>(price);
    if (held->saveInfo) {
        const int32_t stockId = held->saveInfo->StockId;
        auto it = std::find_if(save.Components.begin(), save.Components.end(),
                               [stockId](const auto& c) { return c && c->StockId == stockId; });
        // Removes the record from the save, while the part's own shared pointer keeps it alive for
        // the Drop call below.
        if (it != save.Components.end()) save.Components.erase(it);
    }
    PB_SaveSystem::SaveProgress();
    notify(" Component is sold at the price of " + engine::formatGeneral(price));
    engine::Handle<engine::GameObject> object = held->gameObject().handle();
    // Drop empties the hand and resets the buttons and slot arrows. It still uses the part, so it
    // has to run before the object is destroyed.
    Drop();
    engine::GameObject::destroy(object);
    if (UIManager* ui = UIManager::Instance()) ui->UpdateCashOnGameplay();
}
