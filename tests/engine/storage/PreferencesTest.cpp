/*
 * Checks that the static Preferences store keeps its values in Preferences.json inside the current
 * DataFolder. Values are set, then read back after a reload or a change of folder, so the answers
 * have to come from the file of that folder. No test calls a save function: setting a value is
 * enough.
 */
#include "engine/storage/Preferences.h"

#include "engine/core/Log.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Files.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace engine {
namespace {

// The folder path is shared state. TearDown resets it before temp is destroyed, so it does not
// point at a removed folder.
class PreferencesTest : public ::testing::Test {
protected:
    test::TempFolder temp;
    void SetUp() override { DataFolder::setPath(temp.path()); }
    void TearDown() override { DataFolder::setPath({}); }
};

TEST_F(PreferencesTest, ValuesSurviveReloadWithTheirTypes) {
    Preferences::setInt("Coins", 12);
    Preferences::setFloat("Volume", 5.0f);
    Preferences::setFloat("Tiny", 1e-7f);
    Preferences::setString("Name", "R\xC3\xA9my \"1\"");
    Preferences::setInt("Gone", 1);
    Preferences::deleteKey("Gone");
    Preferences::setInt("Switch", 3);
    Preferences::setString("Switch", "now text"); // one type per key

    Preferences::reload();
    EXPECT_EQ(Preferences::getInt("Coins"), 12);
    EXPECT_EQ(Preferences::getFloat("Volume"), 5.0f);
    EXPECT_EQ(Preferences::getFloat("Tiny"), 1e-7f);
    EXPECT_EQ(Preferences::getString("Name"), "R\xC3\xA9my \"1\"");
    EXPECT_FALSE(Preferences::hasKey("Gone"));
    EXPECT_EQ(Preferences::getString("Switch"), "now text");
    EXPECT_EQ(Preferences::getInt("Switch", -1), -1); // asked as another type: default
    // An int is not converted to a float, so the caller's default comes back. Volume, a whole
    // 5.0f, must likewise still be a float after the reload.
    EXPECT_EQ(Preferences::getFloat("Coins", 2.5f), 2.5f);
    EXPECT_EQ(Preferences::getString("Missing", "def"), "def");
    EXPECT_TRUE(std::filesystem::exists(temp / "Preferences.json"));
}

TEST_F(PreferencesTest, FollowsTheDataFolderAndKeepsAnUnreadableFile) {
    Preferences::setInt("Level", 4);
    test::TempFolder other;
    { std::ofstream(other / "Preferences.json") << "{ not json"; }
    // The capture has to exist before the folder changes, or the warning about the unreadable file
    // could be missed.
    LogCapture log;
    DataFolder::setPath(other.path());
    EXPECT_FALSE(Preferences::hasKey("Level"));
    EXPECT_TRUE(log.contains(LogLevel::Warning, "unreadable"));
    EXPECT_EQ(readFile(other / "Preferences.json.bad").value_or(""), "{ not json");

    Preferences::setInt("Level", 9);
    DataFolder::setPath(temp.path());
    EXPECT_EQ(Preferences::getInt("Level"), 4);
    DataFolder::setPath(other.path());
    EXPECT_EQ(Preferences::getInt("Level"), 9);
}

} // namespace
} // namespace engine
