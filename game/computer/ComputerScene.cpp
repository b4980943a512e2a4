/*
 * Builds the desk computer's whole object tree in code and fills in the handles that Computer and
 * its managers work through. Build adds the components, camera and desktop, then passes the store,
 * exchange, and bill and loan windows to helpers, with figures and sprite names coming from
 * GameContent. The managers go on the computer's own object, where Computer and the button
 * callbacks look them up. Siblings made later stand over earlier ones, so the order of creation is
 * also the stacking order. Windows start hidden and are opened by Computer's methods.
 */
#include "game/computer/ComputerScene.h"

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ObjectPool.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"
#include "game/computer/Computer.h"
#include "game/computer/CryptoExchangeManager.h"
#include "game/computer/ElectricityManager.h"
#include "game/computer/GameContent.h"
#include "game/computer/GraphGenerator.h"
#include "game/computer/LoanManager.h"
#include "game/computer/MinnerBtn.h"
#include "game/computer/MinnerManager.h"
#include "game/computer/PurchaseBtnCategory.h"
#include "game/computer/PurchaseButtonInfo.h"
#include "game/gameplay/ButtonCaptions.h"
#include "game/gameplay/GameplayManager.h"
#include "game/records/ComponentType.h"

#include <functional>
#include <utility>
#include <string>

using engine::GameObject;
using engine::Handle;

