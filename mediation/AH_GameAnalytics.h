#pragma once
// The analytics adapter: progression events for scenes and levels, ad events for the
// cross-promotion views and the mediation ads, all sent to the analytics SDK.

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "framework/core/SharedEnums.h"
#include "mediation/AnalyticsSdk.h"
#include "mediation/AnalyticsUploader.h"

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

    /// Sends the queued events to the product server when due; never waits.
    void update() override;
    void onApplicationPause(bool paused) override;
    /// The server upload beside the local file, or nullptr without a project to send for.
    AnalyticsUploader* uploader() { return uploader_.get(); }

private:
    AnalyticsSdk& events();
    std::unique_ptr<AnalyticsUploader> uploader_;
    void crossPromoEvent(GAAdAction action, AdTypes type, const std::string& app);
};
