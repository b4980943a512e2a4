#pragma once
// Spins one fan of a rig while the rig runs.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

class FanRotrator : public engine::Component {
public:
    engine::Vec3 rotateAngle{0, 0, 180};    ///< added every loop (template content)
    engine::Handle<engine::GameObject> fan; ///< the fan's own transform, taken when it becomes active

    /// On: endless additive spin of rotateAngle every `speed` seconds. Off: stops it, completed.
    void SetFanStatus(bool on, float speed);

protected:
    void onEnable() override;
};
