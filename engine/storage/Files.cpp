/*
 * Reads, replaces and deletes whole files through POSIX calls, turning failures into a result plus
 * an optional message. A write goes to a temp file beside the target, is synced, and is then
 * renamed over it. The temp name carries the writer's pid, which the cleanup pass later parses
 * back to tell a dead process's leftovers from a live writer's file. A process-wide count of
 * running writes settles the case where that pid is our own.
 */
#include "engine/storage/Files.h"

#include "engine/core/Log.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

std::atomic<FileSyncFunction> syncFunction{nullptr};
// Writes of this process between creating their temp file and renaming or removing it.
std::atomic<int> writesInFlight{0};

// The pointer is loaded once, so a concurrent setFileSyncFunction cannot turn it null between the
// test and the call.
int syncFd(int fd) {
    FileSyncFunction f = syncFunction.load();
    return f ? f(fd) : ::fsync(fd);
}

// Takes the error code by value: callers pass errno at the moment of failure, before later calls
// can change it.
void setError(std::string* error, std::string_view what, const std::filesystem::path& path, int err) {
    if (!error) return;
    *error = std::string(what);
    *error += " \"";
    *error += path.string();
    *error += "\": ";
    *error += std::strerror(err);
}

// For "save.json" this gives ".save.json.tmp". openTemp builds names from it and
// removeStaleTempFiles searches by it, so both must keep using the same form.
std::string tempPrefix(const std::filesystem::path& target) { return "." + target.filename().string() + ".tmp"; }

// Opens a fresh temp file beside the target; the name is unique within this process and O_EXCL
// keeps two processes from sharing one.
int openTemp(const std::filesystem::path& target, std::filesystem::path& tempPath, int& err) {
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    // A name can already exist, for example left by an earlier process with the same pid. Only
    // that case moves on to the next counter value; other errors end the search at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = tempPrefix(target) + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
        tempPath = folder / name;
        int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        err = errno;
        if (err != EEXIST) return -1;
    }
    return -1;
}

// write may accept fewer bytes than asked, so the loop advances by what was taken until nothing is
// left. An interrupted call is simply repeated.
bool writeAll(int fd, std::string_view data, int& err) {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        // A zero return sets no errno and would make the loop spin, so it is reported as an I/O
        // error.
        if (n == 0) {
            err = EIO;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// The pid in "<prefix><pid>-<n>", or 0 when the rest of the name is not of that form.
pid_t tempOwner(std::string_view rest) {
    std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == rest.size()) return 0;
    long pid = 0;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + dash, pid);
    // The end check rejects text such as "12x-3", where parsing stops before the dash. Zero is
    // refused because it doubles as the "not ours" result, and kill would take it as our own
    // process group.
    if (ec != std::errc() || end != rest.data() + dash || pid <= 0) return 0;
    for (char c : rest.substr(dash + 1))
        if (c < '0' || c > '9') return 0;
    return static_cast<pid_t>(pid);
}

bool processRuns(pid_t pid) {
    if (pid == ::getpid()) return writesInFlight.load() > 0; // an earlier process with our pid
    // Signal 0 delivers nothing and only checks that the process exists. EPERM means it does, but
    // belongs to another user.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

} // namespace

std::optional<std::string> readFile(const std::filesystem::path& path, std::string* error) {
    return readFile(path, error, kDefaultMaxFileBytes);
}

