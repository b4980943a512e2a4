/*
 * Charges for the power the rigs draw and settles the debt from the player's dollars.
 * CalculateBill adds a day's cost to the amount in the save data and raises the notice, and
 * PayBills later clears both in a single full payment. The rounding helper is static, so the coin
 * exchange uses it without an instance.
 */
#include "game/computer/ElectricityManager.h"

#include "engine/core/Log.h"
#include "engine/text/Format.h"
#include "framework/save/PB_SaveSystem.h"
#include "framework/save/SaveData.h"
#include "game/computer/Computer.h"
#include "game/gameplay/GameplayManager.h"
#include "game/gameplay/UIManager.h"
#include "game/rig/RigController.h"

#include <cmath>
#include <vector>

// 0.125 becomes 0.12 and 0.375 becomes 0.38, as both are exact ties.
float ElectricityManager::RoundMoney(double x) {
    // Nearest cent in double, a tie to the even cent (the default rounding mode).
    return static_cast<float>(std::nearbyint(x * 100.0) / 100.0);
}

void ElectricityManager::CalculateBill() {
    int32_t watts = 0;
    if (GameplayManager* gm = GameplayManager::Instance()) {
        // The loop walks a copy, so a change to the manager's list meanwhile cannot upset it.
        std::vector<engine::Handle<RigController>> rigs = gm->Rigs;
        for (const auto& rig : rigs)
            if (rig) watts += rig->RigTotalWatts();
    }
    // Watts over 24 hours become kilowatt-hours: 1500 W gives 36 units, which at 0.12 cost 4.32.
    float units = RoundMoney(static_cast<double>(static_cast<float>(watts * 24) / 1000.0f));
    float bill = RoundMoney(static_cast<double>(unitPrice * units));
    SaveData& save = *SaveData::Instance;
    save.IsBillDue = true;
    // Unpaid days pile up here, while the units on the next line replace the previous day's.
    save.BillAmount += bill;
    save.TotalWattsConsumed = units;
    if (UIManager* ui = UIManager::Instance(); ui && ui->BillNotify) ui->BillNotify->setActive(true);
    PB_SaveSystem::SaveProgress();
}

void ElectricityManager::PayBills() {
    SaveData& save = *SaveData::Instance;
    if (save.Dollars >= save.BillAmount) {
        // Kept before the reset, since both the deduction and the message need the amount.
        float owed = save.BillAmount;
        save.BillAmount = 0;
        save.IsBillDue = false;
        save.Dollars -= owed;
        UIManager* ui = UIManager::Instance();
        if (ui && ui->BillNotify) ui->BillNotify->setActive(false);
        if (ui) {
            ui->UpdateCashOnGameplay();
            ui->NotificationMsg("Bill of " + engine::formatGeneral(owed) + " is paid. Now you can start mining!");
        }
        PB_SaveSystem::SaveProgress();
        if (Computer* computer = Computer::Instance()) computer->TurnOffBillNotifications();
    } else if (notEnoughMoney) {
        notEnoughMoney->setActive(true);
    }
}