namespace {

// A plain child panel; passing false for shown creates it hidden, as the windows and result panels
// need.
Handle<GameObject> make(const std::string& name, Handle<GameObject> parent, bool shown = true) {
    return engine::Widgets::panel(name, parent, shown);
}

Handle<engine::Text> makeText(const std::string& name, Handle<GameObject> parent, std::string text = {}) {
    return engine::Widgets::text(name, parent, std::move(text));
}

// A bill reminder on the computer, with its words.
Handle<GameObject> billReminder(const std::string& name, Handle<GameObject> parent) {
    // Made hidden, because Computer turns the reminder on only while a bill is due. If the shared
    // captions have no "BillNotify" entry the panel is still returned, just without words.
    Handle<GameObject> o = make(name, parent, false);
    const auto& values = ButtonCaptions::SharedValues();
    if (auto found = values.find("BillNotify"); found != values.end()) makeText("BillReminderTxt", o, found->second);
    return o;
}

// A button that calls `press` on the scene's computer.
Handle<engine::Button> makeButton(const std::string& name, Handle<GameObject> parent, std::function<void(Computer&)> press) {
    // With no action given the button is left bare, for callers that hand it on to another
    // component.
    if (!press) return engine::Widgets::button(name, parent);
    // The computer is looked up at each press instead of being captured, so a press does nothing
    // once there is none.
    return engine::Widgets::button(name, parent, [press] {
        if (Computer* computer = Computer::Instance()) press(*computer);
    });
}

// A close box: hides its window.
void addClose(Handle<GameObject> window) { engine::Widgets::closeButton("CloseWindow", window); }

Handle<engine::InputField> makeField(const std::string& name, Handle<GameObject> parent) {
    // The field and its label are separate objects: the label is a child holding the Text
    // component that the field is given to write into.
    Handle<GameObject> go = make(name, parent);
    auto& field = go->addComponent<engine::InputField>();
    Handle<GameObject> label = make("Text", go);
    field.setTextComponent(Handle<engine::Text>(&label->addComponent<engine::Text>()));
    // The field draws what is typed itself; its label only carries the text for readers.
    label->setActive(false);
    return Handle<engine::InputField>(&field);
}

// Returns the handle of the component, not of the object; callers go back through gameObject()
// when they need the object as a parent.
Handle<engine::RectTransform> makeRect(const std::string& name, Handle<GameObject> parent, engine::Vec2 size) {
    auto& rect = make(name, parent)->addComponent<engine::RectTransform>();
    rect.setSizeDelta(size);
    return Handle<engine::RectTransform>(&rect);
}

// The row's value columns, in the order they stand; the two buttons a row shows come after.
const std::pair<const char*, Handle<engine::Text> MinnerBtn::*> kMinerColumns[] = {
    {"Id", &MinnerBtn::Id},   {"Mb", &MinnerBtn::Mb},   {"CPU", &MinnerBtn::CPU},
    {"RAM", &MinnerBtn::RAM}, {"GPU", &MinnerBtn::GPU}, {"SSD", &MinnerBtn::SSD},
    {"GeneretedCoins", &MinnerBtn::GeneretedCoins}};
// A row is built with four buttons but shows two at a time, so the heading row needs two blanks,
// not four.
constexpr int kMinerRowButtons = 2;

// Over the rows, what each column is: a heading a column, blank over the buttons.
Handle<GameObject> minerHeadings(Handle<GameObject> parent) {
    // Hidden at first; the handle goes to the mining manager, which shares the panel with these
    // headings.
    Handle<GameObject> row = make("MinerHeadings", parent, false);
    const auto& words = ButtonCaptions::SharedHeadings();
    // Headings and rows walk the same table, so a column added there appears in both in the same
    // place. The 7 columns and 2 blanks make 9 headings.
    for (const auto& [column, field] : kMinerColumns) {
        auto found = words.find(column);
        // A column without a shared heading still gets an empty text, which keeps the later
        // headings in their places.
        makeText(std::string(column) + "Heading", row, found != words.end() ? found->second : std::string());
    }
    // The text is a single space, not an empty string.
    for (int i = 0; i < kMinerRowButtons; ++i) makeText("ButtonHeading", row, " ");
    return row;
}

// Builds one row for the mining manager's pool, which calls this function whenever it needs a new
// one.
Handle<GameObject> minerRow(Handle<GameObject> parent) {
    Handle<GameObject> row = make("MinnerBtn", parent);
    auto& btn = row->addComponent<MinnerBtn>();
    // Each table entry holds a pointer to a MinnerBtn member, so this line both creates the
    // column's text and stores its handle in the matching field.
    for (const auto& [column, field] : kMinerColumns) btn.*field = makeText(column, row);
    // The four row buttons get no action here; the row component only receives their handles.
    btn.osInstall = makeButton("InstallOS", row, nullptr);
    btn.startMining = makeButton("StartMining", row, nullptr);
    btn.stopMining = makeButton("StopMinig", row, nullptr);
    btn.walletAdd = makeButton("AddCoinsToWallet", row, nullptr);
    // Captions are applied last, once all the buttons they may belong to exist under the row.
    ButtonCaptions::Apply(*row, ButtonCaptions::Shared());
    return row;
}

// The factory given to GraphGenerator as spwanCricle; each dot carries a rectangle, an image and a
// child text named "Value".
Handle<GameObject> graphDot(Handle<GameObject> parent) {
    Handle<GameObject> dot = make("GraphDot", parent);
    dot->addComponent<engine::RectTransform>();
    dot->addComponent<engine::Image>();
    makeText("Value", dot);
    return dot;
}

// Builds the tabs first, then one list per category, then a button per product in the list of its
// type.
void buildStore(const GameContent& c, Computer& pc, Handle<GameObject> browser) {
    Handle<GameObject> store = make("OnlineStore", browser, false);
    pc.OnlineStore = store;
    pc.WebBillNotificaiton.push_back(billReminder("WebBillNotificaiton", store));
    Handle<GameObject> tabs = make("Tabs", store);
    for (std::size_t t = 0; t < kComponentTypeNames.size(); ++t) {
        Handle<GameObject> tab = make(kComponentTypeNames[t], tabs);
        // Image handles are added in type order because Computer uses the ComponentType value as
        // the index into menuBtns.
        pc.menuBtns.emplace_back(&tab->addComponent<engine::Image>());
        auto& button = tab->addComponent<engine::Button>();
        makeText("Label", tab, std::string(kComponentTypeNames[t]));
        auto& category = tab->addComponent<PurchaseBtnCategory>();
        category.type = static_cast<ComponentType>(t);
        // The callback keeps a handle and tests it at the press, so it does not rely on a raw
        // reference to the component.
        Handle<PurchaseBtnCategory> cat(&category);
        button.onClick.subscribe([cat] {
            if (Computer* computer = Computer::Instance(); computer && cat) computer->OpenCategory(cat.get());
        });
    }
    pc.menuBtnsSelected = c.menuBtnsSelected;
    pc.menuBtnsUnSelected = c.menuBtnsUnSelected;
    // Same order as the switch in Computer::CategoryContent, so that index 2 is gpuContent in
    // both. Changing one without the other would file products under the wrong tab.
    Handle<GameObject>* lists[] = {&pc.rackContent, &pc.cpuContent, &pc.gpuContent, &pc.mbContent,
                                   &pc.psuContent,  &pc.ramContent, &pc.ssdContent};
    const char* listNames[] = {"rackContent", "cpuContent", "gpuContent", "mbContent", "psuContent", "ramContent", "ssdContent"};
    // The lists must exist before the product loop, which finds them through CategoryContent. All
    // start hidden, and Computer::Int shows the racks.
    for (std::size_t t = 0; t < 7; ++t) *lists[t] = make(listNames[t], store, false);
    for (std::size_t i = 0; i < c.products.size(); ++i) {
        const ProductInfo& p = c.products[i];
        Handle<GameObject> list = pc.CategoryContent(p.type);
        // A product whose type is outside 0 to 6 has no list and gets no button.
        if (!list) continue;
        Handle<GameObject> btnObj = make(p.componentName, list);
        btnObj->addComponent<engine::Button>();
        engine::Widgets::image("Image", btnObj);
        make("Name", btnObj)->addComponent<engine::Text>();
        make("Price", btnObj)->addComponent<engine::Text>();
        auto& info = btnObj->addComponent<PurchaseButtonInfo>();
        info.type = static_cast<ComponentType>(p.type);
        // The id is the index in c.products, not a count of buttons made. With types 0, 9 and 2
        // the middle product is skipped and the others keep ids 0 and 2.
        info.StoreId = static_cast<int32_t>(i);
        info.componentName = p.componentName;
        info.level = p.level;
        info.price = p.price;
    }
    addClose(store);
}

// Builds the exchange window and adds its two components to the computer's object, where
// OpenExchange searches for them with getComponent.
void buildExchange(const GameContent& c, Computer& pc, Handle<GameObject> desktop) {
    Handle<GameObject> window = make("Exchange", desktop, false);
    pc.Exchange = window;
    auto& exchange = pc.gameObject().addComponent<CryptoExchangeManager>();
    exchange.flacuateValues = c.flacuateValues;
    exchange.coinRate = ButtonCaptions::CaptionedValue("coinRate", window);
    exchange.arrow = makeRect("arrow", window, {20, 20});
    exchange.totalWalletCoins = ButtonCaptions::CaptionedValue("totalWalletCoins", window);
    Handle<GameObject> sell = make("SellPanel", window);
    pc.SellPanel = sell;
    // Each field after the words saying what it holds.
    auto caption = [&](const std::string& field) {
        // A field with no entry in the shared captions simply goes without words.
        const auto& values = ButtonCaptions::SharedValues();
        if (auto found = values.find(field); found != values.end()) makeText(field + "Caption", sell, found->second);
    };
    caption("inputValue");
    exchange.inputValue = makeField("inputValue", sell);
    // A sign would let a "sale" of negative coins buy coins and drive dollars below zero.
    exchange.inputValue->setContentType(engine::InputField::ContentType::UnsignedDecimalNumber);
    caption("DollarValue");
    exchange.DollarValue = makeField("DollarValue", sell);
    // This field only displays an amount, so typing into it is turned off.
    exchange.DollarValue->setInteractable(false);
    exchange.sellBtn = makeButton("ExchangeCurrancy", sell, nullptr);
    // The sell panel is the only one of these left visible, matching the state OpenExchange
    // restores each time.
    pc.BuyPanel = make("BuyPanel", window, false);
    pc.SuccessTrans = make("SuccessTrans", window, false);
    pc.FailTrans = make("FailTrans", window, false);
    pc.AddMoreCoin = make("AddMoreCoin", window, false);

    auto& graph = pc.gameObject().addComponent<GraphGenerator>();
    graph.circleSprite = c.circleSprite;
    graph.spwanCricle = graphDot;
    // The two axis containers below reuse this width and height, so their labels span the same
    // extent as the plot.
    graph.graphContainer = makeRect("graphContainer", window, {c.graphWidth, c.graphHeight});
    engine::Widgets::image("GraphBackground", graph.graphContainer->gameObject().handle());
    graph.VerticalContainer = makeRect("VerticalContainer", window, {60, c.graphHeight});
    for (const char* name : {"TopValue", "MiddleValue", "BottomValue"}) {
        Handle<engine::RectTransform> label = makeRect(name, graph.VerticalContainer->gameObject().handle(), {60, 20});
        label->gameObject().addComponent<engine::Text>();
        // VerticalSide ends up in the order of the names above, with TopValue at index 0.
        graph.VerticalSide.push_back(label);
    }
    graph.HorizontalContainer = makeRect("HorizontalContainer", window, {c.graphWidth, 20});
    for (int i = 0; i < 5; ++i) {
        Handle<engine::RectTransform> label = makeRect("DateLabel", graph.HorizontalContainer->gameObject().handle(), {80, 20});
        // Spread along the axis, first date at the left end.
        const float at = static_cast<float>(i) / 4.0f;
        // The five labels get fractions 0, 0.25, 0.5, 0.75 and 1 of the container's width.
        label->setAnchors({at, 0.5f}, {at, 0.5f});
        // The pivot uses the same fraction, which keeps the outer labels inside the container: the
        // first extends 80 units to the right from the left edge, the last 80 units to the left
        // from the right edge.
        label->setPivot({at, 0.5f});
        label->gameObject().addComponent<engine::Text>();
        graph.HorizontalSide.push_back(label);
    }
    addClose(window);
}

// Builds the bill and loan windows with the managers behind them; both windows are children of the
// desktop, and Computer shows one while hiding the other.
void buildBillAndLoan(const GameContent& c, Computer& pc, Handle<GameObject> desktop) {
    auto& power = pc.gameObject().addComponent<ElectricityManager>();
    power.unitPrice = c.unitPrice;
    Handle<GameObject> bill = make("BillWin", desktop, false);
    pc.BillWin = bill;
    Handle<GameObject> info = make("billInfoTab", bill);
    pc.billInfoTab = info;
    pc.unitPrice = ButtonCaptions::CaptionedValue("unitPrice", info);
    pc.consumedElectricity = ButtonCaptions::CaptionedValue("consumedElectricity", info);
    pc.payAbleBill = ButtonCaptions::CaptionedValue("payAbleBill", info);
    makeButton("PayBills", info, [](Computer& computer) {
        if (auto* e = computer.gameObject().getComponent<ElectricityManager>()) e->PayBills();
    });
    // A hidden notice inside the bill tab, with its own close box. The electricity manager gets
    // the handle, since Computer has no field for it.
    Handle<GameObject> poor = make("notEnoughMoney", info, false);
    ButtonCaptions::Message(poor);
    addClose(poor);
    power.notEnoughMoney = poor;
    pc.noBillPanel = make("noBillPanel", bill, false);
    ButtonCaptions::Message(pc.noBillPanel);
    // This button belongs to the window, not to the bill tab, so a loan can be reached even when
    // no bill is due.
    makeButton("CheckLoan", bill, [](Computer& computer) { computer.CheckLoan(); });
    addClose(bill);

    auto& loan = pc.gameObject().addComponent<LoanManager>();
    loan.LoanAmount = c.LoanAmount;
    Handle<GameObject> loanWin = make("LoanWin", desktop, false);
    pc.LoanWin = loanWin;
    // Offer, failure and success all start hidden; CheckLoan decides which one to show according
    // to whether a video is available.
    Handle<GameObject> offer = make("LoanOfferWin", loanWin, false);
    pc.LoanOfferWin = offer;
    pc.loanValue = ButtonCaptions::CaptionedValue("loanValue", offer);
    makeButton("ShowRewardVideo", offer, [](Computer& computer) {
        if (auto* l = computer.gameObject().getComponent<LoanManager>()) l->ShowRewardVideo();
    });
    pc.LoanFail = make("LoanFail", loanWin, false);
    pc.LoanSuccess = make("LoanSuccess", loanWin, false);
    ButtonCaptions::Message(pc.LoanFail);
    ButtonCaptions::Message(pc.LoanSuccess);
    // Computer and the loan manager hold handles to the same two panels, so a change made by
    // either is seen by both.
    loan.FailPanel = pc.LoanFail;
    loan.RewardSuccessPanel = pc.LoanSuccess;
    loan.ComeLaterPanel = make("ComeLaterPanel", loanWin, false);
    addClose(loanWin);
}

} // namespace

