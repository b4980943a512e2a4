/*
 * Exercises whole-file reads, atomic replacement and cleanup of abandoned temp files in a real
 * folder, with failures provoked through the operating system or a substituted sync function. A
 * typical test puts known files in place, runs a storage call, then compares content, error text
 * and the folder listing. The file size limit and the sync function apply to the whole process, so
 * the tests that change them also put them back.
 */
#include "engine/storage/Files.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace engine {
namespace {

class FilesTest : public ::testing::Test {
protected:
    test::TempFolder temp;

    void put(const std::string& name, const std::string& text) { std::ofstream(temp / name, std::ios::binary) << text; }
    // Names in the folder; a leftover temp file would show up here.
    std::vector<std::string> names() const {
        // Directory order is unspecified, so the names are sorted to compare equal to a fixed
        // list.
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(temp.path())) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(FilesTest, WriteReplacesAndReadsBack) {
    const std::string big(300000, 'x');
    // The empty text after "first" shows that old bytes do not linger. The explicit length 9 keeps
    // the zero byte and what follows it, since a plain literal would end at "last".
    for (const std::string& content : {std::string("first"), std::string(), big, std::string("last\0byte", 9)}) {
        std::string error;
        ASSERT_TRUE(writeFileAtomic(temp / "save.json", content, &error)) << error;
        // The "?" stands for a failed read, which would otherwise look the same as the empty file.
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
    // The child makes it visible at the end that the failed write left the folder and its content
    // alone.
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
    // Lowers just the soft limit. An unprivileged process could not raise the hard one again, and
    // the restore below would fail.
    rlimit small = old;
    small.rlim_cur = 4;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    // The result is kept and checked after the limit is lifted, because output from a failing
    // check could hit the 4-byte limit too if it goes to a file. With SIGXFSZ ignored, the
    // oversized write returns an error instead of killing the process.
    bool written = writeFileAtomic(temp / "save.json", "new content that is too long", &error);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(written);
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;

    EXPECT_EQ(readFile(temp / "save.json").value_or("?"), "old content");
    EXPECT_EQ(names(), (std::vector<std::string>{"blocker", "folder", "save.json"}));
    EXPECT_EQ(std::filesystem::directory_iterator(temp / "folder")->path().filename(), "inside");
}

TEST_F(FilesTest, FilesBeyondTheLimitReadAsUnreadable) {
    // A sparse file claims 64 GB without using the disk; reading must refuse, not allocate.
    {
        int fd = ::open((temp / "huge.json").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        // Sets the length without writing data. The shift is done in off_t because 64 << 30 does
        // not fit in a 32-bit int.
        ASSERT_EQ(::ftruncate(fd, off_t{64} << 30), 0);
        ::close(fd);
    }
    std::string error;
    EXPECT_FALSE(readFile(temp / "huge.json", &error).has_value());
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    EXPECT_NE(error.find("huge.json"), std::string::npos) << error;

    put("small.json", "0123456789");
    // The limit is inclusive: ten bytes pass a limit of 10 and are refused at 9.
    EXPECT_EQ(readFile(temp / "small.json", &error, 10).value_or("?"), "0123456789");
    EXPECT_FALSE(readFile(temp / "small.json", &error, 9).has_value());
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    // No size to check up front: the limit holds while reading.
    EXPECT_FALSE(readFile("/dev/zero", &error, 1 << 20).has_value());
}

// A disk that fails to sync: the save reports failure and the old content stays; a folder that
// fails to sync after the rename is logged.
TEST_F(FilesTest, FailedSyncIsAFailedWriteAndAFailedFolderSyncIsLogged) {
    put("save.json", "old content");
    // Restores the real sync on every way out of the test, so later tests don't inherit the
    // failing one.
    struct SyncReset {
        ~SyncReset() { setFileSyncFunction(nullptr); }
    } reset;

    // Behaves like a failing fsync: the comma expression sets errno, then returns -1. It fails for
    // the file itself, so the old content must not have been replaced yet.
    setFileSyncFunction([](int) { return errno = EIO, -1; });
    std::string error;
    EXPECT_FALSE(writeFileAtomic(temp / "save.json", "new content", &error));
    EXPECT_NE(error.find("cannot sync"), std::string::npos) << error;
    EXPECT_EQ(readFile(temp / "save.json").value_or("?"), "old content");
    EXPECT_EQ(names(), std::vector<std::string>{"save.json"});

    // Fails for folders and really syncs files, so the write gets past the file's sync and the
    // rename before anything goes wrong. By then the new content is in place, which is why the
    // call still reports success.
    setFileSyncFunction([](int fd) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) return errno = EIO, -1;
        return ::fsync(fd);
    });
    LogCapture log;
    EXPECT_TRUE(writeFileAtomic(temp / "save.json", "new content", &error));
    EXPECT_EQ(readFile(temp / "save.json").value_or("?"), "new content");
    EXPECT_TRUE(log.contains(LogLevel::Warning, "Cannot sync the folder")) << "folder sync failure must be logged";
}

// A pid that is certainly not running: a child that has exited and been reaped.
pid_t deadPid() {
    pid_t child = ::fork();
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or be flushed a second time.
    if (child == 0) ::_exit(0);
    // Until the parent waits for it, an exited child stays a zombie and its pid still counts as
    // existing.
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST_F(FilesTest, StaleTempFilesOfDeadWritersAreRemovedAndNothingElse) {
    const std::string dead = std::to_string(deadPid());
    // The parent process serves as a writer that is alive but is not this one.
    const std::string live = std::to_string(::getppid());
    const std::string self = std::to_string(::getpid());
    put("save.json", "good");
    // Files carrying this process's own pid count as stale too, although it is running.
    const std::vector<std::string> stale{".save.json.tmp" + dead + "-0", ".save.json.tmp" + dead + "-17",
                                         ".save.json.tmp" + self + "-3"};
    const std::vector<std::string> kept{
        ".save.json.tmp" + live + "-1",  // a live writer's file
        ".save.json.tmp" + dead + "-x",  // not our pattern
        ".save.json.tmp" + dead,         // not our pattern
        ".save.json.tmp-1",              // not our pattern
        "save.json.tmp" + dead + "-1",   // not our pattern
        ".other.json.tmp" + dead + "-1", // another file's
    };
    for (const auto& name : stale) put(name, "partial");
    for (const auto& name : kept) put(name, "keep");
    // The name fits the pattern, so it is being a folder that must save it.
    std::filesystem::create_directory(temp / (".save.json.tmp" + dead + "-9")); // never a folder

    // The return value is the number of files removed, here 3.
    EXPECT_EQ(removeStaleTempFiles(temp / "save.json"), stale.size());
    std::vector<std::string> expected = kept;
    expected.push_back("save.json");
    expected.push_back(".save.json.tmp" + dead + "-9");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(), expected);
    // A folder that does not exist has nothing to clean and gives zero.
    EXPECT_EQ(removeStaleTempFiles(temp / "missing-folder" / "save.json"), 0u);
}

} // namespace
} // namespace engine
