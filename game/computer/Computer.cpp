#include "game/computer/Computer.h"

#include "engine/core/Log.h"
#include "game/computer/MinnerManager.h"
#include "game/computer/OnlineStoreManager.h"

void Computer::ComponentPurchaseInterface(PurchaseButtonInfo* info) {
    if (OnlineStoreManager* store = OnlineStoreManager::Instance()) store->PurchaseComponent(info);
    else engine::Log::error("computer: no store in the scene");
}

void Computer::OpenMinngManager() {
    if (MinnerManager* miner = MinnerManager::Instance()) miner->SetMiningManager();
}

void Computer::OsInstalingWindow() {
    engine::Log::info("computer: installing the operating system");
    OpenMinngManager();
}

void Computer::TurnOffBillNotifications() { engine::Log::info("computer: bill badges off"); }

void Computer::OpenComputer() { engine::Log::info("computer: opened"); }
