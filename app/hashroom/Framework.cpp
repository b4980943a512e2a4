#include "app/hashroom/Framework.h"

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "framework/ads/PB_IntervalAd.h"
#include "framework/manager/GameManager.h"
#include "framework/core/PBSettings.h"
#include "framework/save/PB_SaveSystem.h"
#include "framework/save/SaveData.h"
#include "framework/sync/PB_Initializer.h"
#include "mediation/AHSettings.h"
#include "mediation/AdHarbor.h"

namespace hashroom {

void startFramework() {
    // The save record is loaded once per process, before any scene needs it. Loading also clears
    // the temp files of saves a kill interrupted.
    if (!SaveData::Instance) {
        SaveData::CreateInstance();
        PB_SaveSystem::LoadProgress();
    }
}

void wireGameState() {
    // Interval ads wait in real time, so only the game state keeps them out of pauses and level
    // ends. Asking must not create the game manager (and its fader) before the framework does.
    PB_IntervalAd::CurrentGameState = [] {
        return GameManager::HasInstance() ? GameManager::Instance().CurrentGameState : GameState::None;
    };
}

void startServices(const std::string& serverUrl) {
    wireGameState();
    if (!serverUrl.empty()) {
        // One product server for the framework and the mediation layer; it answers the EEA
        // status request too.
        PBSettings::SetServerBaseURL(serverUrl);
        AHSettings& ah = AHSettings::Instance();
        ah.ServerBaseURL = PBSettings::GetServerBaseURL();
        ah.EEAStatusURL = ah.ServerBaseURL.substr(0, ah.ServerBaseURL.size() - 1);
    }
    // The sync hands over to the mediation controller; make sure there is one to hand over to.
    if (AdHarbor::Instance() == nullptr) engine::GameObject::create("AdHarbor")->addComponent<AdHarbor>();
    engine::GameObject::create("PB_Initializer")->addComponent<PB_Initializer>();
    // Made before the first scene loads: it must outlive that load to start at all.
    PB_IntervalAd::Create()->dontDestroyOnLoad();
}

void startAtSplash() { engine::SceneManager::get().loadScene("SplashScreen"); }

} // namespace hashroom
