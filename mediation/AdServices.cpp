#include "mediation/AdServices.h"

#include "engine/core/Engine.h"
#include "engine/time/Time.h"
#include "mediation/JsonlAnalytics.h"
#include "mediation/TestAdMobSdk.h"
#include "mediation/TestAdOverlay.h"
#include "mediation/TestMediationSdk.h"

namespace {
constexpr const char* kHookName = "ads.tick";
} // namespace

AdServices::AdServices()
    : network_(std::make_unique<TestAdNetwork>()), mediation_(std::make_unique<TestMediationSdk>(*network_)),
      admob_(std::make_unique<TestAdMobSdk>(*network_)), analytics_(std::make_unique<JsonlAnalytics>()) {}

AdServices::~AdServices() {
    // SDKs first: their queued work points at them.
    mediation_.reset();
    admob_.reset();
    analytics_.reset();
}

AdServices& AdServices::current() {
    engine::Engine& engine = engine::Engine::get();
    // Looked up each frame rather than captured, since the service may be replaced.
    if (!engine.hasHook(kHookName))
        engine.addHook(engine::Engine::Phase::PreUpdate, kHookName, [&engine] {
            if (AdServices* ads = engine.findService<AdServices>()) {
                ads->network().tick(engine::Time::realtimeSinceStartup());
                // In a window the test network's ads are drawn and closed by the player's hand.
                if (TestAdOverlay::DrawInWindow && !engine.headless() && ads->testMediation() && !TestAdOverlay::Find())
                    TestAdOverlay::Create();
            }
        });
    return engine.service<AdServices>();
}

TestMediationSdk* AdServices::testMediation() { return dynamic_cast<TestMediationSdk*>(mediation_.get()); }
TestAdMobSdk* AdServices::testAdMob() { return dynamic_cast<TestAdMobSdk*>(admob_.get()); }

void AdServices::applicationPaused(bool paused) {
    if (TestAdMobSdk* admob = testAdMob()) admob->setAppState(paused ? AdMobAppState::Background : AdMobAppState::Foreground);
}
