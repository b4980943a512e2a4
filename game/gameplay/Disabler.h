#pragma once
// Hides its own object a fixed time (game time) after each time it is shown.

#include "engine/core/Component.h"

class Disabler : public engine::Component {
public:
    float disableTime = 2.5f;

protected:
    void onEnable() override;
};
