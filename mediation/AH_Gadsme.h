#pragma once
// Hook for the in-game audio-ad network: a repeating pause loop while the game scene runs.
// Nothing starts the loop in this project.

#include <string>

#include "engine/core/Component.h"

class AH_Gadsme : public engine::Component {
public:
    bool continuousAudio = false;
    float adDelay = 45.0f; ///< seconds of game time between rounds
    bool isInitialized = false;

    /// Sets continuousAudio, then waits adDelay seconds of game time per round while it stays set.
    engine::Routine AudioAds();
    /// Leaving the game scene ends the loop.
    void OnSceneChanged(const std::string& current, const std::string& next);
};
