// The desktop build end to end: the real game in a virtual X display, driven by a console
// script from the splash to a running rig, with screenshots read back and checked pixel by
// pixel where the layout says the reticle, the cash counter, a store product, a box, the
// mining manager, the rig panel and the exchange graph are.

#include "engine/core/Texture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};

struct Shot {
    std::shared_ptr<engine::Texture> image;
    bool ok() const { return image && image->width > 0; }
    // RGB at a pixel (top-left origin), clamped to the picture.
    std::array<int, 3> at(int x, int y) const {
        x = std::clamp(x, 0, image->width - 1);
        y = std::clamp(y, 0, image->height - 1);
        const std::size_t i = (static_cast<std::size_t>(y) * image->width + x) * 4;
        return {image->rgba[i], image->rgba[i + 1], image->rgba[i + 2]};
    }
    template <class Pred> int count(Box b, Pred pred) const {
        int n = 0;
        for (int y = b.y; y < b.y + b.h; ++y)
            for (int x = b.x; x < b.x + b.w; ++x)
                if (pred(at(x, y))) ++n;
        return n;
    }
};

int luma(const std::array<int, 3>& c) { return (c[0] * 299 + c[1] * 587 + c[2] * 114) / 1000; }

Shot load(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Shot{engine::Texture::decode(bytes, file.string())};
}

bool haveXvfb() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

class DesktopTour : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        if (!haveXvfb()) return;
        shots_ = fs::temp_directory_path() / ("hr_desktop_tour_" + std::to_string(::getpid()));
        fs::remove_all(shots_);
        fs::create_directories(shots_);
        // The tour script names its screenshots under SHOTS.
        std::ifstream in(fs::path(HR_SOURCE_DIR) / "tests/engine/desktop/tour.txt");
        std::stringstream text;
        text << in.rdbuf();
        std::string script = text.str();
        for (std::size_t at; (at = script.find("SHOTS")) != std::string::npos;) script.replace(at, 5, shots_.string());
        std::ofstream(shots_ / "tour.txt") << script;

        const std::string command = "xvfb-run -a -s '-screen 0 1280x720x24' '" + std::string(HASHROOM_BINARY) + "' --data-dir '" +
                                    (shots_ / "data").string() + "' --seed 1 --date 2026-01-05 --exec '" +
                                    (shots_ / "tour.txt").string() + "' 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output_.append(buffer, n);
        const int raw = ::pclose(pipe);
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::ofstream(shots_ / "run.log") << output_;
        std::istringstream lines(output_);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string level, command2, name;
            words >> level >> command2;
            if (level != "[info]" || (command2 != "uirect" && command2 != "project")) continue;
            // Names may hold spaces: the four (or three) numbers come last.
            std::vector<std::string> rest;
            for (std::string w; words >> w;) rest.push_back(w);
            const std::size_t numbers = command2 == "uirect" ? 4 : 3;
            if (rest.size() < numbers + 1) continue;
            for (std::size_t i = 0; i + numbers < rest.size(); ++i) name += (i ? " " : "") + rest[i];
            const std::size_t n0 = rest.size() - numbers;
            Box b{std::atoi(rest[n0].c_str()), std::atoi(rest[n0 + 1].c_str()), 0, 0};
            if (command2 == "uirect") {
                b.w = std::atoi(rest[n0 + 2].c_str());
                b.h = std::atoi(rest[n0 + 3].c_str());
            }
            // A name logged twice (the window resized) keeps both: the later one under "#2".
            const std::string key = command2 + " " + name;
            boxes_[boxes_.count(key) ? key + " #2" : key] = b;
        }
    }
    static void TearDownTestSuite() {
        // HR_SCREENSHOT_DIR takes the README's pictures: the title screen, the room with its running
        // rig, a box on its shelf, the computer's store page and the exchange.
        if (const char* out = std::getenv("HR_SCREENSHOT_DIR"); out && !shots_.empty()) {
            std::error_code ec;
            fs::create_directories(out, ec);
            const std::pair<const char*, const char*> pictures[] = {{"menu.png", "menu.png"},
                                                                    {"rig.png", "room.png"},
                                                                    {"boxes.png", "boxes.png"},
                                                                    {"store.png", "computer.png"},
                                                                    {"exchange.png", "exchange.png"}};
            for (const auto& [from, to] : pictures)
                fs::copy_file(shots_ / from, fs::path(out) / to, fs::copy_options::overwrite_existing, ec);
        }
        // Kept when a check failed, for the screenshots and the log.
        if (!::testing::UnitTest::GetInstance()->failed_test_count() && !shots_.empty()) fs::remove_all(shots_);
    }
