#pragma once
// The ad and analytics SDKs the mediation layer talks to, one set per Engine (an Engine service).
// By default they run on the test network; a platform build installs its real SDK bindings with
// the set* calls before the controller starts.

#include <memory>

#include "mediation/AdMobSdk.h"
#include "mediation/AnalyticsSdk.h"
#include "mediation/MediationSdk.h"
#include "mediation/TestAdNetwork.h"

class TestMediationSdk;
class TestAdMobSdk;

class AdServices {
public:
    AdServices();
    ~AdServices();

    /// The running Engine's services (created, and ticked each frame, on first use).
    static AdServices& current();

    MediationSdk& mediation() { return *mediation_; }
    AdMobSdk& admob() { return *admob_; }
    AnalyticsSdk& analytics() { return *analytics_; }
    /// The test network; it stays even when real SDKs are installed.
    TestAdNetwork& network() { return *network_; }
    /// The test SDKs, or nullptr when real ones were installed.
    TestMediationSdk* testMediation();
    TestAdMobSdk* testAdMob();

    void setMediation(std::unique_ptr<MediationSdk> sdk) { mediation_ = std::move(sdk); }
    void setAdMob(std::unique_ptr<AdMobSdk> sdk) { admob_ = std::move(sdk); }
    void setAnalytics(std::unique_ptr<AnalyticsSdk> sdk) { analytics_ = std::move(sdk); }

    /// The app paused or resumed: the test SDKs' stand-in for the system's notification.
    void applicationPaused(bool paused);

private:
    // The network outlives the SDKs that queue work on it.
    std::unique_ptr<TestAdNetwork> network_;
    std::unique_ptr<MediationSdk> mediation_;
    std::unique_ptr<AdMobSdk> admob_;
    std::unique_ptr<AnalyticsSdk> analytics_;
};
