#pragma once
// The first-person player's hand: one aim ray a frame decides which HUD buttons are offered;
// the buttons pick up, drop, place racks, attach parts, edit a rig and sell used parts.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"

#include <cstdint>

class ComponentController;
class ComponentPlacePoints;
class RigController;

class PlayerController : public engine::Component {
public:
    engine::Handle<engine::GameObject> rayCastObj;
    float rayLength = 4;
    uint32_t ignoreLayer = 0; ///< layers to ignore; inverted once at start into the layers hit
    float pickSpeed = 0.25f;
    engine::Handle<engine::GameObject> objCarrier;
    float dropForce = 2;
    engine::Handle<ComponentController> pickObj;
    bool isObjPicked = false;
    engine::Handle<engine::GameObject> hitObj;
    engine::Handle<ComponentPlacePoints> attachPoint;
    engine::Handle<RigController> infoShowedRig;
    engine::Handle<RigController> editingRig;
    bool isPicked = false;

    engine::GameObject* RayCast();
    void RayCastActions();
    void Pick();
    void Drop();
    void PlaceRig();
    void EnablePlaceRig();
    void AttachComponent();
    void EditRig();
    void GetRigInfo(RigController* rig);
    void SellPickedComponent();
    /// End of the placing motion of this rack.
    void EnablePlaceRigOf(ComponentController* placed);

protected:
    void start() override;
    void lateUpdate() override;

private:
    engine::Handle<ComponentController> highlighted_;
};
