/*
 * Plays the AdMob SDK on top of TestAdNetwork: initialisation and loads wait in its queue, and
 * full-screen ads take its single screen slot. An ad is kept in ads_ under its id until destroy()
 * or a failed full-screen load removes it. Banner and Mrec views are shown and hidden by a flag
 * alone, while a full-screen ad can be shown once and gets its click, reward and close later from
 * the network. Queued calls hold a bare this, so the object must outlive them.
 */
#include "mediation/TestAdMobSdk.h"

#include "engine/core/Log.h"

std::string TestAdMobSdk::kindOf(AdMobFormat format) const {
    switch (format) {
    case AdMobFormat::Banner: return "admob banner";
    case AdMobFormat::Mrec: return "mrec";
    case AdMobFormat::Interstitial: return "admob interstitial";
    case AdMobFormat::Rewarded: return "admob rewarded video";
    case AdMobFormat::AppOpen: return "app open";
    }
    return "admob ad";
}

void TestAdMobSdk::initialize(std::function<void()> onComplete) {
    network_.after(network_.latency, [this, onComplete = std::move(onComplete)] {
        initialized_ = true;
        if (onComplete) onComplete();
    });
}

int TestAdMobSdk::loadCount(AdMobFormat format) const {
    int n = 0;
    for (const LoadCall& c : loads_) n += c.format == format;
    return n;
}

// Views return their id at once, so they can be destroyed before the load ends. Full-screen ads
// return 0, and their id arrives only in the result given to done. Ids start at 1, which keeps 0
// free for this.
uint64_t TestAdMobSdk::load(AdMobFormat format, const std::string& unitId, AdMobPosition position, const AdMobRequest& request,
                            AdMobAdEvents events, std::function<void(const AdMobLoadResult&)> done) {
    loads_.push_back({format, unitId, position, request.extras});
    bool isView = format == AdMobFormat::Banner || format == AdMobFormat::Mrec;
    uint64_t id = ++nextId_;
    ads_[id] = Ad{format, std::move(events)};
    ads_[id].position = position;
    network_.after(network_.latency, [this, id, unitId, isView, done = std::move(done)] {
        auto it = ads_.find(id);
        if (it == ads_.end()) return; // destroyed before it loaded
        AdMobLoadResult result;
        // Decided when the load ends, not when it was asked for, and the last check that applies
        // wins: an empty unit id gives code 1 even if the SDK is not initialised. With equal
        // latency, an initialize() called just before this load in the same frame completes first.
        std::optional<MediationError> failure = network_.loadOutcome();
        if (!initialized_) failure = MediationError{0, "SDK not initialised"};
        if (unitId.empty()) failure = MediationError{1, "Invalid ad unit id"};
        // In both failure branches a view keeps its entry, because the caller already holds its
        // id; a full-screen ad's id was never handed out, so its entry goes.
        if (failure && failure->code == TestAdNetwork::kNoFillCode) {
            // No fill is "no ad", not an error.
            if (!isView) ads_.erase(it);
            else result.error = failure->description;
        } else if (failure) {
            result.error = failure->toText();
            if (!isView) ads_.erase(it);
        } else {
            it->second.loaded = true;
            it->second.visible = isView;
            result.ad = id;
            result.responseInfo = "TestNetwork response for " + unitId;
        }
        if (done) done(result);
    });
    return isView ? id : 0;
}

bool TestAdMobSdk::canShowAd(uint64_t ad) {
    auto it = ads_.find(ad);
    return it != ads_.end() && it->second.loaded && !it->second.used;
}

void TestAdMobSdk::show(uint64_t ad, std::function<void(const AdMobReward&)> onReward) {
    auto it = ads_.find(ad);
    if (it == ads_.end()) return;
    Ad& a = it->second;
    if (a.format == AdMobFormat::Banner || a.format == AdMobFormat::Mrec) {
        if (!a.visible) engine::Log::info("[ad] " + kindOf(a.format) + " shown");
        a.visible = true;
        return;
    }
    if (!canShowAd(ad)) {
        if (a.events.failedToShow) a.events.failedToShow("Ad is not ready or already shown");
        return;
    }
    TestAdNetwork::Showing s;
    s.kind = kindOf(a.format);
    s.rewarded = a.format == AdMobFormat::Rewarded;
    // The ad on screen reports to the end even if its owner drops it meanwhile.
    AdMobAdEvents events = a.events;
    s.clicked = [events] {
        if (events.clicked) events.clicked();
    };
    s.rewardEarned = [onReward] {
        if (onReward) onReward(AdMobReward{"coins", 1});
    };
    s.closed = [events] {
        if (events.closed) events.closed();
    };
    if (!network_.present(std::move(s))) {
        if (a.events.failedToShow) a.events.failedToShow("Another ad is on screen");
        return;
    }
    // Set only after present() has accepted the ad, so one refused because the screen was taken
    // can be tried again.
    a.used = true;
    if (a.events.opened) a.events.opened();
    if (a.events.impression) a.events.impression();
    if (a.events.paid) a.events.paid("USD", 1000);
}

void TestAdMobSdk::hide(uint64_t ad) {
    auto it = ads_.find(ad);
    if (it != ads_.end()) it->second.visible = false;
}

// A load still pending then ends without calling done, as its callback finds no entry.
void TestAdMobSdk::destroy(uint64_t ad) { ads_.erase(ad); }

bool TestAdMobSdk::isVisible(uint64_t ad) const {
    auto it = ads_.find(ad);
    return it != ads_.end() && it->second.visible;
}

std::optional<AdMobPosition> TestAdMobSdk::visibleAt(AdMobFormat format) const {
    // The map is ordered by id, so of two visible views the one requested first is reported.
    for (const auto& [id, ad] : ads_)
        if (ad.format == format && ad.visible) return ad.position;
    return std::nullopt;
}
