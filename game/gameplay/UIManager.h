#pragma once
// The gameplay HUD: notifications, cash and coin counters, the aim reticle, the context buttons
// the player's hand shows and hides, the box-open button, the rig-status list and the rig edit
// panel. Every game message to the player goes through NotificationMsg.

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/ObjectPool.h"
#include "engine/ui/Text.h"
#include "framework/core/Singleton.h"

#include <functional>
#include <string>
#include <vector>

class ComponentController;
class RigController;

class UIManager : public Singleton<UIManager> {
public:
    engine::Handle<engine::Image> rayAim;
    engine::Color hitted{0.2f, 1, 0.2f, 1};
    engine::Color missed{1, 1, 1, 0.6f};
    engine::Handle<engine::Text> notifyTxt;
    engine::Handle<engine::GameObject> notifyPanel;
    engine::Handle<engine::Text> cashTxt;
    engine::Handle<engine::Text> coinTxt;
    engine::Handle<engine::GameObject> BillNotify;
    engine::Handle<engine::GameObject> useCompBtn;
    engine::Handle<engine::Button> BoxOpenBtn, PickBtn, DropBtn, PlaceRackBtn, AttachBtn, EditBtn, UsedComponentSaleBtn;
    engine::Handle<engine::GameObject> rigInfoContainer;
    float infoPanelAnimSpeed = 0.2f;
    engine::Handle<engine::ObjectPool> SpwanText;  ///< pool of text rows of the rig-status list
    engine::Handle<engine::ObjectPool> SpwanImage; ///< pool of image rows
    std::vector<std::string> rigInfoImgs;          ///< picture names, by status index 0..6
    engine::Handle<engine::GameObject> editPanel, editPanelParent;
    engine::Handle<engine::ObjectPool> editButtonPrefab; ///< rows: icon, name text, remove button
    std::string cpuIcon, gpuIcon, ramIcon, ssdIcon, supplyIcon, motherboardIcon;

    /// Where headless runs echo every notification (the app prints "[hud] <text>").
    inline static std::function<void(const std::string&)> notificationEcho;

    void NotificationMsg(const std::string& text);
    void UpdateCashOnGameplay();
    void UpdateCryptoCoinsOnGameplay();
    void UpdateRayAim(bool hit);
    void BoxOpenInterface(ComponentController* component, bool on);
    void ShowInfoText(const std::string& text, engine::Color color);
    void ShowInfoImage(int index);
    void EmptyInfoList();
    void OpenRigInfo();
    void CloseRigInfo();
    void UpdateRigEditedInfo(RigController* rig);
    void EmptyEditedInfo();

protected:
    void start() override;

private:
    std::vector<engine::Handle<engine::GameObject>> editRows_;
    std::vector<engine::Handle<ComponentController>> boxBindings_;
};
