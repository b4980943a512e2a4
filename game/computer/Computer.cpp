/*
 * Runs the desk computer by switching prepared objects on and off and writing texts, with tweens
 * for the camera flights and a routine for the installer. UseComputer flies the computer camera to
 * the screen and StartComp then shows the desktop; LeaveComputer hides it and ShutDownActiveDelay
 * gives the view back to the player camera. Window methods read the shared SaveData and ask the
 * managers on the same object for rates, prices and amounts. Int must run first, because it
 * fetches both cameras from the GameplayManager.
 */
#include "game/computer/Computer.h"

#include "engine/core/Log.h"
#include "engine/routines/Waits.h"
#include "engine/text/Format.h"
#include "engine/tween/Tween.h"
#include "framework/ads/AdsManager.h"
#include "framework/save/SaveData.h"
#include "game/computer/CryptoExchangeManager.h"
#include "game/computer/ElectricityManager.h"
#include "game/computer/GraphGenerator.h"
#include "game/computer/LoanManager.h"
#include "game/computer/MinnerManager.h"
#include "game/computer/OnlineStoreManager.h"
#include "game/computer/PurchaseBtnCategory.h"
#include "game/gameplay/GameCalendar.h"
#include "game/gameplay/GameplayManager.h"

namespace {

// An empty handle is skipped, so a scene may leave out a panel without each caller checking for
// it.
void show(const engine::Handle<engine::GameObject>& o, bool on) {
    if (o) o->setActive(on);
}

// Without a loaded save no bill counts as due, so the badges stay hidden.
bool billDue() { return SaveData::Instance && SaveData::Instance->IsBillDue; }

} // namespace

void Computer::start() { Int(); }

// The order matters: the cameras are fetched before they are switched, and all category lists are
// hidden before the rack list is shown again.
void Computer::Int() {
    if (GameplayManager* gm = GameplayManager::Instance()) {
        playerCam = gm->PlayerCam;
        computerCam = gm->ComputerCam;
    }
    show(computerCam, false);
    show(playerCam, true);
    turnOffAllCategories();
    show(rackContent, true);
    TurnOffAllWindows();
    show(courser, false);
}

void Computer::update() {
    if (!Time) return;
    // The clock shows minutes: format only when one has passed.
    const engine::DateTime now = engine::DateTime::now();
    // Minutes since midnight, so 14:05 gives 845. The range is 0 to 1439, so the starting value of
    // -1 never matches and the first frame with a clock text writes it.
    const int minute = now.hour * 60 + now.minute;
    if (minute == shownMinute_) return;
    shownMinute_ = minute;
    Time->setText(engine::formatShortTime(now));
}

void Computer::fadeHud(float alpha) {
    if (GameplayManager* gm = GameplayManager::Instance()) {
        if (gm->Controls) engine::Tween::fade(gm->Controls, alpha, 0.1f);
        if (gm->UI) engine::Tween::fade(gm->UI, alpha, 0.1f);
    }
}

void Computer::UseComputer() {
    if (!computerCam || !playerCam || !computerViewPoint) {
        engine::Log::error("computer: no camera or view point; staying in first person");
        return;
    }
    // In use or flying: a second press would restart the flight from the hidden player camera.
    if (computerCam->activeSelf()) return;
    // The HUD fades out for the flight and StartComp brings it back.
    fadeHud(0);
    // The computer camera takes the player's position and rotation before the cameras swap, so the
    // picture does not jump when the flight begins.
    computerCam->transform().setPosition(playerCam->transform().position());
    computerCam->transform().setRotation(playerCam->transform().rotation());
    playerCam->setActive(false);
    computerCam->setActive(true);
    show(arrow, false);
    // Only the move carries the completion callback; the rotation below has the same duration, so
    // StartComp runs once, as both end.
    engine::Tween::move(computerCam, computerViewPoint->transform().position(), computerCamSpeed).onComplete([this] {
        StartComp();
    });
    engine::Tween::rotate(computerCam, computerViewPoint->transform().eulerAngles(), computerCamSpeed);
}

void Computer::StartComp() {
    fadeHud(1);
    // The date is refreshed at each arrival, unlike the clock, which update keeps current.
    SetDate();
    show(Desktop, true);
    show(DesktopBillNotificaiton, billDue());
}

