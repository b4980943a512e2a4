// The desk computer: the camera flight, the desktop, the store pages and the installer.

#include "tests/game/computer/ComputerRoom.h"

#include "engine/text/Format.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"
#include "game/computer/PurchaseBtnCategory.h"

using namespace gametest;

namespace {

// Follows the flight by sampling at chosen moments. Despite its name, computerCamSpeed is used
// here as the flight's duration in seconds.
TEST_F(ComputerRoom, FliesToTheScreenShowsTheDesktopAndFliesBackToFirstPerson) {
    enterRoom();
    Computer& c = pc();
    // sitDown() is avoided because it waits until the flight is over; two frames are enough to see
    // the cameras swapped while the desktop is still hidden.
    runAll({"goto Computer", "aim Computer", "press useCompBtn", "frames 2"});
    EXPECT_FALSE(c.playerCam->activeSelf());
    EXPECT_TRUE(c.computerCam->activeSelf());
    EXPECT_FALSE(c.arrow->activeSelf());
    EXPECT_FALSE(shown(c.Desktop)) << "the desktop waits for the end of the flight";
    engine.runFor(0.15);
    EXPECT_FLOAT_EQ(gm().UI->alpha(), 0);
    EXPECT_FLOAT_EQ(gm().Controls->alpha(), 0);

    // Runs a full flight time on top of what has already passed, so the camera must have arrived.
    engine.runFor(c.computerCamSpeed);
    EXPECT_TRUE(shown(c.Desktop));
    const engine::Vec3 at = c.computerCam->transform().position();
    const engine::Vec3 view = c.computerViewPoint->transform().position();
    EXPECT_NEAR((at - view).length(), 0, 1e-4f);
    engine.runFor(0.15);
    EXPECT_FLOAT_EQ(gm().UI->alpha(), 1);
    // The date comes from the day fixed in SetUp. The clock text has no expected value, so it is
    // only checked for being present.
    EXPECT_EQ(c.Date->text(), "1/1/2026");
    EXPECT_FALSE(c.Time->text().empty());
    EXPECT_FALSE(shown(c.DesktopBillNotificaiton));
    // The use button pressed again at the desk leaves the view where it is.
    c.UseComputer();
    // Long enough for the camera to have moved off if the second use had started another flight.
    engine.runFor(0.1);
    EXPECT_NEAR((c.computerCam->transform().position() - view).length(), 0, 1e-4f);

    ASSERT_TRUE(run("press LeaveComputer"));
    EXPECT_FALSE(shown(c.Desktop));
    // The desktop goes at once, but the first-person camera must not return until the flight ends,
    // so this samples halfway.
    engine.runFor(c.computerCamSpeed / 2);
    EXPECT_TRUE(c.computerCam->activeSelf()) << "still flying back";
    engine.runFor(c.computerCamSpeed / 2 + 0.1);
    EXPECT_FALSE(c.computerCam->activeSelf());
    EXPECT_TRUE(c.playerCam->activeSelf());
    EXPECT_TRUE(c.arrow->activeSelf());
    // The flight ends where the player's camera stands, so the change of cameras does not make the
    // view jump.
    EXPECT_NEAR((c.computerCam->transform().position() - c.playerCam->transform().position()).length(), 0, 1e-4f);
}

// List and menu button share an index from 0 to 6: racks are 0 and GPUs are 2.
TEST_F(ComputerRoom, StorePagesBuyThroughTheCategoryListsAndAStrayCategoryShowsNone) {
    enterRoom();
    sitDown();
    Computer& c = pc();
    EXPECT_FALSE(shown(c.WebBrowser));
    runAll({"press OpenWebBrowser", "press OpenOnlineStore"});
    EXPECT_TRUE(shown(c.WebBrowserHome));
    EXPECT_TRUE(shown(c.rackContent)) << "racks are the default category";
    EXPECT_EQ(c.menuBtns[0]->spriteName(), "Store/Rack") << "with the normal look";
    // An item in a hidden list cannot be pressed, so run() is expected to return false.
    EXPECT_FALSE(run("press \"Entry GPU\"")) << "the GPU list is hidden";

    ASSERT_TRUE(run("press GPU"));
    // Exactly one of the seven lists may be visible, the one at index 2.
    for (int t = 0; t < 7; ++t) EXPECT_EQ(shown(c.CategoryContent(t)), t == 2) << t;
    EXPECT_EQ(c.menuBtns[2]->spriteName(), "Store/GPUSelected");
    EXPECT_EQ(c.menuBtns[0]->spriteName(), "Store/Rack");
    runAll({"press \"Entry GPU\"", "frames 1"});
    // Fatal on a wrong count, since the next line indexes the list.
    ASSERT_EQ(save().Components.size(), 1u);
    EXPECT_EQ(save().Components[0]->ComponentName, "Entry GPU");
    EXPECT_TRUE(hudSaid("Component has been purchased and avaiable in storage now."));

    PurchaseBtnCategory* stray = find("GPU")->getComponent<PurchaseBtnCategory>();
    // The value 9 lies outside the 0 to 6 that the lists use, and makes the GPU button ask for a
    // category that has no list.
    stray->type = static_cast<ComponentType>(9);
    ASSERT_TRUE(run("press GPU"));
    // The GPU list was open before the press, so it must close and its button must lose the
    // selected look.
    for (int t = 0; t < 7; ++t) {
        EXPECT_FALSE(shown(c.CategoryContent(t))) << t;
        EXPECT_EQ(c.menuBtns[static_cast<std::size_t>(t)]->spriteName(), c.menuBtnsUnSelected[static_cast<std::size_t>(t)]);
    }

    // The browser closes the other windows but never the bill window.
    runAll({"press OpenBill", "press OpenExchange", "press OpenWebBrowser"});
    // The bill window was opened first, so it has stayed open through both the exchange and the
    // browser.
    EXPECT_FALSE(shown(c.Exchange));
    EXPECT_FALSE(shown(c.OnlineStore));
    EXPECT_TRUE(shown(c.BillWin));
}

// Samples the installer between its caption changes, with game time slowed to show that the steps
// follow it and not real time.
TEST_F(ComputerRoom, InstallerStepsOnGameTimeAndRebuildsTheListAtItsEnd) {
    enterRoom();
    const std::string rack = buildStarterRig();
    sitDown();
    ASSERT_TRUE(run("press OpenMinngManager"));
    ASSERT_EQ(rows().size(), 1u);
    Computer& c = pc();
    // Half speed: every caption lasts twice as long in real time.
    engine::Time::setTimeScale(0.5f);
    ASSERT_TRUE(run("press InstallOS"));
    // The flag is set in memory and in the file before the captions have run, not when the done
    // button appears.
    EXPECT_TRUE(save().Rigs.at(0)->isOsInstall) << "set when the installation starts";
    EXPECT_TRUE(readSave()["Rigs"][0]["isOsInstall"].get<bool>());

    // One sampling point with the caption and bar expected there.
    struct Step {
        double at; // game seconds since the press
        const char* caption;
        float fill;
    };
    // Each fill takes 0.2 s; the captions change after 0.09, 0.59, 0.99, 1.59 and 2.39 s.
    const Step steps[] = {{0.05, "UnPacking Files", 0},         {0.5, "Copying OS Files", 0.2f},
                          {0.95, "Installing Features", 0.45f}, {1.5, "Installing Updates", 0.6f},
                          {2.3, "Finishing...", 0.8f},          {2.75, "Finishing...", 1}};
    // Game seconds reached so far; the next wait covers only the difference.
    double now = 0;
    for (const Step& s : steps) {
        // runFor counts real seconds, so game time is divided by the scale: from 0.05 to 0.5 is
        // 0.45 game seconds, or 0.9 real ones.
        engine.runFor((s.at - now) / 0.5);
        now = s.at;
        SCOPED_TRACE(s.at);
        EXPECT_TRUE(shown(c.osInstallPanel));
        EXPECT_EQ(c.osInsturctionTxt->text(), s.caption);
        // Every sample after the first falls once the 0.2 s fill has ended, for example 0.5
        // against 0.09 + 0.2 = 0.29, so the bar is at rest.
        EXPECT_NEAR(c.windowFillImg->fillAmount(), s.fill, 1e-5f);
        // The last two samples share a caption, but the button is due at 2.39: hidden at 2.3 and
        // shown at 2.75.
        EXPECT_EQ(shown(c.osDoneBtn), s.at > 2.39);
    }
    // The time scale is global, so normal speed is put back once the timed steps are done.
    engine::Time::setTimeScale(1);
    // The rebuilt row offers starting; the installer's done button closes it.
    EXPECT_TRUE(shown(c.MinnerManagerPanel));
    // The rows are fetched again because the list was rebuilt. One rig must still give one row,
    // not an old and a new one.
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_TRUE(shown(rows()[0]->startMining->gameObject().handle()));
    EXPECT_FALSE(shown(rows()[0]->osInstall->gameObject().handle()));
    ASSERT_TRUE(run("press osDoneBtn"));
    EXPECT_FALSE(shown(c.osInstallPanel));
}

} // namespace
