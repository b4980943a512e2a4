#pragma once
// The desk computer: the camera flight to its screen and back, the desktop with its clock and
// date, the browser and the store pages, the mining manager, the operating-system installer,
// the exchange with its graph, and the bill and loan windows. The exchange, graph, electricity
// and loan managers sit on the computer's own object.

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/routines/Routine.h"
#include "engine/routines/RoutineHandle.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "framework/core/Singleton.h"

#include <string>
#include <vector>

class PurchaseBtnCategory;
class PurchaseButtonInfo;

class Computer : public Singleton<Computer> {
public:
    engine::Handle<engine::GameObject> PurchaseBtn;
    engine::Handle<engine::GameObject> computerViewPoint;
    float computerCamSpeed = 1; ///< seconds of each camera flight
    engine::Handle<engine::GameObject> arrow;
    engine::Handle<engine::Text> Date, Time;
    engine::Handle<engine::GameObject> courser;
    engine::Handle<engine::GameObject> Desktop;
    engine::Handle<engine::GameObject> WebBrowser, WebBrowserHome;
    engine::Handle<engine::GameObject> OnlineStore;
    engine::Handle<engine::GameObject> MinnerManagerPanel;
    engine::Handle<engine::GameObject> osInstallPanel;
    engine::Handle<engine::Text> osInsturctionTxt;
    engine::Handle<engine::Image> windowFillImg;
    engine::Handle<engine::GameObject> osDoneBtn;
    engine::Handle<engine::GameObject> Bank;
    engine::Handle<engine::GameObject> Exchange;
    engine::Handle<engine::GameObject> SuccessTrans, FailTrans, SellPanel, BuyPanel, AddMoreCoin;
    std::vector<engine::Handle<engine::Image>> menuBtns; ///< by ComponentType value
    std::vector<std::string> menuBtnsSelected, menuBtnsUnSelected;
    engine::Handle<engine::GameObject> rackContent, cpuContent, gpuContent, mbContent, psuContent, ramContent, ssdContent;
    engine::Handle<engine::GameObject> BillWin;
    engine::Handle<engine::GameObject> DesktopBillNotificaiton;
    std::vector<engine::Handle<engine::GameObject>> WebBillNotificaiton;
    engine::Handle<engine::GameObject> billInfoTab;
    engine::Handle<engine::Text> unitPrice, consumedElectricity, payAbleBill;
    engine::Handle<engine::GameObject> noBillPanel;
    engine::Handle<engine::GameObject> LoanWin, LoanOfferWin, LoanFail, LoanSuccess;
    engine::Handle<engine::Text> loanValue;
    engine::Handle<engine::GameObject> playerCam, computerCam;

    /// Initial state: cameras, store categories (racks shown), windows closed, cursor hidden.
    void Int();
    /// The HUD's use-computer button.
    void OpenComputer() { UseComputer(); }
    /// Flies the computer camera from the player's eyes to the screen, then StartComp.
    void UseComputer();
    void StartComp();
    /// Hides the desktop and flies back, then ShutDownActiveDelay.
    void LeaveComputer();
    void ShutDownActiveDelay();
    void SetDate();
    void TurnOffAllWindows();
    void turnOffAllCategories();
    void OpenWebBrowser();
    void OpenOnlineStore();
    /// Shows the category list of the pressed tab.
    void OpenCategory(PurchaseBtnCategory* category);
    /// Buys the product of a pressed store button.
    void ComponentPurchaseInterface(PurchaseButtonInfo* info);
    void deletChilds(engine::Handle<engine::GameObject> content);
    /// Rebuilds the mining manager's list and shows it.
    void OpenMinngManager();
    /// The installer animation on game time; reopens the mining manager at its end.
    engine::Routine OsInstalingWindow();
    /// Starts OsInstalingWindow on the computer, restarting a running one.
    void StartOsInstall();
    void OpenExchange();
    void OpenBill();
    void CheckLoan();
    /// Hides the bill badges of the computer's screens.
    void TurnOffBillNotifications();

    /// The category list of a ComponentType value; empty outside 0..6.
    engine::Handle<engine::GameObject> CategoryContent(int type) const;

protected:
    void start() override;
    void update() override;

private:
    void fadeHud(float alpha);
    void setMenuSprite(std::size_t index, const std::vector<std::string>& sprites);

    engine::RoutineHandle install_;
    int shownMinute_ = -1; // hour * 60 + minute on the desktop clock; -1 before the first frame
};
