// The cross-promotion in the desktop window, against the real product server with its demo
// creatives: the game decides to show an icon, the menu's video and an interstitial (console `ad
// promo`), and the player's part is done by hand: a look at the window (uirect, screenshots) and
// clicks where the views are drawn.

#include "engine/core/Texture.h"
#include "tests/engine/desktop/HandsGame.h"
#include "tests/framework/sync/ServerProcess.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using hands::Game;
using hands::haveXvfb;
using hands::Rect;
using hands::waitFor;

// A click at the middle of `r`; the lines it wrote.
std::string clickAt(Game& game, const Rect& r) {
    std::string out;
    for (const std::string& l : game.run("click " + std::to_string(r.x + r.w / 2) + " " + std::to_string(r.y + r.h / 2)))
        out += l + "\n";
    // The desktop tells what it opened in a dialogue; a player reads it and presses its Ok.
    if (out.find("native: open '") != std::string::npos && game.uirect("DialogWindow")) game.clickOn("DialogButton1");
    return out;
}

// The window as it stands, read back from the PNG the game writes.
std::shared_ptr<engine::Texture> screenshot(Game& game, const fs::path& file) {
    game.run("screenshot \"" + file.string() + "\"");
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return engine::Texture::decode(bytes.str());
}

bool insideWindow(const Rect& r) { return r.w > 0 && r.h > 0 && r.x >= 0 && r.y >= 0 && r.x + r.w <= 1280 && r.y + r.h <= 720; }

// The part of `r` inside the shot.
Rect clipped(const engine::Texture& shot, Rect r) {
    const int x1 = std::min(r.x + r.w, shot.width), y1 = std::min(r.y + r.h, shot.height);
    r.x = std::max(r.x, 0);
    r.y = std::max(r.y, 0);
    r.w = std::max(0, x1 - r.x);
    r.h = std::max(0, y1 - r.y);
    return r;
}

// Pixels of `r` (shrunk by a margin, away from the frame) that differ clearly from its first one.
int variedPixels(const engine::Texture& shot, Rect r) {
    r = clipped(shot, r);
    const int m = std::min(r.w, r.h) / 8;
    if (r.w - 2 * m <= 0 || r.h - 2 * m <= 0) return 0;
    auto at = [&](int x, int y) { return &shot.rgba[(static_cast<std::size_t>(y) * shot.width + x) * 4]; };
    const uint8_t* first = at(r.x + m, r.y + m);
    int varied = 0;
    for (int y = r.y + m; y < r.y + r.h - m; ++y)
        for (int x = r.x + m; x < r.x + r.w - m; ++x) {
            const uint8_t* p = at(x, y);
            if (std::abs(p[0] - first[0]) + std::abs(p[1] - first[1]) + std::abs(p[2] - first[2]) > 40) ++varied;
        }
    return varied;
}

// Pixels of `r` that changed between two shots.
int changedPixels(const engine::Texture& a, const engine::Texture& b, Rect r) {
    if (a.width != b.width || a.height != b.height) return 0;
    r = clipped(a, r);
    int changed = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * a.width + x) * 4;
            if (std::abs(a.rgba[i] - b.rgba[i]) + std::abs(a.rgba[i + 1] - b.rgba[i + 1]) +
                    std::abs(a.rgba[i + 2] - b.rgba[i + 2]) >
                30)
                ++changed;
        }
    return changed;
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

} // namespace

