/*
 * Drives the HUD widgets for the rest of the game and passes button clicks on to the player or to
 * a part. start wires the context buttons once, while the box-open button and the remove buttons
 * in the edit panel are bound at run time to whichever part they concern. The status list and the
 * edit panel are filled with pooled rows, which have to be released before the next fill. Widgets
 * are checked before use, so a scene with only part of the HUD still runs.
 */
#include "game/gameplay/UIManager.h"

#include "engine/core/Log.h"

#include "engine/text/Format.h"
#include "engine/tween/Tween.h"
#include "framework/save/SaveData.h"
#include "game/gameplay/GameplayManager.h"
#include "game/rig/RigController.h"
#include "game/world/ComponentController.h"
#include "game/world/PlayerController.h"
#include <algorithm>

namespace {

// The player is looked up at click time, not here, so buttons can be bound before the player is
// set, and a click without one does nothing.
template <class F> void bindToPlayer(const engine::Handle<engine::Button>& button, F action) {
    if (!button) return;
    button->onClick.subscribe([action] {
        GameplayManager* gm = GameplayManager::Instance();
        if (PlayerController* player = gm ? gm->player.get() : nullptr) (player->*action)();
    });
}

} // namespace

void UIManager::start() {
    bindToPlayer(PickBtn, &PlayerController::Pick);
    bindToPlayer(DropBtn, &PlayerController::Drop);
    bindToPlayer(PlaceRackBtn, &PlayerController::PlaceRig);
    bindToPlayer(AttachBtn, &PlayerController::AttachComponent);
    bindToPlayer(EditBtn, &PlayerController::EditRig);
    bindToPlayer(UsedComponentSaleBtn, &PlayerController::SellPickedComponent);
    // Starts in the missed state, which also hides the use button until something shows it.
    UpdateRayAim(false);
    UpdateCashOnGameplay();
    UpdateCryptoCoinsOnGameplay();
}

void UIManager::NotificationMsg(const std::string& text) {
    if (notifyTxt) notifyTxt->setText(text);
    // Shown while already up: the text changes, the panel's hiding time does not.
    if (notifyPanel) notifyPanel->setActive(true);
    // Runs even when the text and panel are not set, so headless runs still get the message.
    if (notificationEcho) notificationEcho(text);
}

void UIManager::UpdateCashOnGameplay() {
    if (cashTxt && SaveData::Instance) cashTxt->setText(engine::formatGeneral(SaveData::Instance->Dollars));
}

void UIManager::UpdateCryptoCoinsOnGameplay() {
    if (coinTxt && SaveData::Instance) coinTxt->setText(engine::formatGeneral(SaveData::Instance->TotalCryptoCoins));
}

// A hit only recolours the reticle; showing useCompBtn is left to the caller, while a miss hides
// it.
void UIManager::UpdateRayAim(bool hit) {
    if (rayAim) rayAim->setColor(hit ? hitted : missed);
    if (!hit && useCompBtn) useCompBtn->setActive(false);
}

void UIManager::BoxOpenInterface(ComponentController* component, bool on) {
    if (!BoxOpenBtn) return;
    if (on && component) {
        engine::Handle<ComponentController> target(component);
        // The aim offers the box every frame; a second binding to the same part would only
        // grow the list, since a part leaves its box once.
        if (std::find(boxBindings_.begin(), boxBindings_.end(), target) == boxBindings_.end()) {
            boxBindings_.push_back(target);
            // Captures a handle, so a click after the part is destroyed does nothing.
            BoxOpenBtn->onClick.subscribe([target] {
                if (target) target->OpenBox();
            });
        }
        BoxOpenBtn->gameObject().setActive(true);
    } else {
        // The list and the listeners must be cleared together: a target left in boxBindings_ would
        // be found next time and never bound again. A null component with on set also ends up
        // here.
        boxBindings_.clear();
        BoxOpenBtn->onClick.clear();
        BoxOpenBtn->gameObject().setActive(false);
    }
}

void UIManager::ShowInfoText(const std::string& text, engine::Color color) {
    if (!SpwanText) return;
    engine::Handle<engine::GameObject> row = SpwanText->get(rigInfoContainer);
    if (!row) return;
    if (auto* label = row->getComponentInChildren<engine::Text>(true)) {
        label->setText(text);
        label->setColor(color);
    }
}

