#pragma once
// The desk computer. Its windows (browser, store pages, mining manager, exchange, bills) come
// with the computer's own work; the room calls these entry points already.

#include "framework/core/Singleton.h"

class PurchaseButtonInfo;

class Computer : public Singleton<Computer> {
public:
    /// Buys the product of a pressed store button.
    void ComponentPurchaseInterface(PurchaseButtonInfo* info);
    /// Opens the mining manager window (rebuilds its list).
    void OpenMinngManager();
    /// The operating-system installation sequence; reopens the mining manager at its end.
    void OsInstalingWindow();
    /// Hides the bill badges of the computer's screens.
    void TurnOffBillNotifications();
    /// Opens the computer (the HUD's use-computer button).
    void OpenComputer();
};