public:
    static fs::path shots() { return shots_; }
    void SetUp() override {
        if (!haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed (scripts/setup.sh installs xvfb); desktop tour skipped";
        ASSERT_EQ(status_, 0) << output_;
    }
    static Box box(const std::string& key) {
        auto it = boxes_.find(key);
        EXPECT_NE(it, boxes_.end()) << "no \"" << key << "\" line in the run:\n" << output_;
        return it == boxes_.end() ? Box{} : it->second;
    }
    static Shot shot(const char* name) {
        Shot s = load(shots_ / name);
        EXPECT_TRUE(s.ok()) << name << " was not written";
        if (s.ok()) {
            EXPECT_EQ(s.image->width, 1280);
            EXPECT_EQ(s.image->height, 720);
        }
        return s;
    }

    static inline fs::path shots_;
    static inline std::string output_;
    static inline int status_ = -1;
    static inline std::map<std::string, Box> boxes_;
};

auto buttonFace = [](const std::array<int, 3>& c) { return c[2] > 200 && c[2] > c[0] + 60; };
auto darkInk = [](const std::array<int, 3>& c) { return luma(c) < 110; };

} // namespace

static void checkMenuShowsItsButtonsWithTheirLabels(DesktopTour& t) {
    Shot menu = t.shot("menu.png");
    if (!menu.ok()) return;
    const Box play = t.box("uirect PlayBtn");
    EXPECT_GT(play.w, 100);
    const int area = play.w * play.h;
    EXPECT_GT(menu.count(play, buttonFace), area / 2) << "the Play button's face";
    EXPECT_GT(menu.count(play, darkInk), 20) << "the Play button's label";
}

static void checkRoomShowsTheReticleAndTheCashCounter(DesktopTour& t) {
    Shot room = t.shot("room.png");
    if (!room.ok()) return;
    const Box aim = t.box("uirect rayAim");
    EXPECT_NEAR(aim.x + aim.w / 2, 640, 2);
    EXPECT_NEAR(aim.y + aim.h / 2, 360, 2);
    // The reticle, translucent over the shaded room, stands out from the room around it all over
    // its square (centre and corner alike).
    const auto around = room.at(aim.x - 12, aim.y + aim.h / 2);
    for (const auto& inside : {room.at(aim.x + aim.w / 2, aim.y + aim.h / 2), room.at(aim.x + 1, aim.y + 1)})
        EXPECT_GT(std::abs(luma(inside) - luma(around)) + std::abs(inside[1] - around[1]), 40);

    // "5000" in dark ink on the counter's light plate, top left.
    const Box cash = t.box("uirect cashTxt");
    EXPECT_LT(cash.x, 40);
    EXPECT_LT(cash.y, 40);
    EXPECT_GT(room.count(cash, darkInk), 40) << "the cash counter's digits";
    EXPECT_GT(room.count(cash, [](const std::array<int, 3>& c) { return luma(c) > 180; }), 100) << "its plate";
}

static void checkBoughtBoxStandsOnItsShelf(DesktopTour& t) {
    Shot boxes = t.shot("boxes.png");
    if (!boxes.ok()) return;
    const Box at = t.box("project Box #0");
    // Cardboard (warm, red over blue) around the projected centre, where the reticle leaves it.
    auto cardboard = [](const std::array<int, 3>& c) { return c[0] > c[2] + 40 && c[0] > 90 && c[1] > c[2]; };
    EXPECT_GT(boxes.count({at.x - 30, at.y - 30, 60, 60}, cardboard), 1200);
}

static void checkStorePageShowsProductsAsCards(DesktopTour& t) {
    Shot store = t.shot("store.png");
    if (!store.ok()) return;
    // A card: the product's picture over its name and price, on the button's face.
    const Box product = t.box("uirect Open Frame Rack");
    EXPECT_GT(product.w, 150);
    EXPECT_GT(product.h, 150);
    EXPECT_GT(store.count(product, buttonFace), product.w * product.h / 5);
    EXPECT_GT(store.count(product, darkInk), 40) << "name and price";
    // The open category's tab stands out from the others (white, as the page it opens).
    const Box open = t.box("uirect Rack"), other = t.box("uirect CPU");
    EXPECT_GT(store.count(other, buttonFace), other.w * other.h / 2);
    EXPECT_LT(store.count(open, buttonFace), open.w * open.h / 10);
}

