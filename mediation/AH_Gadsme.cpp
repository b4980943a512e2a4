/*
 * Repeats a game-time wait until a change to a scene other than GamePlay stops it.
 */
#include "mediation/AH_Gadsme.h"

engine::Routine AH_Gadsme::AudioAds() {
    continuousAudio = true;
    while (continuousAudio) co_await engine::WaitSeconds{adDelay};
}

void AH_Gadsme::OnSceneChanged(const std::string&, const std::string& next) {
    if (next == "GamePlay") return;
    continuousAudio = false;
    stopAllRoutines();
}
