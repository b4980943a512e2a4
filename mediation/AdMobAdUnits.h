/*
 * Groups six ad unit id strings, one per ad format, and passes each by name and reference to a
 * visitor, which may read or overwrite it.
 */
#pragma once
// One AdMob app's ad unit ids.

#include <string>

class AdMobAdUnits {
public:
    std::string BannerId;
    std::string InterstitialId;
    std::string RewardedVideoId;
    std::string AppOpenId;
    std::string NativeId;
    std::string MrecId;

    template <class F> void fields(F&& f) {
        f("BannerId", BannerId);
        f("InterstitialId", InterstitialId);
        f("RewardedVideoId", RewardedVideoId);
        f("AppOpenId", AppOpenId);
        f("NativeId", NativeId);
        f("MrecId", MrecId);
    }
};
