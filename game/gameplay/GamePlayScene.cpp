#include "game/gameplay/GamePlayScene.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/ObjectPool.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"
#include "framework/manager/GameManager.h"
#include "framework/save/SaveData.h"
#include "framework/screens/ScreenLook.h"
#include "framework/tutorial/GameTutorial.h"
#include "game/computer/Computer.h"
#include "game/computer/ComputerScene.h"
#include "game/computer/ElectricityManager.h"
#include "game/computer/GameContent.h"
#include "game/computer/MinnerManager.h"
#include "game/computer/OnlineStoreManager.h"
#include "game/computer/PurchaseBtnCategory.h"
#include "game/computer/PurchaseButtonInfo.h"
#include "game/gameplay/ButtonCaptions.h"
#include "game/gameplay/Disabler.h"
#include "game/gameplay/GameplayManager.h"
#include "game/gameplay/LevelObjectives.h"
#include "game/gameplay/UIManager.h"
#include "game/records/ComponentType.h"
#include "game/records/GpuInfo.h"
#include "game/records/Interactable.h"
#include "game/records/PSUInfo.h"
#include "game/records/RamInfo.h"
#include "game/rig/FanRotrator.h"
#include "game/rig/RigController.h"
#include "game/world/ComponentController.h"
#include "game/world/ComponentPlacePoints.h"
#include "game/world/PlayerController.h"
#include "game/world/UsedComponentManager.h"

#include <functional>
#include <string>

using engine::GameObject;
using engine::Handle;
using engine::Vec3;

