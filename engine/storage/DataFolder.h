#pragma once
// The persistent data folder: saves, stored preferences and caches live here.

#include <filesystem>
#include <string_view>

namespace engine {

class DataFolder {
public:
    /// The one folder name under the per-user data, config and state folders.
    static constexpr std::string_view kAppFolderName = "hashroom";

    /// The folder in use, created on first use. Default: $XDG_DATA_HOME/hashroom, else
    /// ~/.local/share/hashroom, else ./HashroomData when no home is known. A default folder of
    /// an older build ("Hashroom") is moved to the new name on first use, when that is free.
    static std::filesystem::path path();
    /// Uses `folder` from now on (the --data-dir option, tests); an empty path restores the default.
    static void setPath(std::filesystem::path folder);
    /// A file inside the data folder.
    static std::filesystem::path file(std::string_view name);
    /// The per-user default, whatever setPath chose.
    static std::filesystem::path defaultPath();
    /// Where older builds kept the per-user default.
    static std::filesystem::path formerDefaultPath();
};

} // namespace engine
