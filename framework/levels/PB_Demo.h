#pragma once
// One-line hooks for scene buttons that drive the level controller through GameManager.
#include <cstdint>

#include "engine/core/Component.h"

class PB_Demo : public engine::Component {
public:
    void TaskComplete();
    void GameLoose(int32_t index);
    void PauseTimer();
    void ResumeTimer();
    void SwitchPlayer(int32_t index);
    /// Opens the virtual store, when one is in the scene.
    void OpenStore();
};