namespace {

Handle<GameObject> make(const std::string& name, Handle<GameObject> parent = {}, Vec3 localPos = {}) {
    Handle<GameObject> go = GameObject::create(name, parent);
    go->transform().setLocalPosition(localPos);
    return go;
}

// A HUD button the player's hand shows when it applies.
Handle<engine::Button> hiddenButton(const std::string& name, Handle<GameObject> parent, std::function<void()> onClick = {}) {
    Handle<engine::Button> button = engine::Widgets::button(name, parent, std::move(onClick));
    button->gameObject().setActive(false);
    return button;
}

// The rack's sockets sit in a column inside its frame.
void addSockets(const ProductInfo& p, GameObject& rack, ComponentController& controller) {
    float y = 0.08f;
    for (std::size_t t = 1; t < p.sockets.size() && t < kComponentTypeNames.size(); ++t) {
        for (int32_t i = 0; i < p.sockets[t]; ++i) {
            Handle<GameObject> socket = make(std::string(kComponentTypeNames[t]) + "Socket", rack.handle(), {0, y, 0});
            y += 0.06f;
            auto& point = socket->addComponent<ComponentPlacePoints>();
            point.type = static_cast<ComponentType>(t);
            socket->addComponent<engine::Renderer>().setVisible(false);
            controller.attachPoints.emplace_back(&point);
        }
    }
}

// ---- the scene's steps, in the order they are built ----

// The room and its floor; everything placed in the room hangs under it.
Handle<GameObject> buildRoom() {
    Handle<GameObject> room = make("Room");
    const Vec3 floor{16, 1, 16};
    make("Floor", room)->addComponent<engine::BoxCollider>(floor, Vec3{0, -floor.y / 2, 0});
    // The walls and ceiling drawn around the floor are solid too: without them a part thrown
    // or pushed off a pile's edge falls past the floor for ever, awake and lost to the player.
    // They are as thick as the floor, outward from its edges, so no pile pushes a part through.
    const float height = 3, thick = floor.y;
    const Vec3 walls[5][2] = {{{0, height + thick / 2, 0}, {floor.x + 2 * thick, thick, floor.z + 2 * thick}},
                              {{0, height / 2, floor.z / 2 + thick / 2}, {floor.x + 2 * thick, height, thick}},
                              {{0, height / 2, -floor.z / 2 - thick / 2}, {floor.x + 2 * thick, height, thick}},
                              {{floor.x / 2 + thick / 2, height / 2, 0}, {thick, height, floor.z}},
                              {{-floor.x / 2 - thick / 2, height / 2, 0}, {thick, height, floor.z}}};
    Handle<GameObject> bounds = make("RoomWalls", room);
    // The desktop draws the walls from the floor; these boxes are not drawn again.
    bounds->addComponent<engine::Renderer>().setVisible(false);
    for (const auto& w : walls) bounds->addComponent<engine::BoxCollider>(w[1], w[0]);
    return room;
}

// The store's manager, its storage spots and the catalogue's product templates.
void buildStorage(const GameContent& c, Handle<GameObject> room) {
    Handle<GameObject> store = make("OnlineStoreManager");
    auto& shop = store->addComponent<OnlineStoreManager>();
    Handle<GameObject> spots = make("StorageSpots", room);
    for (const Vec3& at : c.storageSpots) shop.storeSpaces.push_back(make("StorageSpot", spots, at));
    for (const ProductInfo& product : c.products) {
        shop.components.push_back([product](Handle<GameObject> parent) { return GamePlayScene::BuildProduct(product, parent); });
        shop.openedComponents.push_back(
            [product](Handle<GameObject> parent) { return GamePlayScene::BuildProduct(product, parent, false); });
    }
}

GameplayManager& buildManager(const GameContent& c) {
    auto& gm = make("GameplayManager")->addComponent<GameplayManager>();
    gm.DayLength = c.DayLength;
    gm.infiniteTime = c.infiniteTime;
    gm.saveFailedMessage = c.saveFailedMessage;
    gm.saveRetriedMessage = c.saveRetriedMessage;
    gm.saveRetrySeconds = c.saveRetrySeconds;
    return gm;
}

// Where racks may stand: tables and floor spots, each with its guide arrow.
void buildRigSlots(const GameContent& c, Handle<GameObject> room, GameplayManager& gm) {
    Handle<GameObject> slots = make("MinnerPositions", room);
    for (const RigSlotInfo& s : c.rigSlots) {
        Handle<GameObject> slot = make(s.table ? "Table" : "RigSpot", slots, s.position);
        slot->transform().setLocalEulerAngles({0, s.yaw, 0});
        slot->setTag("MinnerPos");
        make("Arrow", slot, {0, 1.2f, 0});
        if (s.table) {
            // A table's origin is its top, where the rack stands.
            slot->addComponent<engine::BoxCollider>(Vec3{1.2f, s.position.y, 0.8f}, Vec3{0, -s.position.y / 2, 0});
        } else {
            slot->addComponent<engine::BoxCollider>(Vec3{0.9f, 0.02f, 0.7f}, Vec3{0, 0.01f, 0});
        }
        gm.MinnerPos.push_back(slot);
    }
}

// The desk and the computer on it; the computer's own screens come from ComputerScene.
void buildDesk(const GameContent& c, Handle<GameObject> room, GameplayManager& gm) {
    Handle<GameObject> desk = make("Desk", room, c.computerPosition - Vec3{0, 0.8f, 0});
    desk->addComponent<engine::BoxCollider>(Vec3{1.6f, 0.8f, 0.8f}, Vec3{0, 0.4f, 0});
    Handle<GameObject> computerObj = make("Computer", {}, c.computerPosition);
    computerObj->setTag("Interact");
    computerObj->addComponent<Interactable>().interactType = InteractType::Computer;
    computerObj->addComponent<engine::BoxCollider>(Vec3{0.6f, 0.45f, 0.3f}, Vec3{0, 0.225f, 0});
    Handle<GameObject> computerArrow = make("ComputerArrow", room, c.computerPosition + Vec3{0, 1.0f, 0});
    gm.ComputerArrow = computerArrow;
    ComputerScene::Build(c, computerObj, gm, computerArrow);
}

void buildSaleZone(const GameContent& c, Handle<GameObject> room) {
    Handle<GameObject> zone = make("SaleZone", room, c.saleZonePosition);
    zone->addComponent<engine::BoxCollider>(c.saleZoneSize, Vec3{0, c.saleZoneSize.y / 2, 0}).setIsTrigger(true);
    auto& used = zone->addComponent<UsedComponentManager>();
    used.minPriceDrop = c.minPriceDrop;
    used.maxPriceDrop = c.maxPriceDrop;
}

// The player's body, eye camera and hand.
void buildPlayer(const GameContent& c, GameplayManager& gm) {
    Handle<GameObject> playerObj = make("Player", {}, c.playerStart);
    playerObj->setLayer(GamePlayScene::kPlayerLayer);
    playerObj->addComponent<engine::BoxCollider>(Vec3{0.5f, 1.8f, 0.5f}, Vec3{0, 0.9f, 0});
    Handle<GameObject> cam = make("PlayerCam", playerObj, {0, 1.6f, 0});
    cam->addComponent<engine::Camera>();
    Handle<GameObject> carrier = make("ObjCarrier", cam, {0.3f, -0.35f, 0.8f});
    auto& player = playerObj->addComponent<PlayerController>();
    player.rayCastObj = cam;
    player.rayLength = c.rayLength;
    player.ignoreLayer = (1u << 2) | (1u << GamePlayScene::kPlayerLayer);
    player.pickSpeed = c.pickSpeed;
    player.dropForce = c.dropForce;
    player.objCarrier = carrier;
    gm.player = Handle<PlayerController>(&player);
    gm.PlayerCam = cam;
}

// The HUD's rig-status rows and the rig edit panel.
void buildRigPanels(const GameContent& c, UIManager& ui, Handle<GameObject> hud) {
    Handle<GameObject> info = make("rigInfoContainer", hud);
    info->transform().setLocalScale(Vec3::zero());
    ui.rigInfoContainer = info;
    ui.SpwanText = engine::Widgets::pool("SpwanText", hud, [](Handle<GameObject> parent) {
        Handle<GameObject> row = make("InfoText", parent);
        row->addComponent<engine::Text>();
        return row;
    });
    ui.SpwanImage = engine::Widgets::pool("SpwanImage", hud, [](Handle<GameObject> parent) {
        Handle<GameObject> row = make("InfoImage", parent);
        row->addComponent<engine::Image>();
        return row;
    });
    ui.rigInfoImgs = c.rigInfoImgs;
    Handle<GameObject> editPanel = make("editPanel", hud);
    // The panel's heading, over the rig's parts.
    if (Handle<engine::Text> heading = ButtonCaptions::Message(editPanel)) {
        heading->setFontSize(20);
        heading->setCentred(true);
    }
    ui.editPanelParent = make("editPanelParent", editPanel);
    engine::Widgets::closeButton("CloseEditBtn", editPanel);
    editPanel->setActive(false);
    ui.editPanel = editPanel;
    ui.editButtonPrefab = engine::Widgets::pool("editButtonPrefab", hud, [](Handle<GameObject> parent) {
        Handle<GameObject> row = make("EditRow", parent);
        make("Icon", row)->addComponent<engine::Image>();
        make("Name", row)->addComponent<engine::Text>();
        Handle<GameObject> remove = make("RemoveBtn", row);
        remove->addComponent<engine::Button>();
        engine::Widgets::text("Label", remove);
        ButtonCaptions::Apply(*row, ButtonCaptions::Shared());
        return row;
    });
    ui.cpuIcon = c.cpuIcon;
    ui.gpuIcon = c.gpuIcon;
    ui.ramIcon = c.ramIcon;
    ui.ssdIcon = c.ssdIcon;
    ui.supplyIcon = c.supplyIcon;
    ui.motherboardIcon = c.motherboardIcon;
}

// The touch controls and the HUD: counters, notifications, the hand's context buttons and the
// rig panels. Returns the HUD, which the tutorial hangs under.
Handle<GameObject> buildHud(const GameContent& c, GameplayManager& gm) {
    Handle<GameObject> controls = make("Controls");
    gm.Controls = Handle<engine::CanvasGroup>(&controls->addComponent<engine::CanvasGroup>());
    make("Joystick", controls);
    make("Touchpad", controls);
    Handle<GameObject> hud = make("HUD");
    gm.UI = Handle<engine::CanvasGroup>(&hud->addComponent<engine::CanvasGroup>());
    engine::Resources::instantiate("PelworthStudio/Prefabs/PB_PauseMenu", hud);
    auto& ui = hud->addComponent<UIManager>();
    ui.rayAim = engine::Widgets::image("rayAim", hud);
    Handle<GameObject> notifyPanel = make("notifyPanel", hud);
    notifyPanel->addComponent<Disabler>().disableTime = c.notificationSeconds;
    // A line to read for a few seconds: clicks go through it to the window's buttons under it.
    notifyPanel->addComponent<engine::CanvasGroup>().setBlocksRaycasts(false);
    ui.notifyTxt = engine::Widgets::text("notifyTxt", notifyPanel);
    notifyPanel->setActive(false);
    ui.notifyPanel = notifyPanel;
    ui.cashTxt = ButtonCaptions::CaptionedValue("cashTxt", hud, true);
    ui.coinTxt = ButtonCaptions::CaptionedValue("coinTxt", hud, true);
    ui.BillNotify = engine::Widgets::panel("BillNotify", hud, false);
    engine::Widgets::text("BillNotifyTxt", ui.BillNotify,
                          ButtonCaptions::SharedValues().count("BillNotify") ? ButtonCaptions::SharedValues().at("BillNotify")
                                                                             : "");
    Handle<engine::Button> useComp = hiddenButton("useCompBtn", hud, [] {
        if (Computer* computer = Computer::Instance()) computer->OpenComputer();
    });
    ui.useCompBtn = useComp->gameObject().handle();
    ui.BoxOpenBtn = hiddenButton("BoxOpenBtn", hud);
    ui.PickBtn = hiddenButton("PickBtn", hud);
    ui.DropBtn = hiddenButton("DropBtn", hud);
    ui.PlaceRackBtn = hiddenButton("PlaceRackBtn", hud);
    ui.AttachBtn = hiddenButton("AttachBtn", hud);
    ui.EditBtn = hiddenButton("EditBtn", hud);
    ui.UsedComponentSaleBtn = hiddenButton("UsedComponentSaleBtn", hud);
    buildRigPanels(c, ui, hud);
    return hud;
}

// The game's own first-session pages, then the studio's step-by-step cards. Made last, so the
// cards' targets (HUD controls, the computer's arrow) exist; the cards are held inactive until
// the pages are done so the two never show, or set the time scale, at once.
void buildTutorial(const GameContent& c, GameplayManager& gm, Handle<GameObject> hud) {
    Handle<GameObject> tutorial = make("tutorialPanel", hud);
    Handle<engine::Button> doneBtn;
    for (std::size_t i = 0; i < c.tutorialPages.size(); ++i) {
        Handle<GameObject> page = make("TutorialPage", tutorial);
        engine::Widgets::text("Text", page, c.tutorialPages[i])->setCentred(true);
        const bool last = i + 1 == c.tutorialPages.size();
        Handle<engine::Button> next = engine::Widgets::button(last ? "TutorialDoneBtn" : "TutorialNextBtn", page, [last] {
            GameplayManager* g = GameplayManager::Instance();
            if (!g) return;
            if (last) g->TutorialDone();
            else g->NextTutorial();
        });
        if (last) doneBtn = next;
        page->setActive(false);
        gm.tutorials.push_back(page);
    }
    gm.tutorialPanel = tutorial;
    // The pages stand on a dark card like the level's panels: their lines take its light text.
    ScreenLook::Load().Dress(tutorial);

    if (SaveData::Instance && SaveData::Instance->IsFristTime && doneBtn) {
        Handle<GameObject> steps = GameTutorial::Create(c.tutorialSteps, hud);
        steps->setActive(false);
        doneBtn->onClick.subscribe([steps] {
            if (!steps || steps->activeSelf()) return;
            // The room counts no level objectives and has no level controller: the cards' end
            // is taken by the game manager and goes no further.
            GameManager::Instance().Objectives = -1;
            steps->setActive(true);
        });
    }
}

} // namespace