TEST(PromoOnTheDesktop, IconVideoAndInterstitialAreSeenClickedThroughAndClosedByHand) {
    if (!haveXvfb())
        GTEST_SKIP() << "xvfb-run is not installed (scripts/setup.sh installs xvfb); desktop cross-promotion skipped";
    const fs::path dir = fs::temp_directory_path() / ("hr_promo_desktop_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    // Consent settled, as after a first run's dialogue.
    std::ofstream(dir / "data" / "Preferences.json") << R"({"int":{"ConsentGiven":1},"float":{},"string":{}})";
    hrtest::ServerProcess server;
    ASSERT_TRUE(server.running());
    ::setenv("HASHROOM_USER_SIGNATURE", server.signature().c_str(), 1);
    {
        Game game(dir / "data", {"--server", server.baseUrl()});
        ASSERT_TRUE(game.started());
        game.run("ad promo on interstitial");
        game.run("ad promo on icon");
        game.run("frames 2");
        game.run("sync");
        game.run("wait 2");
        game.run("ad close"); // the first start's app-open ad
        // Fetching runs in wall-clock time.
        for (const char* kind : {"icon", "video", "interstitial"}) game.run(std::string("ad promo wait ") + kind);
        std::string ready;
        for (const std::string& l : game.run("ad promo status")) ready += l;
        ASSERT_NE(ready.find("ready=icon,interstitial,video"), std::string::npos) << game.log();

        // The icon in its corner: the creative drawn, and a click on it opens the store page.
        game.run("ad promo show icon");
        game.run("frames 2");
        std::optional<Rect> icon = game.uirect("Icon");
        ASSERT_TRUE(icon) << game.log();
        EXPECT_TRUE(insideWindow(*icon)) << icon->x << " " << icon->y << " " << icon->w << " " << icon->h;
        if (auto shot = screenshot(game, dir / "icon.png"))
            EXPECT_GT(variedPixels(*shot, *icon), icon->w * icon->h / 20) << "the icon's picture is one flat colour";
        else ADD_FAILURE() << "no screenshot of the icon";
        std::string said = clickAt(game, *icon);
        EXPECT_EQ(count(said, "native: open 'http"), 1) << said;
        EXPECT_EQ(count(said, "GameAnalytics: PelworthAds [ICON] : Clicked -> Application Name : "), 1) << said;

        // The menu's video: on screen, and its picture moves while it plays.
        ASSERT_TRUE(waitFor(game, "Surface", 10)) << game.log();
        std::optional<Rect> video = game.uirect("Surface");
        ASSERT_TRUE(video);
        EXPECT_TRUE(insideWindow(*video)) << video->x << " " << video->y << " " << video->w << " " << video->h;
        auto before = screenshot(game, dir / "video1.png");
        game.run("wait 0.6");
        auto after = screenshot(game, dir / "video2.png");
        ASSERT_TRUE(before && after);
        EXPECT_GT(variedPixels(*before, *video), video->w * video->h / 20) << "the video's picture is one flat colour";
        EXPECT_GT(changedPixels(*before, *after, *video), video->w * video->h / 100) << "the video's picture stood still";
        said = clickAt(game, *video);
        EXPECT_EQ(count(said, "native: open 'http"), 1) << said;
        EXPECT_EQ(count(said, "GameAnalytics: PelworthAds [VIDEO] : Clicked -> Application Name : "), 1) << said;

        // The interstitial, once the mediation's first 30 s are over.
        game.run("wait 30");
        game.run("ad promo hide video");
        game.run("ad promo hide icon");
        game.run("frames 1");
        game.run("ad promo show interstitial");
        game.run("frames 2");
        std::optional<Rect> picture = game.uirect("AdImage");
        std::optional<Rect> close = game.uirect("CloseBtn");
        std::optional<Rect> download = game.uirect("DownloadBtn");
        ASSERT_TRUE(picture && close && download) << game.log();
        for (const Rect& r : {*picture, *close, *download})
            EXPECT_TRUE(insideWindow(r)) << r.x << " " << r.y << " " << r.w << " " << r.h;
        if (auto shot = screenshot(game, dir / "interstitial.png"))
            EXPECT_GT(variedPixels(*shot, *picture), picture->w * picture->h / 20)
                << "the interstitial's picture is one flat colour";
        else ADD_FAILURE() << "no screenshot of the interstitial";
        clickAt(game, *close);
        game.run("frames 2");
        EXPECT_TRUE(game.uirect("PelworthInterstitialAd")) << "the close button worked before its time was up";
        said = clickAt(game, *download);
        EXPECT_EQ(count(said, "native: open 'http"), 1) << said;
        EXPECT_EQ(count(said, "GameAnalytics: PelworthAds [INTERSTITIAL] : Clicked -> Application Name : "), 1) << said;
        game.run("wait 5.5");
        clickAt(game, *close);
        game.run("frames 2");
        EXPECT_FALSE(game.uirect("PelworthInterstitialAd")) << "the close button did not close it after its time";
        EXPECT_FALSE(game.lost()) << "the game stopped answering";
        if (::testing::Test::HasFailure()) std::ofstream(dir / "run.log") << game.log();
    }
    ::unsetenv("HASHROOM_USER_SIGNATURE");
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}
