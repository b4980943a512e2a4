#pragma once
// What the analytics adapter needs of the analytics SDK: progression and ad events.

#include <string>
#include <vector>

enum class GAProgressionStatus { Start, Complete, Fail };
enum class GAAdAction { Clicked, Show, FailedShow, RewardReceived };
enum class GAAdType { Video, RewardedVideo, Playable, Interstitial, OfferWall, Banner };

/// The names the local log and the studio's server use for the values above.
inline const char* analyticsName(GAProgressionStatus s) {
    switch (s) {
    case GAProgressionStatus::Start: return "Start";
    case GAProgressionStatus::Complete: return "Complete";
    case GAProgressionStatus::Fail: return "Fail";
    }
    return "Undefined";
}

inline const char* analyticsName(GAAdAction a) {
    switch (a) {
    case GAAdAction::Clicked: return "Clicked";
    case GAAdAction::Show: return "Show";
    case GAAdAction::FailedShow: return "FailedShow";
    case GAAdAction::RewardReceived: return "RewardReceived";
    }
    return "Undefined";
}

inline const char* analyticsName(GAAdType t) {
    switch (t) {
    case GAAdType::Video: return "Video";
    case GAAdType::RewardedVideo: return "RewardedVideo";
    case GAAdType::Playable: return "Playable";
    case GAAdType::Interstitial: return "Interstitial";
    case GAAdType::OfferWall: return "OfferWall";
    case GAAdType::Banner: return "Banner";
    }
    return "Undefined";
}

/// Keys of one platform slot of the SDK's settings.
struct GAPlatformKeys {
    std::string platform; ///< "Android", "iOS"
    std::string gameKey;
    std::string secretKey;
};

class AnalyticsSdk {
public:
    virtual ~AnalyticsSdk() = default;

    /// Starts the SDK with the platform slots of its settings.
    virtual void initialize(const std::vector<GAPlatformKeys>& platforms, bool buildFromPlayerSettings) = 0;
    virtual bool isInitialized() const = 0;
    virtual void addProgressionEvent(GAProgressionStatus status, const std::vector<std::string>& levels) = 0;
    virtual void addAdEvent(GAAdAction action, GAAdType type, const std::string& sdkName, const std::string& placement) = 0;
};
