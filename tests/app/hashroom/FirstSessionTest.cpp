// The first-session example: a new player's whole first game day through the computer's windows.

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

// A file that cannot be opened reads as an empty string, so a missing log or save shows up in the
// checks on its text.
std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the script through the shell and returns the exit code, or -1 if the shell did not exit
// normally. The log redirection comes before 2>&1, so stderr lands in the log as well.
int play(const fs::path& data, const fs::path& log) {
    const std::string cmd = std::string(HASHROOM_BINARY) + " --headless --data-dir '" + data.string() + "' --seed 1 --exec '" +
                            HR_SOURCE_DIR + "/scripts/examples/first-session.txt' > '" + log.string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Keeps the lines that begin with "[hud] " and cuts off those six characters. Output order is
// kept, so the test can check messages by position.
std::vector<std::string> hudLines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("[hud] ", 0) == 0) lines.push_back(line.substr(6));
    return lines;
}

TEST(FirstSession, BuysBuildsMinesADaySellsPaysAndMinesAgainTheSameWayEveryRun) {
    // The process id keeps test processes running at the same time apart; the removal clears what
    // an earlier process with the same id left.
    const fs::path folder = fs::temp_directory_path() / ("hashroom_session_test_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "a");
    fs::create_directories(folder / "b");
    ASSERT_EQ(play(folder / "a", folder / "a.log"), 0);
    ASSERT_EQ(play(folder / "b", folder / "b.log"), 0);
    const std::string out = readText(folder / "a.log");
    EXPECT_EQ(out.find("[error]"), std::string::npos) << out;
    // No server answers here: its failed requests are the only warnings.
    for (std::size_t at = out.find("[warning]"); at != std::string::npos; at = out.find("[warning]", at + 1))
        EXPECT_EQ(out.compare(at, 16, "[warning] http: "), 0) << out.substr(at, out.find('\n', at) - at);
    const std::string saved = readText(folder / "a" / "SavedGame.json");
    EXPECT_EQ(saved, readText(folder / "b" / "SavedGame.json")) << "same script and seed, same save";

    std::vector<std::string> hud = hudLines(out);
    // Must be fatal: the checks below index up to hud[12].
    ASSERT_EQ(hud.size(), 13u) << out;
    for (int i = 0; i < 7; ++i) EXPECT_EQ(hud[i], "Component has been purchased and avaiable in storage now.");
    EXPECT_EQ(hud[7], "Mining is start of Rig with id 0");
    EXPECT_EQ(hud[8], "Day Complete. Pay Day expense to continue minning!");
    EXPECT_TRUE(hud[9].ends_with("is added to your crypto wallet")) << hud[9];
    EXPECT_TRUE(hud[10].starts_with("4 coins is Convert to ")) << hud[10];
    EXPECT_EQ(hud[11], "Bill of 11.34 is paid. Now you can start mining!");
    EXPECT_EQ(hud[12], "Mining is start of Rig with id 0");

    const nlohmann::json save = nlohmann::json::parse(saved);
    ASSERT_EQ(save["Rigs"].size(), 1u);
    EXPECT_TRUE(save["Rigs"][0]["isOsInstall"].get<bool>());
    EXPECT_TRUE(save["Rigs"][0]["isMining"].get<bool>());
    EXPECT_FALSE(save["IsBillDue"].get<bool>());
    EXPECT_EQ(save["BillAmount"].get<float>(), 0);
    // Reading as float makes the exact comparison work: 7.56 held as a double does not equal
    // 7.56f.
    EXPECT_EQ(save["TotalWattsConsumed"].get<float>(), 7.56f);
    EXPECT_EQ(save["TotalCryptoCoins"].get<float>(), 0.17f);
    const float rate = save["CurrentCryptoRate"].get<float>();
    EXPECT_EQ(save["OldCoinRates"].back().get<float>(), rate) << "the exchange opened once";
    // Four coins sold at the rate, less the bill: a rate of 10 would give 1200 + 40 - 11.34 =
    // 1228.66. The comparison allows for float rounding.
    EXPECT_FLOAT_EQ(save["Dollars"].get<float>(), 1200.0f + 4 * rate - 11.34f);
    EXPECT_EQ(save["Dates"].back(), "1/2/2026") << "one game day passed";
    // A fatal check above returns before this, which leaves the logs and saves on disk to look at.
    fs::remove_all(folder);
}

} // namespace
