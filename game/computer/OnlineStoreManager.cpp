/*
 * Sells products into boxes on storage spots and builds the same products again from saved
 * records. The shared state is storeAvaiableSpace: GetSpwanPos takes a spot out, a failed delivery
 * puts it back, and addSpwanPointBackToStoreSpace returns one later. start has to fill that list
 * before anything is bought or restored into a box, otherwise storage counts as full. Boxed
 * products go through deliver, then receive their record id with Int and their spot with
 * SetBoxSpwanPoint.
 */
#include "game/computer/OnlineStoreManager.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "framework/save/PB_SaveSystem.h"
#include "framework/save/SaveData.h"
#include "game/computer/PurchaseButtonInfo.h"
#include "game/gameplay/UIManager.h"
#include "game/world/ComponentController.h"

#include <memory>
#include <string>

void OnlineStoreManager::start() { storeAvaiableSpace = storeSpaces; }

engine::Handle<engine::GameObject> OnlineStoreManager::GetSpwanPos() {
    if (storeAvaiableSpace.empty()) {
        if (UIManager* ui = UIManager::Instance()) ui->NotificationMsg("Can't purchase because your storage is already full");
        return {};
    }
    int index = engine::Random::range(0, static_cast<int>(storeAvaiableSpace.size()));
    engine::Handle<engine::GameObject> spot = storeAvaiableSpace[static_cast<std::size_t>(index)];
    // Taking the spot out of the list is what reserves it, so a caller that ends up placing
    // nothing has to push it back.
    storeAvaiableSpace.erase(storeAvaiableSpace.begin() + index);
    return spot;
}

ComponentController* OnlineStoreManager::deliver(int32_t storeId, engine::GameObject& spot, bool show) {
    // The sign is tested before the cast, because -1 as a size_t would be a huge number; a slot
    // inside the range that holds no template is refused too.
    if (storeId < 0 || static_cast<std::size_t>(storeId) >= components.size() || !components[static_cast<std::size_t>(storeId)]) {
        engine::Log::error("store: no product template for store id " + std::to_string(storeId));
        return nullptr;
    }
    engine::Handle<engine::GameObject> box = components[static_cast<std::size_t>(storeId)]({});
    if (!box) return nullptr;
    box->transform().setPosition(spot.transform().position());
    box->transform().setRotation(spot.transform().rotation());
    // Activation comes after position and rotation, so a hidden box becomes active already
    // standing on its spot.
    if (show) box->setActive(true);
    ComponentController* controller = box->getComponentInChildren<ComponentController>(true);
    if (!controller) {
        engine::Log::error("store: product template " + std::to_string(storeId) + " has no component");
        engine::GameObject::destroy(box);
    }
    return controller;
}

void OnlineStoreManager::PurchaseComponent(PurchaseButtonInfo* info) {
    if (!info) return;
    SaveData& save = *SaveData::Instance;
    // The comparison is strict: a price of 300 needs more than 300 dollars, so a purchase cannot
    // bring the balance to exactly zero.
    if (!(save.Dollars > static_cast<float>(info->price))) return;
    // Tested before a spot is taken, so an unknown id leaves the free list alone and does not
    // raise the full-storage notice.
    if (info->StoreId < 0 || static_cast<std::size_t>(info->StoreId) >= components.size()) {
        engine::Log::error("store: no product template for store id " + std::to_string(info->StoreId));
        return;
    }
    engine::Handle<engine::GameObject> spot = GetSpwanPos();
    if (!spot) return;
    ComponentController* controller = deliver(info->StoreId, *spot, true);
    if (!controller) {
        // Nothing was delivered: the spot stays free and no money is taken.
        storeAvaiableSpace.push_back(spot);
        return;
    }
    save.Dollars -= static_cast<float>(info->price);
    // The record takes the counter's current value and the counter moves on: with LastStockId at
    // 7, this part gets 7 and the next one 8.
    const int32_t stockId = save.LastStockId;
    ++save.LastStockId;
    save.Components.push_back(
        std::make_shared<PcComponent>(stockId, info->StoreId, info->level, info->price, info->type, info->componentName));
    // Dollars, counter and record have all changed by now, so a single save holds the whole
    // purchase.
    const bool saved = PB_SaveSystem::TrySaveProgress();
    controller->Int(stockId);
    controller->SetBoxSpwanPoint(spot);
    if (UIManager* ui = UIManager::Instance()) {
        ui->UpdateCashOnGameplay();
        // A failed save has put its own notice up; the purchase must not cover it.
        if (saved) ui->NotificationMsg("Component has been purchased and avaiable in storage now.");
    }
}

ComponentController* OnlineStoreManager::SpwanPurchasedComponent(PcComponent* info, int32_t saveId) {
    if (!info) return nullptr;
    // A box opened at once on load would only be built to be thrown away: with thousands of
    // parts that is most of a rebuild and of the frame after it.
    const auto id = static_cast<std::size_t>(info->StoreId);
    // The id is range-tested before it indexes the list. When no opened template exists for it,
    // the part falls through to the boxed path below and needs a free spot.
    if (info->Status != ComponentStatus::InBox && info->StoreId >= 0 && id < openedComponents.size() && openedComponents[id]) {
        engine::Handle<engine::GameObject> part = openedComponents[id]({});
        ComponentController* controller = part ? part->getComponent<ComponentController>() : nullptr;
        if (!controller) {
            engine::Log::error("store: product template " + std::to_string(info->StoreId) + " has no component");
            if (part) engine::GameObject::destroy(part);
            return nullptr;
        }
        // No spot was taken on this path, so full storage does not stop an opened part from being
        // restored, and there is no spot to hand to the controller.
        controller->Int(saveId);
        return controller;
    }
    engine::Handle<engine::GameObject> spot = GetSpwanPos();
    if (!spot) return nullptr;
    // A box that is opened at once on load never needs to enter the physics world: every
    // collider taken out again costs a pass over all bodies.
    ComponentController* controller = deliver(info->StoreId, *spot, info->Status == ComponentStatus::InBox);
    if (!controller) {
        storeAvaiableSpace.push_back(spot);
        return nullptr;
    }
    controller->Int(saveId);
    controller->SetBoxSpwanPoint(spot);
    return controller;
}

// Return a point once only: the list is not checked for duplicates, and a spot listed twice could
// be given to two boxes.
void OnlineStoreManager::addSpwanPointBackToStoreSpace(engine::Handle<engine::GameObject> point) {
    if (point) storeAvaiableSpace.push_back(point);
}
