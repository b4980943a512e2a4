/*
 * Checks four groups of shared helpers: finding error words in server replies, writing log lines
 * behind a switch, locating and reading the project's meta file, and converting enum values to
 * names and back. The first two run tables of cases, with SCOPED_TRACE naming the row that failed.
 * The meta file test changes the working directory and the resource root for the whole process, so
 * it has to put both back before it ends.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "framework/core/SharedEnums.h"
#include "framework/core/SharedUtils.h"

using engine::LogCapture;
using engine::LogLevel;

namespace {

TEST(SharedUtilsTest, ErrorWordsInServerReplies) {
    // pbIgnoring is the result expected when the second argument of HasError_PB is true. A reply
    // whose one error word is "failed" then passes, while "failed: invalid id" still counts as an
    // error because of "invalid". Letter case does not matter, and an empty reply is no error.
    struct Case {
        const char* reply;
        bool pbIgnoring, pb, ah;
    };
    const std::vector<Case> cases{
        {"Request FAILED", false, true, true},   {"failed", false, true, true},
        {"Invalid signature", true, true, true}, {"Sorry, no project", true, true, true},
        {"Version MisMatch", true, true, true},  {"failed: invalid id", true, true, true},
        {"{\"Data\": []}", false, false, false}, {"", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(SharedUtils::HasError_PB(c.reply, true), c.pbIgnoring);
        EXPECT_EQ(SharedUtils::HasError_PB(c.reply, false), c.pb);
        EXPECT_EQ(SharedUtils::HasError_AH(c.reply), c.ah);
    }
}

TEST(SharedUtilsTest, LogOperationsWriteInfoWithTheirPrefixOnlyWhenEnabled) {
    using Show = void (*)(std::string_view);
    // The six functions share one signature, so a plain function pointer can hold each. All are
    // expected to log at Info, the warning and error variants too.
    struct Case {
        Show show;
        const char* line;
    };
    const std::vector<Case> cases{
        {SharedUtils::ShowMessage_PB, "Playbase: hello"},  {SharedUtils::ShowWarning_PB, "Playbase: hello"},
        {SharedUtils::ShowError_PB, "Playbase: hello"},    {SharedUtils::ShowMessage_AH, "Yieldwise: hello"},
        {SharedUtils::ShowWarning_AH, "Yieldwise: hello"}, {SharedUtils::ShowError_AH, "Yieldwise: hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A new capture for each row keeps earlier rows out of the count. The disabled call comes
        // first, so the single line found later also shows that it was dropped and not held back.
        LogCapture log;
        SharedUtils::EnableLogs = false;
        c.show("hello");
        EXPECT_TRUE(log.lines().empty());
        SharedUtils::EnableLogs = true;
        c.show("hello");
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, LogLevel::Info);
        EXPECT_EQ(log.lines()[0].text, c.line);
    }
}

// The meta file sits in ProjectSettings beside the asset folder, however the folder is named.
TEST(SharedUtilsTest, MetaFileBesideTheAssetFolder) {
    namespace fs = std::filesystem;
    // The process id keeps test processes running at the same time out of each other's folder.
    const fs::path base = fs::temp_directory_path() / ("hr_meta_" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "assets");
    const fs::path oldCwd = fs::current_path();
    fs::current_path(base);
    const std::string expected = (base / "ProjectSettings" / "ProjectMeta.asset").string();
    // A path ending in a separator has itself without the separator as its parent, and plain
    // "assets" has an empty parent, so simply taking the parent would miss the folder beside it in
    // these forms.
    for (const fs::path& root : {base / "assets", base / "assets" / "", fs::path("assets"), fs::path("./assets/")}) {
        SCOPED_TRACE(root.string());
        engine::Resources::setRoot(root);
        // weakly_canonical accepts a path that does not exist yet, and ProjectSettings is only
        // created further down.
        EXPECT_EQ(fs::weakly_canonical(SharedUtils::GetSavePath()).string(), expected);
    }

    engine::Resources::setRoot(base / "assets");
    EXPECT_FALSE(SharedUtils::GetMeta()) << "no file";
    fs::create_directories(base / "ProjectSettings");
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // GetMeta reads it.
    std::ofstream(expected) << "{}";
    EXPECT_TRUE(SharedUtils::GetMeta());
    std::ofstream(expected) << "{ broken";
    {
        LogCapture log;
        EXPECT_FALSE(SharedUtils::GetMeta());
        EXPECT_EQ(log.count(LogLevel::Error), 1u);
    }

    // Leave the folder before deleting it, otherwise the process would be left with a working
    // directory that is gone.
    fs::current_path(oldCwd);
    engine::Resources::setRoot(HR_ASSETS_DIR);
    fs::remove_all(base);
}

TEST(SharedUtilsTest, EnumNamesTravelExactly) {
    EXPECT_EQ(EnumName(Platforms::UDP), "UDP");
    EXPECT_EQ(EnumName(Brands::Amberfield), "Amberfield");
    EXPECT_EQ(EnumName(Scenes::GamePlay), "GamePlay");
    EXPECT_EQ(EnumName(static_cast<AdTypes>(0)), "") << "AdTypes has no value 0";
    EXPECT_EQ(EnumFromName<AdTypes>("INTERSTITIALVIDEO"), AdTypes::INTERSTITIALVIDEO);
    EXPECT_EQ(EnumFromName<PlacementNames>("LevelComplete"), PlacementNames::LevelComplete);
    EXPECT_FALSE(EnumFromName<PlacementNames>("levelcomplete")) << "names are case-sensitive";
    EXPECT_FALSE(EnumFromName<Platforms>(""));
}

} // namespace