// The computer object must exist, as components are added to it at once. All handles have to be in
// place before Computer::start runs Int, which reads the camera stored in the GameplayManager here
// and switches the lists and windows built below.
void ComputerScene::Build(const GameContent& c, Handle<GameObject> computerObj, GameplayManager& gm, Handle<GameObject> arrow) {
    auto& pc = computerObj->addComponent<Computer>();
    pc.computerCamSpeed = c.computerCamSpeed;
    pc.arrow = arrow;
    auto& miner = computerObj->addComponent<MinnerManager>();
    miner.netwrokHashRate = c.netwrokHashRate;
    miner.blockTime = c.blockTime;

    // The view point stays where it is as the target of the flight, while the camera made next is
    // moved to the player's eyes first; that is why they are two objects although they share one
    // offset.
    Handle<GameObject> view = make("computerViewPoint", computerObj);
    view->transform().setLocalPosition(c.computerViewOffset);
    pc.computerViewPoint = view;
    // Created inactive, because UseComputer takes an active computer camera to mean the computer
    // is already in use.
    Handle<GameObject> cam = make("ComputerCam", computerObj, false);
    cam->transform().setLocalPosition(c.computerViewOffset);
    cam->addComponent<engine::Camera>();
    gm.ComputerCam = cam;

    Handle<GameObject> screen = make("ComputerScreen", computerObj);
    Handle<GameObject> desktop = make("Desktop", screen, false);
    pc.Desktop = desktop;
    // The wallpaper first, so everything on the desktop stands over it.
    bool onPicture = false;
    if (!c.desktopWallpaper.empty()) {
        // A picture that cannot be loaded costs only a warning; an empty path skips the wallpaper
        // silently.
        if (std::shared_ptr<engine::Texture> picture = engine::Resources::loadTexture(c.desktopWallpaper)) {
            engine::Widgets::backdrop("Wallpaper", desktop, std::move(picture));
            onPicture = true;
        } else {
            engine::Log::warning("Computer: no wallpaper picture at \"" + c.desktopWallpaper +
                                 "\"; the desktop shows its plain colour");
        }
    }
    pc.Date = makeText("Date", desktop);
    pc.Time = makeText("Time", desktop);
    // The light colours apply only when a picture was really loaded, so on the plain background
    // the texts keep their default colour.
    if (onPicture) {
        // The clock reads light on the dark picture.
        pc.Date->setColor({0.94f, 0.97f, 1.0f});
        pc.Time->setColor({0.94f, 0.97f, 1.0f});
    }
    pc.courser = make("courser", desktop);
    pc.DesktopBillNotificaiton = billReminder("DesktopBillNotificaiton", desktop);
    makeButton("OpenWebBrowser", desktop, [](Computer& computer) { computer.OpenWebBrowser(); });
    makeButton("OpenMinngManager", desktop, [](Computer& computer) { computer.OpenMinngManager(); });
    makeButton("OpenExchange", desktop, [](Computer& computer) { computer.OpenExchange(); });
    makeButton("OpenBill", desktop, [](Computer& computer) { computer.OpenBill(); });
    makeButton("LeaveComputer", desktop, [](Computer& computer) { computer.LeaveComputer(); });
    pc.PurchaseBtn = make("PurchaseBtn", desktop, false);

    Handle<GameObject> browser = make("WebBrowser", desktop, false);
    pc.WebBrowser = browser;
    Handle<GameObject> home = make("WebBrowserHome", browser);
    pc.WebBrowserHome = home;
    // The home page's masthead, over its links.
    if (Handle<engine::Text> masthead = ButtonCaptions::Message(home)) {
        masthead->setFontSize(32);
        masthead->setCentred(true);
    }
    makeButton("OpenOnlineStore", home, [](Computer& computer) { computer.OpenOnlineStore(); });
    // The first of two badges in this list, as buildStore adds the store's own; Computer always
    // switches them together.
    pc.WebBillNotificaiton.push_back(billReminder("WebBillNotificaiton", home));
    makeButton("OpenBill", home, [](Computer& computer) { computer.OpenBill(); });
    // The store is made after the home page and so stands over it, since OpenOnlineStore leaves
    // the home page shown underneath.
    buildStore(c, pc, browser);
    addClose(browser);

    Handle<GameObject> minerPanel = make("MinnerManagerPanel", desktop, false);
    pc.MinnerManagerPanel = minerPanel;
    // The manager, not Computer, gets the headings, the row parent, the note and the pool;
    // Computer only knows the panel around them.
    miner.headings = minerHeadings(minerPanel);
    miner.btnPartent = make("btnPartent", minerPanel);
    miner.emptyNote = make("NoRigsNote", minerPanel, false);
    ButtonCaptions::Message(miner.emptyNote);
    // The pool takes minerRow as its factory, so rows can be reused when the list is rebuilt.
    miner.solBtnPrfab = engine::Widgets::pool("solBtnPrfab", minerPanel, minerRow);
    addClose(minerPanel);

    // Made after the mining panel, so it covers the list that OsInstalingWindow opens at its end
    // until the player presses the done button.
    Handle<GameObject> installer = make("osInstallPanel", desktop, false);
    pc.osInstallPanel = installer;
    pc.osInsturctionTxt = makeText("osInsturctionTxt", installer);
    pc.windowFillImg = engine::Widgets::fillBar("windowFillImg", installer);
    Handle<engine::Button> done = engine::Widgets::closeButton("osDoneBtn", installer);
    // The button closes the installer, so it stays hidden until OsInstalingWindow has gone through
    // its steps.
    done->gameObject().setActive(false);
    pc.osDoneBtn = done->gameObject().handle();

    pc.Bank = make("Bank", desktop, false);
    // These windows come after the browser, so a bill opened from the home page stands over it.
    buildExchange(c, pc, desktop);
    buildBillAndLoan(c, pc, desktop);
}
