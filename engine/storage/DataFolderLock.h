#pragma once
// Exclusive use of a data folder by one process: an flock on ".lock" inside it, held while the
// object lives and dropped by the system when the process dies, so a crash never leaves it stuck.

#include <filesystem>
#include <optional>
#include <string>

namespace engine {

class DataFolderLock {
public:
    /// The name of the lock file inside the folder.
    static constexpr const char* kFileName = ".lock";

    /// Locks `folder` (created when missing). Nothing when another process holds it or the lock
    /// cannot be taken; `error` then says which (naming the holder's pid when known).
    static std::optional<DataFolderLock> acquire(const std::filesystem::path& folder, std::string* error = nullptr);

    DataFolderLock(DataFolderLock&& other) noexcept;
    DataFolderLock& operator=(DataFolderLock&& other) noexcept;
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;
    ~DataFolderLock();

    const std::filesystem::path& folder() const { return folder_; }

private:
    DataFolderLock(std::filesystem::path folder, int fd) : folder_(std::move(folder)), fd_(fd) {}
    std::filesystem::path folder_;
    int fd_ = -1;
};

} // namespace engine
