/*
 * Checks where per-user data and logs go, and that a folder under the older spelling is taken
 * over. The fixture points HOME at a temp folder and clears the XDG variables, so the results
 * don't depend on the account running the tests. The tests then change the environment or the
 * folders and ask for the paths again.
 */
#include "engine/storage/DataFolder.h"
#include "engine/storage/LogFile.h"
#include "tests/engine/storage/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {
namespace {

// The per-user folders under a temp home; the environment is put back afterwards.
class PerUserFolders : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME"}) {
            const char* value = std::getenv(name);
            // An unset variable is saved as nullopt, distinct from an empty one, so TearDown can
            // unset it again.
            saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
            ::unsetenv(name);
        }
        ::setenv("HOME", home.path().c_str(), 1);
        // Drops a folder set earlier in the process, so the environment decides.
        DataFolder::setPath({});
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
        DataFolder::setPath({});
    }
    test::TempFolder home;

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(PerUserFolders, DataAndLogsUseOneFolderNameUnderTheUsersFolders) {
    EXPECT_EQ(DataFolder::path(), home / ".local/share/hashroom");
    EXPECT_EQ(LogFile::defaultFolder(), home / ".local/state/hashroom");
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
    // The XDG variables win over HOME, and the change shows without another setPath.
    EXPECT_EQ(DataFolder::path(), home / "data/hashroom");
    EXPECT_EQ(LogFile::defaultFolder(), home / "state/hashroom");
}

TEST_F(PerUserFolders, AnOlderBuildsFolderIsMovedWithItsSave) {
    std::filesystem::create_directories(home / ".local/share/Hashroom");
    std::ofstream(home / ".local/share/Hashroom/SavedGame.json") << "{}";
    // Asking for the path is what performs the move.
    EXPECT_EQ(DataFolder::path(), home / ".local/share/hashroom");
    EXPECT_TRUE(std::filesystem::exists(home / ".local/share/hashroom/SavedGame.json"));
    // The two names differ only in the case of one letter, so this needs a case-sensitive file
    // system.
    EXPECT_FALSE(std::filesystem::exists(home / ".local/share/Hashroom"));

    // Both there: the new one is used and the old one left alone.
    std::filesystem::create_directories(home / ".local/share/Hashroom");
    DataFolder::setPath({});
    EXPECT_EQ(DataFolder::path(), home / ".local/share/hashroom");
    EXPECT_TRUE(std::filesystem::exists(home / ".local/share/Hashroom"));
}

} // namespace
} // namespace engine
