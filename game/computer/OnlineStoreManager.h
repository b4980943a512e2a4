#pragma once
// The online store: product templates by store id and the room's storage spots. Buying takes
// the dollars, adds a record and delivers a box on a random free spot; loading re-delivers
// the saved boxes the same way.

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Resources.h"
#include "framework/core/Singleton.h"

#include <cstdint>
#include <vector>

class ComponentController;
class PcComponent;
class PurchaseButtonInfo;

class OnlineStoreManager : public Singleton<OnlineStoreManager> {
public:
    std::vector<engine::Resources::Template> components; ///< product templates by store id
    /// The same products without their delivery box (hidden), for parts restored out of it.
    std::vector<engine::Resources::Template> openedComponents;
    std::vector<engine::Handle<engine::GameObject>> storeSpaces;
    std::vector<engine::Handle<engine::GameObject>> storeAvaiableSpace;

    void PurchaseComponent(PurchaseButtonInfo* info);
    /// Takes a random free spot; empty (after the full-storage notice) when none is free.
    engine::Handle<engine::GameObject> GetSpwanPos();
    /// Delivers a box for a saved record (a part restored out of its box comes without one, on
    /// no spot); nullptr when storage is full or the template is unknown.
    ComponentController* SpwanPurchasedComponent(PcComponent* info, int32_t saveId);
    void addSpwanPointBackToStoreSpace(engine::Handle<engine::GameObject> point);

protected:
    void start() override;

private:
    // The box of template `storeId` at the spot, shown or still hidden, with its controller;
    // nullptr when there is none.
    ComponentController* deliver(int32_t storeId, engine::GameObject& spot, bool show);
};
