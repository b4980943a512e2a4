#pragma once
// One engine on the manual clock, a fresh data folder, the shipped assets with the mediation
// settings reset, and the test network behind the SDK interfaces.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/http/HttpClient.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Preferences.h"
#include "engine/time/Time.h"
#include "framework/core/PBSettings.h"
#include "framework/core/SharedUtils.h"
#include "framework/save/SaveData.h"
#include "mediation/AHSettings.h"
#include "mediation/AdHarbor.h"
#include "mediation/AdServices.h"
#include "mediation/TestAdMobSdk.h"
#include "mediation/TestMediationSdk.h"

namespace mediation::test {

/// Counts raises of a parameterless event while it lives.
struct EventCounter {
    explicit EventCounter(engine::Event<>& e) : event(e), id(e.subscribe([this] { ++count; })) {}
    ~EventCounter() { event.unsubscribe(id); }
    EventCounter(const EventCounter&) = delete;
    EventCounter& operator=(const EventCounter&) = delete;
    engine::Event<>& event;
    uint64_t id;
    int count = 0;
};

class MediationFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("hr_mediation_" + std::to_string(::getpid()) + "_" +
                                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        engine::DataFolder::setPath(dir_);
        engine::Preferences::reload();
        ::unsetenv("HASHROOM_USER_SIGNATURE");
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        PBSettings::ResetInstance();
        AHSettings::ResetInstance();
        SharedUtils::TestAds = false;
        SharedUtils::EnableLogs = true;
        SharedUtils::Platform = Platforms::Google;
        SaveData::CreateInstance();
        engine_.setService(std::make_unique<AdServices>()); // fresh test SDKs, also for tests that set up twice
        AHSettings& s = AHSettings::Instance();
        // Nothing leaves the machine: both addresses point at a port where nothing listens.
        s.ServerBaseURL = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
        s.EEAStatusURL = "http://127.0.0.1:" + std::to_string(closedPort());
        s.MEDKEY_Google = "app-key-google";
        s.TimerValue = 20;
        s.EnableTimer = true;
        s.AdDelay = 1;
        s.AdmobIDs_Google = AHSettings::AdMobIDs("admob-app");
        // No app-open unit: an app-open ad on screen at start would stand in front of every test.
        s.AdmobIDs_Google->AdUnits = {"banner-unit", "interstitial-unit", "rewarded-unit", "", "native-unit", "mrec-unit"};
    }

    void TearDown() override {
        if (controller_) engine::GameObject::destroyImmediate(controller_);
        SaveData::Instance.reset();
        AHSettings::ResetInstance();
        PBSettings::ResetInstance();
        PBSettings::SetMediationSettingsHook({});
        SharedUtils::TestAds = true;
        SharedUtils::Platform = Platforms::Google;
        engine::Time::setTimeScale(1);
        std::filesystem::remove_all(dir_);
    }

    static int closedPort();

    /// The controller on its own object (not initialised yet).
    AdHarbor& makeController() {
        controller_ = engine::GameObject::create("AdHarbor");
        return controller_->addComponent<AdHarbor>();
    }

    /// Consent already settled, controller initialised and the SDK started: the usual state.
    AdHarbor& startedController() {
        engine::Preferences::setInt("ConsentGiven", 1);
        AdHarbor& c = makeController();
        c.Initialize();
        run(1.5); // SDK started (0.5 s), banner and interstitial loaded (0.5 s more)
        return c;
    }

    /// Runs frames for `seconds` of real time on the manual clock.
    void run(double seconds) { engine_.runFor(seconds, 1.0 / 20); }

    /// Frames until `cond` holds, waiting for sockets between frames; false after 15 s wall time.
    bool runUntil(const std::function<bool()>& cond) {
        for (int i = 0; i < 1500 && !cond(); ++i) {
            engine::HttpClient::current().waitForActivity(10);
            engine_.step(1.0 / 20);
        }
        return cond();
    }

    TestMediationSdk& med() { return *AdServices::current().testMediation(); }
    TestAdMobSdk& admob() { return *AdServices::current().testAdMob(); }
    TestAdNetwork& network() { return AdServices::current().network(); }

    engine::Engine engine_;
    engine::Handle<engine::GameObject> controller_;
    std::filesystem::path dir_;
};

} // namespace mediation::test
