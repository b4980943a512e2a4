#include "engine/storage/Files.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

void setError(std::string* error, std::string_view what, const std::filesystem::path& path, int err) {
    if (!error) return;
    *error = std::string(what);
    *error += " \"";
    *error += path.string();
    *error += "\": ";
    *error += std::strerror(err);
}

// Opens a fresh temp file beside the target; the name is unique within this process and O_EXCL
// keeps two processes from sharing one.
int openTemp(const std::filesystem::path& target, std::filesystem::path& tempPath, int& err) {
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "." + target.filename().string() + ".tmp" + std::to_string(::getpid()) + "-" +
                           std::to_string(counter.fetch_add(1));
        tempPath = folder / name;
        int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        err = errno;
        if (err != EEXIST) return -1;
    }
    return -1;
}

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
        if (n == 0) {
            err = EIO;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::optional<std::string> readFile(const std::filesystem::path& path, std::string* error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        setError(error, "cannot open", path, errno);
        return std::nullopt;
    }
    std::string out;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        setError(error, "cannot read", path, EISDIR);
        return std::nullopt;
    }
    if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            setError(error, "cannot read", path, err);
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

bool writeFileAtomic(const std::filesystem::path& path, std::string_view data, std::string* error) {
    std::filesystem::path tempPath;
    int err = 0;
    int fd = openTemp(path, tempPath, err);
    if (fd < 0) {
        setError(error, "cannot create a temp file for", path, err);
        return false;
    }
    auto fail = [&](std::string_view what, int code) {
        if (fd >= 0) ::close(fd);
        ::unlink(tempPath.c_str());
        setError(error, what, path, code);
        return false;
    };
    if (!writeAll(fd, data, err)) return fail("cannot write", err);
    if (::fsync(fd) != 0) return fail("cannot sync", errno);
    int closeResult = ::close(fd);
    fd = -1;
    if (closeResult != 0) return fail("cannot close", errno);
    if (::rename(tempPath.c_str(), path.c_str()) != 0) return fail("cannot replace", errno);

    // The rename is only durable once the folder entry is on disk too.
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool removeFile(const std::filesystem::path& path, std::string* error) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    setError(error, "cannot remove", path, errno);
    return false;
}

} // namespace engine
