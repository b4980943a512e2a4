#pragma once
// Electricity: the end of a mining day bills the watts of the rigs mining then.

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "framework/core/Singleton.h"

class ElectricityManager : public Singleton<ElectricityManager> {
public:
    float unitPrice = 0.12f; ///< dollars per kilowatt-hour (scene setting)
    engine::Handle<engine::GameObject> notEnoughMoney;

    /// Bills the day: the mining rigs' watts over 24 hours at unitPrice, added to what is owed.
    void CalculateBill();
    float GetUnitPrice() const { return unitPrice; }
    /// Pays what is owed when the dollars cover it.
    void PayBills();

    /// x rounded to 2 places, a tie to the even digit.
    static float RoundMoney(double x);
};
