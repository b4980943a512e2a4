#pragma once
// What GameManager asks of the running scene's level controller. The controller component
// (tagged "GameController") implements it; GameManager finds it through InitializeGC().
#include <cstdint>

class GameControllerHooks {
public:
    virtual ~GameControllerHooks() = default;
    /// 0 when an objective completed; otherwise the reason the level was lost.
    virtual void CheckLevelStatus(int32_t reasonIndex) = 0;
    virtual void SwitchPlayer(int32_t index, bool active) = 0;
};
