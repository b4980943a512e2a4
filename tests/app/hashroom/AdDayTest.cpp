// The ad-day example: a day in the room with the test ad network, from the splash to the paid bill.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class AdDay : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("hashroom_ad_day_test_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "data");
        // Consent settled earlier; no product server, so nothing outside this machine is asked.
        std::ofstream(folder / "data" / "Preferences.json") << R"({"int":{"ConsentGiven":1},"float":{},"string":{}})";
    }
    void TearDown() override { fs::remove_all(folder); }

    // Runs `script` (the example with `extra` lines before its last `quit`); returns the exit status.
    int play(const std::string& extra = {}) {
        std::string script = readText(std::string(HR_SOURCE_DIR) + "/scripts/examples/ad-day.txt");
        if (!extra.empty()) script.insert(script.rfind("quit"), extra);
        std::ofstream(folder / "script.txt", std::ios::binary) << script;
        const std::string cmd = std::string(HASHROOM_BINARY) + " --headless --data-dir '" + (folder / "data").string() +
                                "' --seed 1 --server http://127.0.0.1:1/ --exec '" + (folder / "script.txt").string() + "' > '" +
                                (folder / "out.log").string() + "' 2>&1";
        const int status = std::system(cmd.c_str());
        out = readText(folder / "out.log");
        lines = linesOf(out);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Index of the first line at or after `from` that contains `part`, or -1.
    int find(const std::string& part, int from = 0) const {
        for (std::size_t i = std::size_t(from); i < lines.size(); ++i)
            if (lines[i].find(part) != std::string::npos) return int(i);
        return -1;
    }

    fs::path folder;
    std::string out;
    std::vector<std::string> lines;
};

TEST_F(AdDay, TheDaysAdIsShownAndClosedAndTheLoanPaysOnceForOneWatchedVideo) {
    ASSERT_EQ(play(), 0);
    EXPECT_EQ(out.find("[error]"), std::string::npos) << out;
    // No server answers here: its failed requests are the only warnings.
    for (std::size_t at = out.find("[warning]"); at != std::string::npos; at = out.find("[warning]", at + 1))
        EXPECT_EQ(out.compare(at, 16, "[warning] http: "), 0) << out.substr(at, out.find('\n', at) - at);
    EXPECT_EQ(out.find("run \"ad start\""), std::string::npos) << "the game made its own controller";

    // The order a player sees: the day ends, its placement ad comes up and is closed; then the
    // rewarded video of the loan offer, its reward and the dollars it brought.
    const int dayEnd = find("[hud] Day Complete. Pay Day expense to continue minning!");
    const int placement = find("Playbase: Show Advertisement Called ----------> Placement Name : LevelComplete", dayEnd);
    const int shown = find("[info] [ad] interstitial shown", placement);
    const int closed = find("[info] [ad] interstitial closed", shown);
    const int video = find("[info] [ad] rewarded video shown", closed);
    const int watched = find("[info] [ad] rewarded video watched to the end", video);
    const int cash = find("[info] cashTxt (active) text=\"1700\"", watched);
    const int paid = find("[hud] Bill of 11.34 is paid. Now you can start mining!", cash);
    const int after = find("[info] cashTxt (active) text=\"1688.66\"", paid);
    EXPECT_GE(dayEnd, 0) << out;
    for (int index : {placement, shown, closed, video, watched, cash, paid, after}) EXPECT_GE(index, 0) << out;
    EXPECT_GE(find("[info]   LoanSuccess (active)", watched), 0) << "the loan's success panel";

    // 1200 left after the starter rig, 500 of the loan, less the day's bill.
    const nlohmann::json save = nlohmann::json::parse(readText(folder / "data" / "SavedGame.json"));
    EXPECT_FLOAT_EQ(save["Dollars"].get<float>(), 1200.0f + 500.0f - 11.34f);
    EXPECT_FALSE(save["IsBillDue"].get<bool>());

    // Analytics: the menu's scene start, the day's interstitial and the rewarded video with its reward.
    int progression = 0, interstitials = 0, videos = 0, rewards = 0;
    for (const std::string& line : linesOf(readText(folder / "data" / "analytics.jsonl"))) {
        const nlohmann::json e = nlohmann::json::parse(line, nullptr, false);
        ASSERT_TRUE(e.is_object()) << line;
        const nlohmann::json& p = e["params"];
        if (e["event"] == "progression" && p["progression01"] == "MainMenu" && p["status"] == "Start") ++progression;
        if (e["event"] != "ad") continue;
        if (p["adType"] == "Interstitial" && p["action"] == "Show") ++interstitials;
        if (p["adType"] == "RewardedVideo" && p["action"] == "Show") ++videos;
        if (p["adType"] == "RewardedVideo" && p["action"] == "RewardReceived") ++rewards;
    }
    EXPECT_EQ(progression, 1);
    EXPECT_EQ(interstitials, 1);
    EXPECT_EQ(videos, 1);
    EXPECT_EQ(rewards, 1);
}

TEST_F(AdDay, AnotherOfferWithoutAnotherVideoPaysNothing) {
    // Back in the loan window after the video: asking again with no ad on screen grants nothing,
    // and a second video pays a second loan, exactly one more.
    ASSERT_EQ(play("ad complete\n"
                   "goto Computer\n"
                   "aim Computer\n"
                   "press useCompBtn\n"
                   "wait 1.2\n"
                   "press OpenBill\n"
                   "press CheckLoan\n"
                   "dump cashTxt\n"
                   "press ShowRewardVideo\n"
                   "wait 0.5\n"
                   "ad complete\n"
                   "ad complete\n"
                   "dump cashTxt\n"),
              0);
    const int first = find("[error] line ");
    ASSERT_GE(first, 0) << out;
    EXPECT_NE(lines[std::size_t(first)].find("ad: no rewarded video is on screen"), std::string::npos) << out;
    const int unchanged = find("[info] cashTxt (active) text=\"1688.66\"", first);
    const int second = find("ad: no rewarded video is on screen", find("[info] [ad] rewarded video watched to the end", first));
    const int paidOnce = find("[info] cashTxt (active) text=\"2188.66", second);
    EXPECT_GE(unchanged, 0) << out;
    EXPECT_GE(second, 0) << out;
    EXPECT_GE(paidOnce, 0) << out;
    const nlohmann::json save = nlohmann::json::parse(readText(folder / "data" / "SavedGame.json"));
    EXPECT_FLOAT_EQ(save["Dollars"].get<float>(), 1200.0f + 2 * 500.0f - 11.34f);
}

} // namespace
