#pragma once
// A bought component in the room, linked to its PcComponent record by StockId: opens its box,
// stores and restores its pose, shows the hologram and the outline, offers free sockets, and
// detaches a part from the rig being edited.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Text.h"
#include "game/records/ComponentType.h"
#include "game/records/PcComponent.h"

#include <cstdint>
#include <memory>
#include <vector>

class ComponentPlacePoints;

class ComponentController : public engine::Component {
public:
    bool isPlaced = false;
    bool isDead = false;
    int32_t powerConsumption = 0;
    std::vector<engine::Handle<engine::Text>> boxNamePrint;
    engine::Handle<engine::ParticleEffect> unBoxParticales;
    engine::Handle<engine::GameObject> holoHigligther;
    engine::Vec3 pickPos;
    engine::Vec3 pickRotation;
    std::vector<engine::Handle<ComponentPlacePoints>> attachPoints;
    std::shared_ptr<PcComponent> saveInfo;
    engine::Handle<engine::GameObject> BoxSpwanPoint;
    engine::Handle<engine::GameObject> _transform;
    engine::Handle<engine::Renderer> objMat;

    /// Binds the object to its record and resets the visual states; called right after creation.
    void Int(int32_t stockId);
    void GetSaveData(int32_t stockId);
    void SetNameOnBox();
    void SetHoloObj(bool show, const engine::Transform* target = nullptr);
    void HighlightObj(bool on);
    /// The player opens the box: the part falls out loose, the record becomes OutOfBox, saved.
    void OpenBox();
    /// The same on load: no effect, no status change, no save.
    void OpenPurchasedComponentBox();
    void SavePosAndRotation();
    void LoadPreviosPosAndRot();
    bool CanAttach(const ComponentController* other) const;
    ComponentPlacePoints* GetAttachPoint(ComponentType type) const;
    /// Removes this part from the rig the player edits.
    void DetachFromRig();
    void SetBoxSpwanPoint(engine::Handle<engine::GameObject> point) { BoxSpwanPoint = point; }
    engine::Handle<engine::GameObject> GetBoxSpwanPoint() const { return BoxSpwanPoint; }

    /// Names the object "<ComponentName> #<StockId>" and its box "Box #<StockId>".
    void NameAfterRecord();
    /// Makes the physics body kinematic (or not) and the collider enabled (or not) together.
    void SetPhysics(bool kinematic, bool colliderOn);

private:
    void leaveBox(bool withEffect);
};
