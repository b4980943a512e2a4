/*
 * Rebuilds the mining list from the rigs in the scene and sums their unclaimed coins.
 * SetMiningManager first returns the old rows to the pool, then takes a row for each complete rig
 * and lets MinnerBtn::Int fill it.
 */
#include "game/computer/MinnerManager.h"

#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "game/computer/MinnerBtn.h"
#include "game/rig/RigController.h"

void MinnerManager::SetMiningManager() {
    EmptyContainer();
    bool listed = false;
    if (!solBtnPrfab || !btnPartent) {
        engine::Log::error("mining manager: no row template or container; the rig list stays empty");
    } else {
        for (RigController* rig : engine::SceneManager::get().findObjectsOfType<RigController>()) {
            if (!rig->isRigComplete()) continue;
            engine::Handle<engine::GameObject> row = solBtnPrfab->get(btnPartent);
            MinnerBtn* btn = row ? row->getComponent<MinnerBtn>() : nullptr;
            if (!btn) {
                engine::Log::error("mining manager: a row without its row component");
                continue;
            }
            btn->Int(rig);
            // Set only once a row has been filled, so a list whose rows all failed still counts as
            // empty; the note and the headings are then switched as opposites.
            listed = true;
        }
    }
    if (emptyNote) emptyNote->setActive(!listed);
    if (headings) headings->setActive(listed);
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
