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
    std::filesystem::path created; // last folder asked for and made sure of
    std::filesystem::path inUse;   // where that request led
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

namespace {

std::filesystem::path perUserData(std::string_view name) {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / name;
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".local" / "share" / name;
    return {};
}

// Progress saved by an older build must not look lost after an update.
void adoptFormerDefault(const std::filesystem::path& folder) {
    const std::filesystem::path former = DataFolder::formerDefaultPath();
    std::error_code ec;
    // On a case-insensitive disk both names are one folder.
    if (former.empty() || std::filesystem::exists(folder, ec) || !std::filesystem::is_directory(former, ec)) return;
    std::filesystem::rename(former, folder, ec);
    if (ec)
        Log::warning("Cannot move the data folder \"" + former.string() + "\" to \"" + folder.string() + "\": " + ec.message() +
                     "; it is used where it is");
    else Log::info("Data folder moved from \"" + former.string() + "\" to \"" + folder.string() + "\"");
}

} // namespace

std::filesystem::path DataFolder::defaultPath() {
    std::filesystem::path folder = perUserData(kAppFolderName);
    return folder.empty() ? std::filesystem::path("HashroomData") : folder;
}

std::filesystem::path DataFolder::formerDefaultPath() { return perUserData("Hashroom"); }

std::filesystem::path DataFolder::path() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    std::filesystem::path asked = s.chosen.empty() ? defaultPath() : s.chosen;
    if (asked != s.created) {
        s.inUse = asked;
        if (s.chosen.empty()) {
            adoptFormerDefault(asked);
            // Not moved (the rename failed): keep using the old folder rather than start afresh.
            std::error_code ec;
            const std::filesystem::path former = formerDefaultPath();
            if (!former.empty() && !std::filesystem::exists(asked, ec) && std::filesystem::is_directory(former, ec))
                s.inUse = former;
        }
        ensureExists(s.inUse);
        s.created = asked;
    }
    return s.inUse;
}

void DataFolder::setPath(std::filesystem::path folder) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.chosen = std::move(folder);
    s.created.clear();
}

std::filesystem::path DataFolder::file(std::string_view name) { return path() / name; }

} // namespace engine