std::optional<std::string> readFile(const std::filesystem::path& path, std::string* error, std::size_t maxBytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        setError(error, "cannot open", path, errno);
        return std::nullopt;
    }
    // The code arrives by value, so close cannot overwrite the errno being reported.
    auto fail = [&](std::string_view what, int err) -> std::optional<std::string> {
        ::close(fd);
        setError(error, what, path, err);
        return std::nullopt;
    };
    struct stat st {};
    // If fstat fails, st stays zeroed and the read loop alone enforces the limit.
    if (::fstat(fd, &st) == 0) {
        if (S_ISDIR(st.st_mode)) return fail("cannot read", EISDIR);
        // The size alone may be a lie (a sparse file of many gigabytes): refuse before reading.
        if (st.st_size > 0 && static_cast<unsigned long long>(st.st_size) > maxBytes)
            return fail("too large (" + std::to_string(st.st_size) + " bytes, limit " + std::to_string(maxBytes) + ") to read",
                        EFBIG);
    }
    try {
        std::string out;
        if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
        char buffer[65536];
        while (true) {
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0) {
                if (errno == EINTR) continue;
                return fail("cannot read", errno);
            }
            if (n == 0) break;
            // Also for files that grow while read, or report no size (pipes, /proc).
            if (out.size() + static_cast<std::size_t>(n) > maxBytes)
                return fail("too large (limit " + std::to_string(maxBytes) + " bytes) to read", EFBIG);
            out.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fd);
        return out;
    } catch (const std::bad_alloc&) {
        // The partly filled string is already destroyed here, so its memory is free again for
        // building the message.
        return fail("out of memory reading", ENOMEM);
    } catch (const std::length_error&) {
        return fail("out of memory reading", ENOMEM);
    }
}

bool writeFileAtomic(const std::filesystem::path& path, std::string_view data, std::string* error) {
    std::filesystem::path tempPath;
    int err = 0;
    // Must be counted before openTemp creates the file and until it is renamed or unlinked;
    // otherwise a cleanup on another thread could delete a temp file still being written.
    struct InFlight {
        InFlight() { ++writesInFlight; }
        ~InFlight() { --writesInFlight; }
    } inFlight;
    int fd = openTemp(path, tempPath, err);
    if (fd < 0) {
        setError(error, "cannot create a temp file for", path, err);
        return false;
    }
    // Sees fd by reference, so once it is set to -1 the descriptor is not closed a second time.
    auto fail = [&](std::string_view what, int code) {
        if (fd >= 0) ::close(fd);
        ::unlink(tempPath.c_str());
        setError(error, what, path, code);
        return false;
    };
    if (!writeAll(fd, data, err)) return fail("cannot write", err);
    // The data must reach the disk before the rename, or a power loss could leave the target's
    // name on incomplete content.
    if (syncFd(fd) != 0) return fail("cannot sync", errno);
    int closeResult = ::close(fd);
    fd = -1;
    if (closeResult != 0) return fail("cannot close", errno);
    if (::rename(tempPath.c_str(), path.c_str()) != 0) return fail("cannot replace", errno);

    // The rename is only durable once the folder entry is on disk too. The new content is in
    // place either way, so a failure here is worth a warning, not a failed write.
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        Log::warning("Cannot open the folder of \"" + path.string() + "\" to sync it: " + std::strerror(errno));
    } else {
        if (syncFd(dirFd) != 0)
            Log::warning("Cannot sync the folder of \"" + path.string() +
                         "\"; a power loss may undo the write: " + std::strerror(errno));
        ::close(dirFd);
    }
    return true;
}

std::size_t removeStaleTempFiles(const std::filesystem::path& path) {
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    const std::string prefix = tempPrefix(path);
    std::size_t removed = 0;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // A name equal to the prefix has no pid part and is skipped too.
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        pid_t pid = tempOwner(std::string_view(name).substr(prefix.size()));
        // For "save.json", ".save.json.tmp812-3" yields pid 812, and the file goes only if no
        // process 812 exists.
        if (pid == 0 || processRuns(pid)) continue;
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        // ENOENT means someone else removed the file first: neither counted nor logged.
        if (::unlink(it->path().c_str()) == 0) ++removed;
        else if (errno != ENOENT)
            Log::warning("Cannot remove the stale temp file \"" + it->path().string() + "\": " + std::strerror(errno));
    }
    if (ec && ec != std::errc::no_such_file_or_directory)
        Log::warning("Cannot look for stale temp files in \"" + folder.string() + "\": " + ec.message());
    return removed;
}

bool removeFile(const std::filesystem::path& path, std::string* error) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    setError(error, "cannot remove", path, errno);
    return false;
}

// Applies process-wide. A successful write calls the function first for the temp file, where
// failure aborts the write, then for the folder if it opens, where failure only warns.
void setFileSyncFunction(FileSyncFunction sync) { syncFunction.store(sync); }

} // namespace engine
