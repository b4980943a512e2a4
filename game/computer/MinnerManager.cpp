#include "game/computer/MinnerManager.h"

#include "engine/core/Log.h"
#include "game/rig/RigController.h"

void MinnerManager::SetMiningManager() {
    EmptyContainer();
    engine::Log::info("mining manager: the rig list opens with the computer's pages");
}

void MinnerManager::EmptyContainer() {
    if (solBtnPrfab && btnPartent) solBtnPrfab->releaseChildren(btnPartent);
}

float MinnerManager::GetTotalCryptoCoins() const {
    float total = 0;
    for (RigController* rig : engine::SceneManager::get().findObjectsOfType<RigController>())
        if (rig->saveRigInfo && rig->saveRigInfo->isOsInstall) total += rig->saveRigInfo->cryptoCoins;
    return total;
}
