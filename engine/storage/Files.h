#pragma once
// Whole-file helpers for the data folder. None of them throws: failures return false / nothing and
// describe themselves through the optional error text.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

/// Reads a whole file; nothing when it is missing or unreadable (reason in `error`).
std::optional<std::string> readFile(const std::filesystem::path& path, std::string* error = nullptr);

/// Replaces `path` with `data` so that readers see either the old or the new content, never a mix:
/// writes a temp file in the same folder, checks every write, syncs it, renames it over the target
/// and syncs the folder. On failure the old file stays as it was and the temp file is removed.
bool writeFileAtomic(const std::filesystem::path& path, std::string_view data, std::string* error = nullptr);

/// Deletes a file; true when it is gone afterwards (a missing file counts as removed).
bool removeFile(const std::filesystem::path& path, std::string* error = nullptr);

} // namespace engine
