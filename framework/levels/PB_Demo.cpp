/*
 * Forwards button presses straight to the GameManager singleton; the store call is the exception,
 * going to PB_StoreManager and logging a warning when no store instance exists. SwitchPlayer
 * passes true, so the player being left is deactivated.
 */
#include "framework/levels/PB_Demo.h"

#include "engine/core/Log.h"
#include "framework/manager/GameManager.h"
#include "framework/store/PB_StoreManager.h"

void PB_Demo::TaskComplete() { GameManager::Instance().ObjectiveComplete(); }
void PB_Demo::GameLoose(int32_t index) { GameManager::Instance().GameLoose(index); }
void PB_Demo::PauseTimer() { GameManager::Instance().PauseTimer(); }
void PB_Demo::ResumeTimer() { GameManager::Instance().ResumeTimer(); }
void PB_Demo::SwitchPlayer(int32_t index) { GameManager::Instance().SwitchPlayer(index, true); }

void PB_Demo::OpenStore() {
    if (PB_StoreManager* store = PB_StoreManager::Instance()) store->OpenStore(false);
    else engine::Log::warning("StoreManager Instace not found !");
}
