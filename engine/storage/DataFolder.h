#pragma once
// The persistent data folder: saves, stored preferences and caches live here.

#include <filesystem>
#include <string_view>

namespace engine {

class DataFolder {
public:
    /// The folder in use, created on first use. Default: $XDG_DATA_HOME/Hashroom, else
    /// ~/.local/share/Hashroom, else ./HashroomData when no home is known.
    static std::filesystem::path path();
    /// Uses `folder` from now on (the --data-dir option, tests); an empty path restores the default.
    static void setPath(std::filesystem::path folder);
    /// A file inside the data folder.
    static std::filesystem::path file(std::string_view name);
    /// The per-user default, whatever setPath chose.
    static std::filesystem::path defaultPath();
};

} // namespace engine
