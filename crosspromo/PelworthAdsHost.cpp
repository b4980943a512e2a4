/*
 * Gives each virtual call a working default, so a derived host overrides just the calls it cares
 * about; the server address falls back to PBSettings and the two reports to SharedUtils messages
 * that name the ad kind and the title.
 */
#include "crosspromo/PelworthAdsHost.h"

#include "framework/core/PBSettings.h"
#include "framework/core/SharedUtils.h"

PelworthAdsHost::~PelworthAdsHost() = default;

std::string PelworthAdsHost::ServerBaseURL() { return PBSettings::GetServerBaseURL(); }

bool PelworthAdsHost::IsAdEnabled(AdTypes) { return true; }
bool PelworthAdsHost::CanShowAd() { return true; }
void PelworthAdsHost::ResetAdTimer() {}

void PelworthAdsHost::CrossPromoAdDisplayed(AdTypes adType, const std::string& appName) {
    SharedUtils::ShowMessage_AH("PelworthAds displayed " + std::string(EnumName(adType)) + ": " + appName);
}

void PelworthAdsHost::CrossPromoAdClicked(AdTypes adType, const std::string& appName) {
    SharedUtils::ShowMessage_AH("PelworthAds clicked " + std::string(EnumName(adType)) + ": " + appName);
}