Handle<GameObject> GamePlayScene::BuildProduct(const ProductInfo& p, Handle<GameObject> parent, bool boxed) {
    const Vec3 boxSize = p.size + Vec3{0.1f, 0.1f, 0.1f};
    Handle<GameObject> box, labelA, labelB;
    if (boxed) {
        box = make("Box", parent);
        // Built hidden: the store shows it once it stands on its spot.
        box->setActive(false);
        box->setTag("Interact");
        box->addComponent<Interactable>().interactType = InteractType::Box;
        box->addComponent<engine::BoxCollider>(boxSize, Vec3{0, boxSize.y / 2, 0});
        box->addComponent<engine::Renderer>();
        labelA = make("NameLabel", box, {0, boxSize.y / 2, boxSize.z / 2});
        labelB = make("NameLabel", box, {0, boxSize.y / 2, -boxSize.z / 2});
    }

    Handle<GameObject> part = make(p.componentName, boxed ? box : parent, boxed ? Vec3{0, 0.05f, 0} : Vec3{});
    // Without a box it is hidden the same way until the room puts it in play.
    if (!boxed) part->setActive(false);
    part->setTag("Interact");
    part->addComponent<Interactable>().interactType = InteractType::Pickable;
    part->addComponent<engine::BoxCollider>(p.size, Vec3{0, p.size.y / 2, 0}).setEnabled(false);
    part->addComponent<engine::Renderer>().setFloat("_OutlineSize", 0);
    auto& controller = part->addComponent<ComponentController>();
    controller.powerConsumption = p.powerConsumption;
    controller.pickPos = {0, -p.size.y / 2, 0};
    if (boxed)
        controller.boxNamePrint = {Handle<engine::Text>(&labelA->addComponent<engine::Text>()),
                                   Handle<engine::Text>(&labelB->addComponent<engine::Text>())};
    controller.unBoxParticales = Handle<engine::ParticleEffect>(
        &make("UnboxParticles", part)->addComponent<engine::ParticleEffect>());

    switch (static_cast<ComponentType>(p.type)) {
    case ComponentType::GPU: part->addComponent<GpuInfo>().hashPower = p.hashPower; break;
    case ComponentType::RAM: part->addComponent<RamInfo>().RamSpeed = p.RamSpeed; break;
    case ComponentType::PSU: part->addComponent<PSUInfo>().MaxWatts = p.MaxWatts; break;
    case ComponentType::Rack: {
        auto& rig = part->addComponent<RigController>();
        auto level = [&](std::size_t i) { return i < p.maxLevels.size() ? p.maxLevels[i] : 0; };
        rig.maxMBLevel = level(0);
        rig.maxRAMLevel = level(1);
        rig.maxCPULevel = level(2);
        rig.maxGpuLevel = level(3);
        rig.maxPsuLevel = level(4);
        rig.maxSddLevel = level(5);
        part->addComponent<engine::AudioSource>().setLoop(true);
        Handle<GameObject> coins = make("CoinParticles", part, {0, p.size.y, 0});
        rig.coinParticals = Handle<engine::ParticleEffect>(&coins->addComponent<engine::ParticleEffect>());
        coins->addComponent<engine::AudioSource>();
        for (float x : {-0.12f, 0.12f}) make("Fan", part, {x, p.size.y * 0.7f, -p.size.z / 2})->addComponent<FanRotrator>();
        Handle<GameObject> holo = make("Hologram", part);
        holo->addComponent<engine::Renderer>().setColor({0.3f, 0.8f, 1, 0.4f});
        holo->setActive(false);
        controller.holoHigligther = holo;
        addSockets(p, *part, controller);
        break;
    }
    default: break;
    }
    return boxed ? box : part;
}

void GamePlayScene::Register(engine::SceneManager& scenes) {
    scenes.registerScene(kName, [](engine::Scene& s) { Build(s); });
}

void GamePlayScene::Build(engine::Scene& scene) {
    std::optional<GameContent> content = GameContent::Load();
    if (!content) {
        engine::Log::error("GamePlay: built without its content; the room is empty");
        content = GameContent{};
    }
    Build(*content);
    ButtonCaptions::Apply(scene, ButtonCaptions::Shared());
}

void GamePlayScene::Build(const GameContent& c) {
    Handle<GameObject> room = buildRoom();
    buildStorage(c, room);
    GameplayManager& gm = buildManager(c);
    buildRigSlots(c, room, gm);
    buildDesk(c, room, gm);
    buildSaleZone(c, room);
    buildPlayer(c, gm);
    Handle<GameObject> hud = buildHud(c, gm);
    buildTutorial(c, gm, hud);
    LevelObjectives::Build();
}
