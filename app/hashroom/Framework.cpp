#include "app/hashroom/Framework.h"

#include "framework/save/PB_SaveSystem.h"
#include "framework/save/SaveData.h"
#include "engine/core/GameObject.h"
#include "framework/ads/PB_IntervalAd.h"
#include "framework/core/PBSettings.h"
#include "framework/sync/PB_Initializer.h"
#include "mediation/AdHarbor.h"

namespace hashroom {

void startFramework() {
    // The save record is loaded once per process, before any scene needs it.
    if (!SaveData::Instance) {
        SaveData::CreateInstance();
        PB_SaveSystem::LoadProgress();
    }
}

void startServices(const std::string& serverUrl) {
    if (!serverUrl.empty()) PBSettings::SetServerBaseURL(serverUrl);
    // The sync hands over to the mediation controller; make sure there is one to hand over to.
    if (AdHarbor::Instance() == nullptr) engine::GameObject::create("AdHarbor")->addComponent<AdHarbor>();
    engine::GameObject::create("PB_Initializer")->addComponent<PB_Initializer>();
    PB_IntervalAd::Create();
}

} // namespace hashroom
