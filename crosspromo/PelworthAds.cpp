#include "crosspromo/PelworthAds.h"

#include "framework/core/SharedUtils.h"

void PelworthAds::Initialize() {
    if (startInitialized) return;
    startInitialized = true;
    SharedUtils::ShowMessage_AH("Crosspromo has no titles yet.");
}

void PelworthAds::ShowIconAd() {}
void PelworthAds::ShowBannerAd() {}
bool PelworthAds::ShowInterstitialAd() { return false; }
bool PelworthAds::ShowInterstitialVideoAd() { return false; }
void PelworthAds::ShowVideoAd() {}
void PelworthAds::ShowVideoWithPosition(float, float) {}
bool PelworthAds::ShowNativeAd() { return false; }
bool PelworthAds::ShowNativeAdWithPosition(float, float) { return false; }
bool PelworthAds::ShowNativeVideoAd() { return false; }
void PelworthAds::DestroyAd(AdTypes) {}
