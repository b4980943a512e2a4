/*
 * Implements the console command "ad", through which scripts drive advertising. The handler
 * registered at the end branches on the first word: close, click, complete, fill, fail and latency
 * act directly on the test network, while the other words go to helpers or the overlay. The
 * helpers keep no state between commands; they look up the controller, settings and network
 * afresh. Showing an ad needs a controller, so "ad start" has to come first unless the game has
 * already made one.
 */
#include "mediation/AdCommands.h"

#include "crosspromo/PelworthAds.h"
#include "engine/console/Console.h"
#include "engine/console/ConsoleCall.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/http/HttpClient.h"
#include "mediation/AHSettings.h"
#include "mediation/AH_PrivacyConsent.h"
#include "mediation/AdHarbor.h"
#include "mediation/AdServices.h"
#include "mediation/TestAdOverlay.h"

#include <optional>
#include <utility>

namespace {

bool consent(engine::ConsoleCall& call) {
    AdHarbor* controller = AdHarbor::Instance();
    // Each step of this chain may come up empty and passes null on. A non-null dialogue therefore
    // implies a non-null privacy, which is why the check below can call IsConsentShown without
    // testing privacy itself.
    AH_PrivacyConsent* privacy = controller ? controller->_Privacy.get() : nullptr;
    ConsentDialogue* dialogue = privacy ? privacy->_consent.get() : nullptr;
    if (!dialogue || !privacy->IsConsentShown()) return call.fail("the consent dialogue is not on screen");
    if (call[1] == "accept") dialogue->AcceptConsentStatus();
    else if (call[1] == "close") dialogue->CloseConsentDialogue();
    else return call.fail("expected accept or close");
    return true;
}

// Until the game manager creates the controller, scripts can: one controller, kept across scenes.
bool start() {
    AdHarbor* controller = AdHarbor::Instance();
    if (!controller) {
        engine::Handle<engine::GameObject> obj = engine::GameObject::create("AdHarbor");
        controller = &obj->addComponent<AdHarbor>();
    }
    // Also runs on a controller that already existed, so repeating "ad start" calls Initialize
    // again instead of creating a second object.
    controller->Initialize();
    return true;
}

bool show(engine::ConsoleCall& call) {
    AdHarbor* c = AdHarbor::Instance();
    if (!c) return call.fail("no mediation controller; run \"ad start\" first");
    const std::string& kind = call[1];
    // The right side of || runs only when nothing was shown, so the failure text appears just in
    // that case. A second word other than "forced" is not refused; it requests an ordinary,
    // unforced interstitial.
    if (kind == "interstitial") return c->ShowInterstitial(call[2] == "forced") || call.fail("interstitial not shown");
    if (kind == "rewarded") {
        // Availability is tested beforehand because the show call below gives this command no
        // result to report.
        if (!c->IsRewardedVideoAvailable()) return call.fail("no rewarded video available");
        c->ShowRewardedVideo();
        return true;
    }
    // Banner and MREC succeed as soon as the request is passed on; whether something appeared has
    // to be read from "ad status".
    if (kind == "banner") {
        c->ShowBanner();
        return true;
    }
    if (kind == "mrec") {
        c->ShowMRECBanner();
        return true;
    }
    return call.fail("expected interstitial [forced], rewarded, banner or mrec");
}

// Works without a controller as well, since the onScreen part comes from the network: with neither
// controller nor ad the line reads "[ad] status: no controller onScreen=none".
bool status() {
    AdHarbor* c = AdHarbor::Instance();
    TestAdNetwork& network = AdServices::current().network();
    std::string line = "[ad] status:";
    if (!c) line += " no controller";
    else
        line += std::string(" initialized=") + (c->IsInitialized ? "1" : "0") + " consent=" + (c->ConsentGiven ? "1" : "0") +
                " canShowAd=" + (c->canShowAd ? "1" : "0") + " interstitial=" + (c->isInterstitialLoaded ? "1" : "0") +
                " rewarded=" + (c->IsRewardedVideoAvailable() ? "1" : "0") + " impressions=" + std::to_string(c->ImpressionCount);
    line += " onScreen=" + (network.isShowing() ? network.showingKind() : std::string("none"));
    engine::Log::info(line);
    return true;
}

// The cross-promotion kinds by the names scripts use.
std::optional<AdTypes> promoKind(const std::string& name) {
    static const std::pair<const char*, AdTypes> kinds[] = {{"icon", AdTypes::ICON},
                                                            {"banner", AdTypes::BANNER},
                                                            {"interstitial", AdTypes::INTERSTITIAL},
                                                            {"interstitial-video", AdTypes::INTERSTITIALVIDEO},
                                                            {"video", AdTypes::VIDEO},
                                                            {"native", AdTypes::NATIVE},
                                                            {"native-video", AdTypes::NATIVEVIDEO}};
    // The comparison is exact and case-sensitive: "native-video" is found, "Native-Video" is not.
    for (const auto& [n, k] : kinds)
        if (name == n) return k;
    return std::nullopt;
}

// ad promo on|off|show|hide|wait KIND, ad promo status: the cross-promotion through the controller's
// own pass-throughs. Switches take effect for the next start of the cross-promotion.
bool promo(engine::ConsoleCall& call) {
    // May be null at this point. Status, wait, on and off cope with that; show and hide are
    // reached only after the check further down.
    AdHarbor* c = AdHarbor::Instance();
    const std::string& what = call[1];
    if (what == "status") {
        PelworthAds* ads = c ? c->_PelworthAds.get() : nullptr;
        std::string line = "[ad] promo:";
        // Each ready kind is written with its own trailing comma, so icon and banner give
        // "ready=icon,banner," and no ready kind leaves nothing after the equals sign.
        if (!ads) line += " not started";
        else
            line += std::string(" initialized=") + (ads->isInitialized ? "1" : "0") +
                    " titles=" + std::to_string(ads->adData.size()) + " ready=" + (ads->isIconAdReady ? "icon," : "") +
                    (ads->isBannerAdReady ? "banner," : "") + (ads->isInterstitialAdReady ? "interstitial," : "") +
                    (ads->isInterstitialVideoAdReady ? "interstitial-video," : "") + (ads->isVideoAdReady ? "video," : "") +
                    (ads->isNativeAdReady ? "native," : "") + (ads->isNativeVideoAdReady ? "native-video," : "");
        engine::Log::info(line);
        return true;
    }
    // Parsed before the remaining subcommands are told apart, so an unknown kind is reported ahead
    // of an unknown subcommand. "ad promo wait foo" skips the wait branch and ends at the kind
    // error below.
    std::optional<AdTypes> kind = promoKind(call[2]);
    if (what == "wait" && kind) {
        // The creatives come in wall-clock time while headless frames run as fast as they can.
        const AdTypes k = *kind;
        // The time limit when none is given. In "ad promo wait video 5" the words count from promo
        // as 0, so the seconds are argument 3 and the limit becomes 5.
        float seconds = 30;
        if (call.size() > 3) {
            auto v = call.floatArg(3);
            // An unreadable number and one that is zero or negative are refused alike, before the
            // wait is set up.
            if (!v || *v <= 0) return call.fail("ad promo wait needs a positive number of seconds");
            seconds = *v;
        }
        call.waitUntil(
            [k] {
                // Each check first lets the HTTP client wait for activity, which keeps fast frames
                // from using up the wait without giving the downloads time.
                engine::HttpClient::current().waitForActivity(10);
                // Looked up again on each check rather than captured, so the wait may begin before
                // the controller exists and does not hold a pointer to one that has gone. A
                // missing or uninitialised object means "not yet", not failure.
                AdHarbor* h = AdHarbor::Instance();
                PelworthAds* a = h ? h->_PelworthAds.get() : nullptr;
                if (!a || !a->isInitialized) return false;
                switch (k) {
                case AdTypes::ICON: return a->isIconAdReady;
                case AdTypes::BANNER: return a->isBannerAdReady;
                case AdTypes::INTERSTITIAL: return a->isInterstitialAdReady;
                case AdTypes::INTERSTITIALVIDEO: return a->isInterstitialVideoAdReady;
                case AdTypes::VIDEO: return a->isVideoAdReady;
                case AdTypes::NATIVE: return a->isNativeAdReady;
                // Stands for NATIVEVIDEO, the one kind promoKind can return that has no case
                // above.
                default: return a->isNativeVideoAdReady;
                }
            },
            "the cross-promotion " + call[2] +
                " did not become ready (its titles come from the product server: is one answering? scripts/run.sh starts one)",
            seconds);
        return true;
    }
    // Checked here once for on, off, show and hide, so the code below may dereference kind freely.
    if (!kind) return call.fail("expected icon, banner, interstitial, interstitial-video, video, native or native-video");
    if (what == "on" || what == "off") {
        // Changes the shared settings object and needs no controller, so kinds can be switched
        // before "ad start".
        AHSettings& s = AHSettings::Instance();
        const bool on = what == "on";
        switch (*kind) {
        case AdTypes::ICON: s.enableIconAd = on; break;
        case AdTypes::BANNER: s.enableBannerAd = on; break;
        case AdTypes::INTERSTITIAL: s.enableInterstitialAd = on; break;
        case AdTypes::INTERSTITIALVIDEO: s.enableIntersitialVideoAd = on; break;
        case AdTypes::VIDEO: s.enableVideoAd = on; break;
        case AdTypes::NATIVE: s.enableNativeAd = on; break;
        default: s.enableNativeVideoAd = on; break;
        }
        return true;
    }
    if (!c) return call.fail("no mediation controller; run \"ad start\" first");
    if (what == "show") {
        // The interstitial and native kinds, with or without video, report whether they were shown
        // and can fail the command. Icon, banner and plain video return nothing, so they count as
        // done once requested.
        switch (*kind) {
        case AdTypes::ICON: c->ShowCrosspromoIcon(); return true;
        case AdTypes::BANNER: c->ShowCrosspromoBanner(); return true;
        case AdTypes::INTERSTITIAL: return c->ShowCrosspromoInterstitial() || call.fail("cross-promotion interstitial not shown");
        case AdTypes::INTERSTITIALVIDEO:
            return c->ShowCrosspromoInterstitialVideo() || call.fail("cross-promotion interstitial video not shown");
        case AdTypes::VIDEO: c->ShowCrosspromoVideo(); return true;
        case AdTypes::NATIVE: return c->ShowCrosspromoNativeAd() || call.fail("cross-promotion native ad not shown");
        default: return c->ShowCrosspromoNativeVideoAd() || call.fail("cross-promotion native video not shown");
        }
    }
    if (what == "hide") {
        // One call serves every kind, and the command succeeds without asking whether such an ad
        // was on screen.
        c->DestroyCrossPromo(*kind);
        return true;
    }
    return call.fail("expected on, off, show, hide, wait or status");
}

} // namespace

