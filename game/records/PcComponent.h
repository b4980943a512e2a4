#pragma once
// The persisted record of one bought component. World objects and the save record share the
// same PcComponent object (held by shared_ptr), so a change made in the world is saved as is.

#include <cstdint>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "game/records/ComponentStatus.h"
#include "game/records/ComponentType.h"

class PcComponent {
public:
    int32_t StockId = 0; ///< unique id, taken from SaveData::LastStockId at purchase
    int32_t StoreId = 0; ///< index of the object template in the store's list
    ComponentType Type = ComponentType::Rack;
    int32_t Level = 0; ///< model level, checked against the rig's limit
    ComponentStatus Status = ComponentStatus::InBox;
    std::string ComponentName;  ///< display name, written on the box labels
    engine::Vec3 Pos;           ///< world position of a loose object
    engine::Vec3 Rot;           ///< world Euler angles in degrees, stored with Pos
    int32_t RackPlaceId = 0;    ///< racks: sibling index of the rig slot it stands on
    int32_t RigConnectedId = 0; ///< parts: RigID of the rig; meaningful only while IsConnected
    float health = 0;           ///< persisted, unused by the rules
    bool isDead = false;        ///< persisted, unused by the rules
    int32_t PurchasePrice = 0;  ///< dollars paid; base of the resale price

    /// An empty record (used when reading the save file).
    PcComponent() = default;
    /// A freshly bought component: InBox, zero pose; the component object is not kept.
    PcComponent(int32_t stockId, int32_t storeId, int32_t level, int32_t purchasePrice, ComponentType type, std::string name,
                engine::Handle<engine::GameObject> componentObject = {});

    /// Visits every persisted field in save-file order.
    template <class F> void fields(F&& f) {
        f("StockId", StockId);
        f("StoreId", StoreId);
        f("Type", Type);
        f("Level", Level);
        f("Status", Status);
        f("ComponentName", ComponentName);
        f("Pos", Pos);
        f("Rot", Rot);
        f("RackPlaceId", RackPlaceId);
        f("RigConnectedId", RigConnectedId);
        f("health", health);
        f("isDead", isDead);
        f("PurchasePrice", PurchasePrice);
    }
};
