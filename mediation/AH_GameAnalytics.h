#pragma once
// The analytics adapter: progression events for scenes and levels, ad events for the
// cross-promotion views and the mediation ads, all sent to the analytics SDK.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "framework/core/SharedEnums.h"
#include "mediation/AnalyticsSdk.h"

class AH_GameAnalytics : public engine::Component {
public:
    /// Resource path of the analytics service's object template.
    static constexpr const char* kTemplatePath = "GameAnalytics/GameAnalytics";

    engine::Handle<engine::GameObject> GAPrefab;

    void InitializeAnalytics();
    void SceneLoadEvent(const std::string& name);
    void SceneLoadEvent(const std::string& name, int index);
    void LevelStartEvent(const std::string& level);
    void LevelFailedEvent(const std::string& level);
    void LevelWinEvent(const std::string& level);
    void CrossPromoAdDisplayed(AdTypes type, const std::string& app);
    void CrossPromoAdClicked(AdTypes type, const std::string& app);
    /// A mediation ad was shown, clicked or paid its reward.
    void MediationAdEvent(GAAdAction action, GAAdType type, const std::string& network);
    /// Impression-level revenue from the mediation SDK; nothing calls it.
    void StartILRD() {}

private:
    void crossPromoEvent(GAAdAction action, AdTypes type, const std::string& app);
};