void registerAdCommands(engine::Console& console) {
    console.registerCommand("ad",
                            "ad start|close|click|complete|status | ad show interstitial [forced]|rewarded|banner|mrec | ad fill "
                            "on|off | ad fail CODE | ad latency SECONDS | ad consent accept|close | ad promo on|off|show|hide "
                            "KIND | ad promo wait KIND [SECONDS] | ad promo status | ad overlay on|off",
                            [](engine::ConsoleCall& call) {
                                // Fetched anew for each command, so the handler follows whichever
                                // services are current at that moment.
                                TestAdNetwork& network = AdServices::current().network();
                                const std::string& what = call[0];
                                // These three return the network's own answer: true ends the
                                // command, false turns into the message after ||.
                                if (what == "close") return network.close() || call.fail("no ad is on screen");
                                if (what == "click") return network.click() || call.fail("no ad is on screen");
                                if (what == "complete") return network.complete() || call.fail("no rewarded video is on screen");
                                if (what == "status") return status();
                                if (what == "start") return start();
                                if (what == "show") return show(call);
                                if (what == "consent") return consent(call);
                                if (what == "promo") return promo(call);
                                if (what == "fill") {
                                    // Checked before the assignment, so a mistyped word leaves
                                    // fill unchanged instead of counting as off.
                                    if (call[1] != "on" && call[1] != "off") return call.fail("expected on or off");
                                    network.fill = call[1] == "on";
                                    return true;
                                }
                                if (what == "fail") {
                                    std::optional<int> code = call.intArg(1);
                                    if (!code) return call.fail("expected an error code (0 ends the failures)");
                                    // The code stays set until another "ad fail" replaces it here;
                                    // 0 is accepted like other numbers and ends the failures.
                                    network.failCode = *code;
                                    return true;
                                }
                                if (what == "overlay") {
                                    // The drawn test ads: on puts them on screen, off takes them away.
                                    if (call[1] == "on") return (TestAdOverlay::Create(), true);
                                    if (call[1] != "off") return call.fail("expected on or off");
                                    // Having no overlay to remove is not an error, so "ad overlay
                                    // off" can be repeated.
                                    if (TestAdOverlay* o = TestAdOverlay::Find())
                                        engine::GameObject::destroy(o->gameObject().handle());
                                    return true;
                                }
                                if (what == "latency") {
                                    std::optional<float> seconds = call.floatArg(1);
                                    // Both limits are allowed: 0 and 600 pass, while -1, 601 or an
                                    // unreadable number fail and keep the previous latency.
                                    if (!seconds || *seconds < 0 || *seconds > 600)
                                        return call.fail("expected seconds from 0 to 600");
                                    network.latency = *seconds;
                                    return true;
                                }
                                // Reached when the first word matches no branch; the command then
                                // fails without a message of its own.
                                return false;
                            });
}
