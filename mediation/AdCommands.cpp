#include "mediation/AdCommands.h"

#include "engine/console/Console.h"
#include "engine/console/ConsoleCall.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "mediation/AH_PrivacyConsent.h"
#include "mediation/AdHarbor.h"
#include "mediation/AdServices.h"
#include "mediation/TestAdOverlay.h"

namespace {

bool consent(engine::ConsoleCall& call) {
    AdHarbor* controller = AdHarbor::Instance();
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
    controller->Initialize();
    return true;
}

bool show(engine::ConsoleCall& call) {
    AdHarbor* c = AdHarbor::Instance();
    if (!c) return call.fail("no mediation controller; run \"ad start\" first");
    const std::string& kind = call[1];
    if (kind == "interstitial") return c->ShowInterstitial(call[2] == "forced") || call.fail("interstitial not shown");
    if (kind == "rewarded") {
        if (!c->IsRewardedVideoAvailable()) return call.fail("no rewarded video available");
        c->ShowRewardedVideo();
        return true;
    }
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

} // namespace

void registerAdCommands(engine::Console& console) {
    console.registerCommand(
        "ad", "ad start|close|click|complete|status | ad show interstitial [forced]|rewarded|banner|mrec | ad fill on|off | ad fail CODE | ad latency SECONDS | ad consent accept|close | ad overlay on|off",
        [](engine::ConsoleCall& call) {
            TestAdNetwork& network = AdServices::current().network();
            const std::string& what = call[0];
            if (what == "close") return network.close() || call.fail("no ad is on screen");
            if (what == "click") return network.click() || call.fail("no ad is on screen");
            if (what == "complete") return network.complete() || call.fail("no rewarded video is on screen");
            if (what == "status") return status();
            if (what == "start") return start();
            if (what == "show") return show(call);
            if (what == "consent") return consent(call);
            if (what == "fill") {
                if (call[1] != "on" && call[1] != "off") return call.fail("expected on or off");
                network.fill = call[1] == "on";
                return true;
            }
            if (what == "fail") {
                std::optional<int> code = call.intArg(1);
                if (!code) return call.fail("expected an error code (0 ends the failures)");
                network.failCode = *code;
                return true;
            }
            if (what == "overlay") {
                // The drawn test ads: on puts them on screen, off takes them away.
                if (call[1] == "on") return (TestAdOverlay::Create(), true);
                if (call[1] != "off") return call.fail("expected on or off");
                if (TestAdOverlay* o = TestAdOverlay::Find()) engine::GameObject::destroy(o->gameObject().handle());
                return true;
            }
            if (what == "latency") {
                std::optional<float> seconds = call.floatArg(1);
                if (!seconds || *seconds < 0 || *seconds > 600) return call.fail("expected seconds from 0 to 600");
                network.latency = *seconds;
                return true;
            }
            return false;
        });
}
