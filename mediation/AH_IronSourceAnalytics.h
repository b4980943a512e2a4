#pragma once
// An analytics adapter kept for projects that report to the mediation SDK's own analytics; it
// only logs its set-up and sends nothing.

#include <string>

#include "engine/core/Component.h"
#include "framework/core/SharedEnums.h"
#include "framework/core/SharedUtils.h"

class AH_IronSourceAnalytics : public engine::Component {
public:
    void InitializeAnalytics() { SharedUtils::ShowMessage_AH("Setting up IronSourceAnalytics !"); }
    void SceneLoadEvent(const std::string&) {}
    void SceneLoadEvent(const std::string&, int) {}
    void LevelStartEvent(const std::string&) {}
    void LevelFailedEvent(const std::string&) {}
    void LevelWinEvent(const std::string&) {}
    void CrossPromoAdDisplayed(AdTypes, const std::string&) {}
    void CrossPromoAdClicked(AdTypes, const std::string&) {}
};
