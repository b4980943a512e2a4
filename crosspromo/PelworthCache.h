#pragma once
// Where the creatives of a title live on the device, and the checks that keep the server's links
// inside that title's cache folder. A link names a file as "<project>/<file path>"; anything
// that could climb out (absolute, "..", NUL, backslash, control or URL characters, a symlink
// leading elsewhere) is refused. Paths are compared after resolving symlinks, one component at
// a time, so "/data/42" is never taken as containing "/data/420/x".

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

class PelworthCache {
public:
    static constexpr std::size_t kMaxLinkLength = 512;
    /// Hours a cached creative is used before it is fetched again.
    static constexpr double kFreshHours = 168;

    /// Why `link` cannot name a cache file of `project`; empty when it can.
    static std::string CheckLink(int32_t project, std::string_view link);
    /// The cache file of `link` under `root` (the data folder), or none with the reason in `why`.
    /// Creates nothing.
    static std::optional<std::filesystem::path> Resolve(const std::filesystem::path& root, int32_t project, std::string_view link,
                                                        std::string* why = nullptr);
    /// True when `inner`, symlinks resolved, lies strictly inside `folder` (resolved too).
    static bool IsInside(const std::filesystem::path& folder, const std::filesystem::path& inner);
    /// The project id a folder name under the data folder reads as; none for other names.
    static std::optional<int32_t> ParseProjectFolder(std::string_view name);
    /// Deletes the cache folder `name` directly under `root` with its content, after checking
    /// again that it is a real folder there and not a link leading elsewhere (a link is removed
    /// as a link). False, with the reason in `why`, when it refused or failed.
    static bool RemoveProjectFolder(const std::filesystem::path& root, const std::string& name, std::string* why = nullptr);
    /// Age of the file at `path` in hours by its last write (the file is written once, whole).
    static std::optional<double> AgeHours(const std::filesystem::path& path);
};
