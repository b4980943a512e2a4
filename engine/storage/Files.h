#pragma once
// Whole-file helpers for the data folder. None of them throws: failures return false / nothing and
// describe themselves through the optional error text.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

/// Largest file readFile takes by default: far beyond any save or settings file we write, small
/// enough to hold in memory.
inline constexpr std::size_t kDefaultMaxFileBytes = std::size_t{256} << 20;

/// Reads a whole file; nothing when it is missing or unreadable (reason in `error`).
std::optional<std::string> readFile(const std::filesystem::path& path, std::string* error = nullptr);
/// Reads a whole file of at most `maxBytes`; a larger one (or one the memory cannot hold) reads
/// as unreadable, with the reason in `error`.
std::optional<std::string> readFile(const std::filesystem::path& path, std::string* error, std::size_t maxBytes);

/// Replaces `path` with `data` so that readers see either the old or the new content, never a mix:
/// writes a temp file in the same folder, checks every write, syncs it, renames it over the target
/// and syncs the folder. On failure the old file stays as it was and the temp file is removed.
bool writeFileAtomic(const std::filesystem::path& path, std::string_view data, std::string* error = nullptr);

/// Removes the temp files writeFileAtomic left beside `path` when a process died mid-write
/// (".name.tmp<pid>-<n>" of a process that no longer runs). Files of a live writer, and any
/// other name, are left alone. Returns how many were removed; failures are logged.
std::size_t removeStaleTempFiles(const std::filesystem::path& path);

/// Deletes a file; true when it is gone afterwards (a missing file counts as removed).
bool removeFile(const std::filesystem::path& path, std::string* error = nullptr);

/// Replaces the call writeFileAtomic syncs its file descriptors with (fsync), so tests can make a
/// sync fail as a broken disk would; nullptr restores fsync.
using FileSyncFunction = int (*)(int fd);
void setFileSyncFunction(FileSyncFunction sync);

} // namespace engine