static void checkMiningManagerAndRigPanelShowTheRunningRig(DesktopTour& t) {
    Shot mining = t.shot("mining.png");
    Shot rig = t.shot("rig.png");
    if (!mining.ok() || !rig.ok()) return;
    const Box panel = t.box("uirect MinnerManagerPanel");
    EXPECT_GT(panel.w, 600);
    EXPECT_GT(mining.count(panel, [](const std::array<int, 3>& c) { return luma(c) > 240; }), panel.w * panel.h / 3);
    EXPECT_GT(mining.count(panel, darkInk), 200) << "the rig's row";
    EXPECT_GT(mining.count(panel, buttonFace), 1000) << "the row's buttons";

    const Box info = t.box("uirect rigInfoContainer");
    EXPECT_GT(info.w, 100);
    EXPECT_GT(rig.count(info, darkInk), 100) << "the rig panel's status text";
    // The running rig's coin bursts fly over it: a burst every two seconds, its coins leaving the
    // view within a third of a second, so one of eight pictures a quarter second apart catches them.
    auto coin = [](const std::array<int, 3>& c) { return c[0] > 120 && c[1] > 110 && c[2] < 50; };
    int gold = rig.count({0, 0, 1280, 720}, coin);
    for (int i = 2; i <= 8; ++i)
        if (Shot later = t.shot(("rig" + std::to_string(i) + ".png").c_str()); later.ok())
            gold = std::max(gold, later.count({0, 0, 1280, 720}, coin));
    EXPECT_GT(gold, 300) << "coin sparks";
}

static void checkExchangeGraphShowsItsDots(DesktopTour& t) {
    Shot exchange = t.shot("exchange.png");
    if (!exchange.ok()) return;
    const Box graph = t.box("uirect graphContainer");
    EXPECT_GT(graph.w, 400);
    auto dot = [](const std::array<int, 3>& c) { return c[1] > 200 && c[0] < 140 && c[2] < 160; };
    auto night = [](const std::array<int, 3>& c) { return luma(c) < 60; };
    EXPECT_GT(exchange.count(graph, night), graph.w * graph.h / 2) << "the graph's background";
    EXPECT_GT(exchange.count(graph, dot), 4 * 40) << "at least four dots";
}

static void checkResizedWindowScalesTheUi(DesktopTour& t) {
    Shot small = load(t.shots() / "small.png");
    ASSERT_TRUE(small.ok());
    EXPECT_EQ(small.image->width, 960);
    EXPECT_EQ(small.image->height, 540);
    const Box before = t.box("uirect cashTxt"), after = t.box("uirect cashTxt #2");
    // The canvas keeps 720 units of height: three quarters of the pixels at 540.
    EXPECT_NEAR(after.x, before.x * 0.75, 1);
    EXPECT_NEAR(after.w, before.w * 0.75, 1);
    EXPECT_NEAR(after.h, before.h * 0.75, 1);
    EXPECT_GT(small.count(after, darkInk), 20) << "the counter still reads";
}

// One run of the game serves every check: each is a stage of the same tour.
TEST_F(DesktopTour, PlaysFromTheSplashToARunningRigAndShowsEachScreen) {
    {
        SCOPED_TRACE("MenuShowsItsButtonsWithTheirLabels");
        checkMenuShowsItsButtonsWithTheirLabels(*this);
    }
    {
        SCOPED_TRACE("RoomShowsTheReticleAndTheCashCounter");
        checkRoomShowsTheReticleAndTheCashCounter(*this);
    }
    {
        SCOPED_TRACE("BoughtBoxStandsOnItsShelf");
        checkBoughtBoxStandsOnItsShelf(*this);
    }
    {
        SCOPED_TRACE("StorePageShowsProductsAsCards");
        checkStorePageShowsProductsAsCards(*this);
    }
    {
        SCOPED_TRACE("MiningManagerAndRigPanelShowTheRunningRig");
        checkMiningManagerAndRigPanelShowTheRunningRig(*this);
    }
    {
        SCOPED_TRACE("ExchangeGraphShowsItsDots");
        checkExchangeGraphShowsItsDots(*this);
    }
    {
        SCOPED_TRACE("ResizedWindowScalesTheUi");
        checkResizedWindowScalesTheUi(*this);
    }
}
