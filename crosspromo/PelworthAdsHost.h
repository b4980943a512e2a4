#pragma once
// What cross-promotion asks of the mediation controller that starts it: the kind switches, the
// interstitial gate and its timer, and where displays and clicks are reported. Without a host
// every kind is on, the gate is open and reports are log lines.

#include "framework/core/SharedEnums.h"

#include <string>

class PelworthAdsHost {
public:
    virtual ~PelworthAdsHost();
    /// The product server the titles are asked of, ending in "/".
    virtual std::string ServerBaseURL();
    /// The kind's switch in the mediation settings.
    virtual bool IsAdEnabled(AdTypes adType);
    /// False while the mediation ad timer holds interstitials back.
    virtual bool CanShowAd();
    /// Restarts the mediation ad timer (an interstitial was closed).
    virtual void ResetAdTimer();
    virtual void CrossPromoAdDisplayed(AdTypes adType, const std::string& appName);
    virtual void CrossPromoAdClicked(AdTypes adType, const std::string& appName);
};