void UIManager::ShowInfoImage(int index) {
    if (!SpwanImage) return;
    engine::Handle<engine::GameObject> row = SpwanImage->get(rigInfoContainer);
    if (!row) return;
    if (auto* image = row->getComponentInChildren<engine::Image>(true)) {
        // An index outside the list, such as -1, or 7 with seven names, leaves the row's picture
        // name unchanged.
        if (index >= 0 && static_cast<std::size_t>(index) < rigInfoImgs.size())
            image->setSpriteName(rigInfoImgs[static_cast<std::size_t>(index)]);
        // Headless pictures are names only; there is no size to take then.
        if (image->sprite()) image->setNativeSize();
    }
}

void UIManager::EmptyInfoList() {
    if (!rigInfoContainer) return;
    // Rows come from two pools; each parks only its own, so repeat until none is left.
    for (int guard = 0; guard < 4 && rigInfoContainer->childCount() > 0; ++guard) {
        // The limit of four rounds ends the loop even if the container holds a child that neither
        // pool takes back.
        if (SpwanText) SpwanText->releaseChildren(rigInfoContainer);
        if (SpwanImage) SpwanImage->releaseChildren(rigInfoContainer);
    }
}

void UIManager::OpenRigInfo() {
    if (rigInfoContainer) engine::Tween::scale(rigInfoContainer, engine::Vec3::one(), infoPanelAnimSpeed);
}

void UIManager::CloseRigInfo() {
    // Only scales the container to nothing; its rows stay until EmptyInfoList releases them.
    if (rigInfoContainer) engine::Tween::scale(rigInfoContainer, engine::Vec3::zero(), infoPanelAnimSpeed);
}

void UIManager::UpdateRigEditedInfo(RigController* rig) {
    if (!rig) return;
    // Old rows go back first, so the pool can hand them out again below and the panel does not
    // list parts twice.
    EmptyEditedInfo();
    // Opening the editor halts the rig, and nothing here starts it again afterwards.
    rig->StopMining();
    // Works on a copy, so a change to the rig's own list cannot invalidate the loop.
    std::vector<engine::Handle<ComponentController>> parts = rig->attachedComponets;
    for (const auto& part : parts) {
        // The rack gets no row, so it cannot be detached from this panel.
        if (!part || !part->saveInfo || part->saveInfo->Type == ComponentType::Rack || !editButtonPrefab) continue;
        engine::Handle<engine::GameObject> row = editButtonPrefab->get(editPanelParent);
        if (!row) continue;
        const std::string* icon = nullptr;
        switch (part->saveInfo->Type) {
        case ComponentType::CPU: icon = &cpuIcon; break;
        case ComponentType::GPU: icon = &gpuIcon; break;
        case ComponentType::MB: icon = &motherboardIcon; break;
        case ComponentType::PSU: icon = &supplyIcon; break;
        case ComponentType::RAM: icon = &ramIcon; break;
        case ComponentType::SSD: icon = &ssdIcon; break;
        default: break;
        }
        // Children are found by position: 0 is the icon, 1 the name, 2 the remove button.
        // Reordering the row template breaks this.
        if (engine::GameObject* iconObj = row->childPtr(0))
            if (auto* image = iconObj->getComponent<engine::Image>(); image && icon) image->setSpriteName(*icon);
        if (engine::GameObject* nameObj = row->childPtr(1))
            if (auto* label = nameObj->getComponent<engine::Text>()) label->setText(part->saveInfo->ComponentName);
        if (engine::GameObject* removeObj = row->childPtr(2))
            if (auto* remove = removeObj->getComponent<engine::Button>()) {
                // A reused row may still carry the listener of an earlier part; without the clear,
                // one click would detach that part too.
                remove->onClick.clear();
                engine::Handle<ComponentController> target = part;
                remove->onClick.subscribe([target] {
                    if (target) target->DetachFromRig();
                });
            }
        editRows_.push_back(row);
    }
    if (editPanel) editPanel->setActive(true);
}

void UIManager::EmptyEditedInfo() {
    // Rows go back to their pool, last to first, so no stale remove binding survives.
    for (auto it = editRows_.rbegin(); it != editRows_.rend(); ++it)
        if (*it && editButtonPrefab) editButtonPrefab->release(*it);
    // Forgetting the handles keeps a second call from releasing the same rows again.
    editRows_.clear();
}
