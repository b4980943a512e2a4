#include "engine/storage/DataFolder.h"

#include "engine/core/Log.h"

#include <cstdlib>
#include <mutex>
#include <system_error>

namespace engine {

namespace {

struct State {
    std::mutex mutex;
    std::filesystem::path chosen;  // empty: the default
    std::filesystem::path created; // last folder made sure of
};

State& state() {
    static State s;
    return s;
}

void ensureExists(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) Log::error("Cannot create the data folder \"" + folder.string() + "\": " + ec.message());
}

} // namespace

std::filesystem::path DataFolder::defaultPath() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "Hashroom";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "Hashroom";
    return std::filesystem::path("HashroomData");
}

std::filesystem::path DataFolder::path() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    std::filesystem::path folder = s.chosen.empty() ? defaultPath() : s.chosen;
    if (folder != s.created) {
        ensureExists(folder);
        s.created = folder;
    }
    return folder;
}

void DataFolder::setPath(std::filesystem::path folder) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.chosen = std::move(folder);
    s.created.clear();
}

std::filesystem::path DataFolder::file(std::string_view name) { return path() / name; }

} // namespace engine