void Computer::LeaveComputer() {
    // The desktop is hidden before the camera check, so it closes even when there is no camera to
    // fly back.
    show(Desktop, false);
    if (!computerCam || !playerCam) return;
    // The player camera is inactive but its transform still marks where to return. The computer
    // camera stays active until the flight ends, so UseComputer ignores presses on the way back.
    engine::Tween::move(computerCam, playerCam->transform().position(), computerCamSpeed).onComplete([this] {
        ShutDownActiveDelay();
    });
    engine::Tween::rotate(computerCam, playerCam->transform().eulerAngles(), computerCamSpeed);
}

void Computer::ShutDownActiveDelay() {
    show(computerCam, false);
    show(playerCam, true);
    show(arrow, true);
}

void Computer::SetDate() {
    if (Date) Date->setText(engine::formatShortDate(GameCalendar::Today()));
}

void Computer::TurnOffAllWindows() {
    // The store sits inside the browser but is hidden separately; otherwise it would still be open
    // the next time the browser is shown. The bill and loan windows are not in this list.
    for (auto* window : {&OnlineStore, &WebBrowser, &Bank, &MinnerManagerPanel, &osInstallPanel, &Exchange}) show(*window, false);
}

void Computer::setMenuSprite(std::size_t index, const std::vector<std::string>& sprites) {
    // Buttons and sprite names are separate lists that may differ in length, so the index is
    // checked against both.
    if (index >= menuBtns.size() || !menuBtns[index] || index >= sprites.size()) return;
    menuBtns[index]->setSpriteName(sprites[index]);
    // Only a loaded picture has a native size; headless runs know sprites by name.
    if (menuBtns[index]->sprite()) menuBtns[index]->setNativeSize();
}

// These numbers are ComponentType values, and the tabs and store lists are built in the same
// order. A new type needs a case here and a larger loop limit in turnOffAllCategories.
engine::Handle<engine::GameObject> Computer::CategoryContent(int type) const {
    switch (type) {
    case 0: return rackContent;
    case 1: return cpuContent;
    case 2: return gpuContent;
    case 3: return mbContent;
    case 4: return psuContent;
    case 5: return ramContent;
    case 6: return ssdContent;
    default: return {};
    }
}

void Computer::turnOffAllCategories() {
    for (std::size_t i = 0; i < menuBtns.size(); ++i) setMenuSprite(i, menuBtnsUnSelected);
    for (int t = 0; t < 7; ++t) show(CategoryContent(t), false);
}

void Computer::OpenWebBrowser() {
    // Closing everything first also hides a store left open, so the browser starts on its home
    // page.
    TurnOffAllWindows();
    show(WebBrowser, true);
    show(WebBrowserHome, true);
    const bool due = billDue();
    for (auto& badge : WebBillNotificaiton) show(badge, due);
}

void Computer::OpenOnlineStore() { show(OnlineStore, true); }

void Computer::OpenCategory(PurchaseBtnCategory* category) {
    if (!category) return;
    const int type = static_cast<int>(category->type);
    // Tabs and lists are reset before the new choice is marked. Type 2, for example, leaves only
    // gpuContent shown and gives button 2 its selected sprite; a type without a list leaves every
    // category off.
    turnOffAllCategories();
    engine::Handle<engine::GameObject> content = CategoryContent(type);
    if (!content) return;
    content->setActive(true);
    setMenuSprite(static_cast<std::size_t>(type), menuBtnsSelected);
}

void Computer::ComponentPurchaseInterface(PurchaseButtonInfo* info) {
    if (OnlineStoreManager* store = OnlineStoreManager::Instance()) store->PurchaseComponent(info);
    else engine::Log::error("computer: no store in the scene");
}

void Computer::deletChilds(engine::Handle<engine::GameObject> content) {
    if (!content) return;
    for (std::size_t i = 0; i < content->childCount(); ++i) engine::GameObject::destroy(content->child(i));
}

void Computer::OpenMinngManager() {
    // The list is rebuilt before the panel appears, so old rows are not shown. Without a manager
    // the panel still opens, after an error in the log.
    if (MinnerManager* miner = MinnerManager::Instance()) miner->SetMiningManager();
    else engine::Log::error("computer: no mining manager in the scene");
    show(MinnerManagerPanel, true);
}

