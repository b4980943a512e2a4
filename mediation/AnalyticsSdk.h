#pragma once
// What the analytics adapter needs of the analytics SDK: progression and ad events.

#include <string>
#include <vector>

enum class GAProgressionStatus { Start, Complete, Fail };
enum class GAAdAction { Clicked, Show, FailedShow, RewardReceived };
enum class GAAdType { Video, RewardedVideo, Playable, Interstitial, OfferWall, Banner };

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
