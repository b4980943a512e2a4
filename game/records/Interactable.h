#pragma once
// Marks an object the player can aim at (tagged "Interact") and what aiming at it offers.

#include "engine/core/Component.h"
#include "game/records/InteractType.h"

class Interactable : public engine::Component {
public:
    InteractType interactType = InteractType::Computer; ///< what aiming at this object offers
};
