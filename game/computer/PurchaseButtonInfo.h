#pragma once
// One product button of the store page: what pressing it buys.

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "framework/core/Singleton.h"
#include "game/records/ComponentType.h"

#include <cstdint>
#include <string>

class PurchaseButtonInfo : public engine::Component {
public:
    ComponentType type = ComponentType::Rack;
    int32_t StoreId = 0;
    std::string componentName;
    int32_t level = 0;
    int32_t price = 0;
    std::string ComponentImg; ///< picture name
    engine::Handle<engine::GameObject> transfrom;

    /// What the button does when pressed: buys through the computer.
    void Press();

protected:
    void awake() override;
    void start() override;
    void onDestroy() override;
};
