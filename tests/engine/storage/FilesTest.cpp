#include "engine/storage/Files.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/resource.h>

namespace engine {
namespace {

class FilesTest : public ::testing::Test {
protected:
    test::TempFolder temp;

    void put(const std::string& name, const std::string& text) {
        std::ofstream(temp / name, std::ios::binary) << text;
    }
    // Names in the folder; a leftover temp file would show up here.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(temp.path())) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(FilesTest, WriteReplacesAndReadsBack) {
    const std::string big(300000, 'x');
    for (const std::string& content : {std::string("first"), std::string(), big, std::string("last\0byte", 9)}) {
        std::string error;
        ASSERT_TRUE(writeFileAtomic(temp / "save.json", content, &error)) << error;
        EXPECT_EQ(readFile(temp / "save.json").value_or("?"), content);
    }
    EXPECT_EQ(names(), std::vector<std::string>{"save.json"});

    std::string error;
    EXPECT_FALSE(readFile(temp / "missing.json", &error).has_value());
    EXPECT_NE(error.find("missing.json"), std::string::npos);
    EXPECT_TRUE(removeFile(temp / "save.json"));
    EXPECT_TRUE(removeFile(temp / "save.json")); // already gone counts as removed
    EXPECT_TRUE(names().empty());
}

TEST_F(FilesTest, FailedWriteKeepsOldContentAndLeavesNoTempFile) {
    put("save.json", "old content");
    put("blocker", "a file where a folder should be");
    std::filesystem::create_directories(temp / "folder" / "inside");

    struct Case {
        const char* what;
        std::filesystem::path target;
    };
    const Case cases[] = {
        {"parent is a file", temp / "blocker" / "save.json"},
        {"target is a folder", temp / "folder"},
        {"parent missing", temp / "nowhere" / "save.json"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(writeFileAtomic(c.target, "new content", &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }

    // A write that fails halfway: the file size limit stops it after 4 bytes.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 4;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    bool written = writeFileAtomic(temp / "save.json", "new content that is too long", &error);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(written);
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;

    EXPECT_EQ(readFile(temp / "save.json").value_or("?"), "old content");
    EXPECT_EQ(names(), (std::vector<std::string>{"blocker", "folder", "save.json"}));
    EXPECT_EQ(std::filesystem::directory_iterator(temp / "folder")->path().filename(), "inside");
}

} // namespace
} // namespace engine