engine::Routine Computer::OsInstalingWindow() {
    struct Step {
        float fill;
        const char* caption;
        float wait;
    };
    // Each step gives the bar's target, the caption and the pause after it. Every pause is longer
    // than the 0.2 second fill, so one fill ends before the next begins. With the opening 0.09
    // seconds the waits add up to 2.39 seconds.
    static constexpr Step kSteps[] = {{0.2f, "Copying OS Files", 0.5f},
                                      {0.45f, "Installing Features", 0.4f},
                                      {0.6f, "Installing Updates", 0.6f},
                                      {0.8f, "Finishing...", 0.8f}};
    if (windowFillImg) windowFillImg->setFillAmount(0);
    show(osDoneBtn, false);
    show(osInstallPanel, true);
    if (osInsturctionTxt) osInsturctionTxt->setText("UnPacking Files");
    co_await engine::WaitSeconds{0.09f};
    for (const Step& step : kSteps) {
        if (windowFillImg) engine::Tween::fill(windowFillImg, step.fill, 0.2f);
        if (osInsturctionTxt) osInsturctionTxt->setText(step.caption);
        co_await engine::WaitSeconds{step.wait};
    }
    if (windowFillImg) engine::Tween::fill(windowFillImg, 1, 0.2f);
    show(osDoneBtn, true);
    OpenMinngManager();
}

void Computer::StartOsInstall() {
    // A second installation restarts the animation rather than running two over one bar.
    stopRoutine(install_);
    // The fill tween runs apart from the routine; left alive, it would keep moving the bar after
    // the new run sets it to 0.
    if (windowFillImg) engine::Tween::kill(*windowFillImg);
    install_ = startRoutine(OsInstalingWindow());
}

void Computer::OpenExchange() {
    // A save must be loaded before this call, as it is dereferenced directly.
    SaveData& save = *SaveData::Instance;
    if (auto* exchange = gameObject().getComponent<CryptoExchangeManager>()) exchange->SetCoinRate();
    else engine::Log::error("computer: no exchange manager on the computer");
    if (auto* graph = gameObject().getComponent<GraphGenerator>()) graph->ShowGraph(save.OldCoinRates);
    // Results of an earlier sale are cleared, so the window opens on the sell panel each time.
    show(SuccessTrans, false);
    show(FailTrans, false);
    show(SellPanel, true);
    show(BuyPanel, false);
    show(AddMoreCoin, false);
    show(Exchange, true);
}

void Computer::OpenBill() {
    const SaveData& save = *SaveData::Instance;
    // The window is reused, so both branches set both panels. The figures are written only when a
    // bill is due, since otherwise their tab is hidden.
    if (save.IsBillDue) {
        auto* power = gameObject().getComponent<ElectricityManager>();
        if (unitPrice && power) unitPrice->setText(engine::formatGeneral(power->unitPrice));
        if (consumedElectricity) consumedElectricity->setText(engine::formatGeneral(save.TotalWattsConsumed) + " Units");
        if (payAbleBill) payAbleBill->setText(engine::formatGeneral(save.BillAmount) + " $");
        show(billInfoTab, true);
        show(noBillPanel, false);
    } else {
        show(billInfoTab, false);
        show(noBillPanel, true);
    }
    show(LoanWin, false);
    show(BillWin, true);
}

void Computer::CheckLoan() {
    show(LoanWin, true);
    show(BillWin, false);
    // The loan is offered only while a rewarded video can be shown. Each branch sets all three
    // panels, so an earlier result does not linger.
    if (AdsManager::IsRewardVideoAvailable()) {
        show(LoanOfferWin, true);
        show(LoanFail, false);
        show(LoanSuccess, false);
        if (auto* loan = gameObject().getComponent<LoanManager>(); loan && loanValue)
            loanValue->setText(engine::formatGeneral(loan->LoanAmount));
    } else {
        show(LoanOfferWin, false);
        show(LoanSuccess, false);
        show(LoanFail, true);
    }
}

// Only the badges change, not IsBillDue; while that stays true, StartComp and OpenWebBrowser show
// them again.
void Computer::TurnOffBillNotifications() {
    show(DesktopBillNotificaiton, false);
    for (auto& badge : WebBillNotificaiton) show(badge, false);
}
