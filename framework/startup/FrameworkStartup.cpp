#include "framework/startup/FrameworkStartup.h"

#include "engine/console/Console.h"
#include "engine/console/ConsoleCall.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/http/HttpClient.h"
#include "framework/ads/PB_IntervalAd.h"
#include "framework/audio/PB_GameSettings.h"
#include "framework/core/PBSettings.h"
#include "framework/levels/LevelScenes.h"
#include "framework/manager/GameManager.h"
#include "framework/save/PB_SaveSystem.h"
#include "framework/save/SaveData.h"
#include "framework/screens/FrameworkScenes.h"
#include "framework/sync/PB_Initializer.h"
#include "mediation/AHSettings.h"
#include "mediation/AdCommands.h"
#include "mediation/AdHarbor.h"

void FrameworkStartup::RegisterScenes(engine::SceneManager& scenes) {
    FrameworkScenes::Register(scenes);
    LevelScenes::Register(scenes); // "LevelSelection", "PlayerSelection"
}

void FrameworkStartup::Start() {
    // The save record is loaded once per process, before any scene needs it. Loading also clears
    // the temp files of saves a kill interrupted.
    if (!SaveData::Instance) {
        SaveData::CreateInstance();
        PB_SaveSystem::LoadProgress();
    }
}

void FrameworkStartup::WireGameState() {
    // Interval ads wait in real time, so only the game state keeps them out of pauses and level
    // ends. Asking must not create the game manager (and its fader) before the framework does.
    PB_IntervalAd::CurrentGameState = [] {
        return GameManager::HasInstance() ? GameManager::Instance().CurrentGameState : GameState::None;
    };
}

void FrameworkStartup::StartServices(const std::string& serverUrl) {
    WireGameState();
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

void FrameworkStartup::StartAtSplash() { engine::SceneManager::get().loadScene("SplashScreen"); }

void FrameworkStartup::RegisterCommands(engine::Console& console) {
    registerAdCommands(console); // the test ad network's user side: ad close, ad complete, ...
    // The product server answers in wall-clock time while headless frames run as fast as they
    // can: wait for the socket between frames until the start-up sync has had its answers.
    console.registerCommand("sync", "sync [SECONDS]  run until the project sync has its first answers",
                            [](engine::ConsoleCall& call) {
                                float seconds = 30;
                                if (call.size() > 0) {
                                    auto v = call.floatArg(0);
                                    if (!v || *v <= 0) return call.fail("sync needs a positive number of seconds");
                                    seconds = *v;
                                }
                                call.waitUntil(
                                    [] {
                                        engine::HttpClient::current().waitForActivity(10);
                                        PB_Initializer* sync = engine::Engine::get().scenes().findObjectOfType<PB_Initializer>();
                                        return sync == nullptr || sync->isSettled();
                                    },
                                    "the project sync did not settle", seconds);
                                return true;
                            });
}

float FrameworkStartup::TouchpadSensitivity() { return PB_GameSettings::TouchpadSensitivity(); }

std::string FrameworkStartup::StorePageUrl() {
    // A link the menu would not open ("Not Fetched", the UDP placeholder) is no page to rate on.
    const std::string link = PBSettings::GetRateUsURL().value_or("");
    return link.find("://") == std::string::npos ? std::string() : link;
}
