/*
 * Turns scene, level, cross-promotion and mediation happenings into analytics events. They all
 * leave through events(), which picks the uploader once InitializeAnalytics has made one and the
 * plain SDK until then. The uploader does not run by itself: update polls it each time the engine
 * calls it, and going into pause asks it for an early flush.
 */
#include "mediation/AH_GameAnalytics.h"

#include <cctype>

#include "engine/core/Resources.h"
#include "engine/time/Time.h"
#include "framework/core/PBSettings.h"
#include "framework/core/SharedUtils.h"
#include "mediation/AHSettings.h"
#include "mediation/AdServices.h"

namespace {
AnalyticsSdk& sdk() { return AdServices::current().analytics(); }
} // namespace

// A second call keeps the uploader of the first, because one is made only while uploader_ is
// empty.
void AH_GameAnalytics::InitializeAnalytics() {
    SharedUtils::ShowMessage_AH("Setting up GameAnalytics !");
    // The service object is optional content; the SDK works without it.
    if (engine::Resources::hasTemplate(kTemplatePath))
        GAPrefab = engine::Resources::instantiate(kTemplatePath, gameObject().handle());
    const AHSettings& s = AHSettings::Instance();
    sdk().initialize(s.GASettingsPlatforms, s.GABuildFromPlayerSettings);
    // The same events also go to the studio's server, when there is a project to send them for.
    if (!uploader_ && PBSettings::GetProjectID() >= 0 && !PBSettings::GetSignature().empty()) {
        // These values are read from PBSettings once; since an existing uploader is never replaced
        // here, later changes to the settings do not reach this config.
        AnalyticsUploader::Config config;
        config.baseUrl = PBSettings::GetServerBaseURL();
        config.signature = PBSettings::GetSignature();
        config.projectId = PBSettings::GetProjectID();
        config.platform = std::string(EnumName(PBSettings::GetPlatform()));
        // The uploader gets a function rather than a reference, so each call of it looks the SDK
        // up again through AdServices::current().
        uploader_ = std::make_unique<AnalyticsUploader>([]() -> AnalyticsSdk& { return sdk(); }, config,
                                                        &AnalyticsUploader::storedConsent);
    }
}

AnalyticsSdk& AH_GameAnalytics::events() { return uploader_ ? static_cast<AnalyticsSdk&>(*uploader_) : sdk(); }

void AH_GameAnalytics::update() {
    if (uploader_) uploader_->poll(engine::Time::realtimeSinceStartup());
}

void AH_GameAnalytics::onApplicationPause(bool paused) {
    // Only entering the pause asks for a flush; the resume call, with paused false, does nothing.
    if (paused && uploader_) uploader_->flushSoon();
}

void AH_GameAnalytics::SceneLoadEvent(const std::string& name) {
    events().addProgressionEvent(GAProgressionStatus::Start, {name});
    SharedUtils::ShowMessage_AH("GameAnalytics: Scene Started -> Scene Name : " + name);
}

void AH_GameAnalytics::SceneLoadEvent(const std::string& name, int index) {
    // The index travels as a second progression part: scene "GamePlay" with index 3 sends
    // {"GamePlay", "3"}, where the overload above sends the name alone.
    events().addProgressionEvent(GAProgressionStatus::Start, {name, std::to_string(index)});
    SharedUtils::ShowMessage_AH("GameAnalytics: Scene Started -> Scene Name : " + name + " | Level : " + std::to_string(index));
}

void AH_GameAnalytics::LevelStartEvent(const std::string& level) {
    // Same status and shape as a scene load by name, so a level and a scene sharing a name produce
    // identical events; only the log text differs.
    events().addProgressionEvent(GAProgressionStatus::Start, {level});
    SharedUtils::ShowMessage_AH("GameAnalytics: Level Start -> Level : " + level);
}

void AH_GameAnalytics::LevelFailedEvent(const std::string& level) {
    events().addProgressionEvent(GAProgressionStatus::Fail, {level});
    SharedUtils::ShowMessage_AH("GameAnalytics: Level Fail -> Level : " + level);
}

void AH_GameAnalytics::LevelWinEvent(const std::string& level) {
    events().addProgressionEvent(GAProgressionStatus::Complete, {level});
    SharedUtils::ShowMessage_AH("GameAnalytics: Level Win -> Level : " + level);
}

void AH_GameAnalytics::CrossPromoAdDisplayed(AdTypes type, const std::string& app) {
    crossPromoEvent(GAAdAction::Show, type, app);
}

void AH_GameAnalytics::CrossPromoAdClicked(AdTypes type, const std::string& app) {
    crossPromoEvent(GAAdAction::Clicked, type, app);
}

void AH_GameAnalytics::crossPromoEvent(GAAdAction action, AdTypes type, const std::string& app) {
    std::string typeName(EnumName(type));
    std::string network = "pelworthad";
    // Appends the type name in lower case, so INTERSTITIAL adds "interstitial" to the prefix. The
    // cast to unsigned char is needed because std::tolower is undefined for negative char values.
    for (char c : typeName) network += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Stays empty for a type the switch does not map; then no ad event is sent, but the log
    // message below is still written.
    std::optional<GAAdType> kind;
    switch (type) {
    case AdTypes::ICON:
    case AdTypes::BANNER: kind = GAAdType::Banner; break;
    case AdTypes::INTERSTITIAL:
    case AdTypes::INTERSTITIALVIDEO: kind = GAAdType::Interstitial; break;
    case AdTypes::NATIVE:
    case AdTypes::NATIVEVIDEO: kind = GAAdType::OfferWall; break;
    case AdTypes::VIDEO: kind = GAAdType::Video; break;
    default: break; // rewarded cross-promotion ads are not reported
    }
    if (kind) events().addAdEvent(action, *kind, network, app);
    const char* middle = action == GAAdAction::Clicked ? "] : Clicked -> Application Name : "
                                                       : "] : Displayed -> Application Name : ";
    SharedUtils::ShowMessage_AH("GameAnalytics: PelworthAds [" + typeName + middle + app +
                                " Platform: " + std::string(EnumName(SharedUtils::Platform)));
}

void AH_GameAnalytics::MediationAdEvent(GAAdAction action, GAAdType type, const std::string& network) {
    // There are two placement names: RewardedVideo is reported as "rewarded", whatever else comes
    // in as "interstitial".
    events().addAdEvent(action, type, network, type == GAAdType::RewardedVideo ? "rewarded" : "interstitial");
}
