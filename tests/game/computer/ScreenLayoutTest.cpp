// Every screen of the room as the player meets it at three window sizes: controls that take
// their clicks where they are drawn, inside the window, labels that fit and read. A fault
// names the screen and the element.

#include "tests/engine/ui/ScreenProbe.h"
#include "tests/game/computer/ComputerRoom.h"

#include "engine/ui/UiLayout.h"
#include "engine/ui/UiLayoutCheck.h"
#include "framework/screens/FrameworkScenes.h"
#include "mediation/AdServices.h"
#include "mediation/MediationSdk.h"
#include "mediation/TestAdOverlay.h"

#include <functional>

using namespace gametest;

namespace {

class ScreenLayout : public ComputerRoom {
protected:
    void SetUp() override {
        ComputerRoom::SetUp();
        ASSERT_TRUE(probe.load());
    }
    /// The faults of the screen now shown, at every window size, one line each.
    std::vector<std::string> faults(const std::string& screen) { return probe.faults(engine.scenes(), screen); }
    /// The test network's banner docked at the bottom, as the room shows it while playing: its
    /// placeholder takes the clicks where it stands, so nothing of the room's may lie under it.
    void showBanner() {
        TestAdOverlay::Create();
        MediationSdk& sdk = AdServices::current().mediation();
        sdk.init("layout");
        engine.runFor(0.6);
        sdk.loadBanner({}, 2);
        engine.runFor(0.6);
        sdk.displayBanner();
        engine.runFor(0.1);
    }
    void TearDown() override {
        AdServices::current().mediation().hideBanner();
        ComputerRoom::TearDown();
    }
    /// A click where the player sees `name`, handed on by the layout.
    ::testing::AssertionResult click(const std::string& name) {
        ::testing::AssertionResult r = probe.click(engine.scenes(), name);
        if (r) engine.runFor(0.2);
        return r;
    }
    hr_test::ScreenProbe probe;
};

} // namespace

TEST_F(ScreenLayout, EveryRoomScreenTakesItsClicksFitsAndReads) {
    FrameworkScenes::RegisterTemplates();
    enterRoom();
    showBanner();
    probe.layout.build(engine.scenes(), 16.0f / 9.0f);
    ASSERT_TRUE(probe.layout.rectOf("TestAdBanner")) << "the banner stands over the room";
    ASSERT_TRUE(probe.layout.rectOf("TutorialNextBtn")) << "a first session opens on the tutorial's pages";
    struct Step {
        const char* screen;
        std::vector<std::string> clicks; // how the player gets there from the previous screen
    };
    std::vector<std::string> all = faults("room");
    auto walk = [&](const std::vector<std::string>& clicks, const char* screen) {
        for (const auto& c : clicks)
            if (auto r = click(c); !r) {
                ADD_FAILURE() << r.message() << " on the way to the " << screen;
                return false;
            }
        for (auto& f : faults(screen)) all.push_back(f);
        return true;
    };
    ASSERT_TRUE(walk({"PauseBtn"}, "pause menu"));
    ASSERT_TRUE(walk({"ResumeBtn"}, "room after the pause"));
    const std::string rack = buildStarterRig();
    power().CalculateBill(); // the day ends with the rigs' bill due
    ASSERT_TRUE(walk({}, "room with the bill due"));
    runAll({"aim \"" + rack + "\"", "frames 1"});
    ASSERT_TRUE(walk({}, "room aiming at a rig"));
    ASSERT_TRUE(walk({"EditBtn"}, "rig edit panel"));
    ASSERT_TRUE(walk({"CloseEditBtn"}, "room after the edit panel"));
    runAll({"goto Computer", "aim Computer"});
    ASSERT_TRUE(click("useCompBtn"));
    engine.runFor(pc().computerCamSpeed + 0.2);
    const Step steps[] = {
        {"computer", {}},
        {"browser", {"OpenWebBrowser"}},
        {"store", {"OpenOnlineStore"}},
        {"mining manager", {"CloseWindow", "OpenMinngManager"}},
        {"exchange", {"CloseWindow", "OpenExchange"}},
        {"bill", {"CloseWindow", "OpenBill"}},
        {"loan", {"CheckLoan"}},
    };
    for (const Step& step : steps) {
        bool reached = true;
        for (const auto& c : step.clicks)
            if (auto r = click(c); !r) {
                ADD_FAILURE() << r.message() << " on the way to the " << step.screen;
                reached = false;
                break;
            }
        if (!reached) break;
        for (auto& f : faults(step.screen)) all.push_back(f);
    }
    EXPECT_TRUE(all.empty()) << hr_test::joined(all);
}
