#pragma once
// The studio console and the game's analytics endpoint, as the server runs them: one object that
// opens the console's tables, adds the analytics route to the game-facing server and serves the
// console on its own address.

#include "server/Storage.h"
#include "server/studio/AnalyticsIngest.h"
#include "server/studio/StudioConsole.h"
#include "server/studio/StudioStore.h"

#include <httplib.h>

#include <filesystem>
#include <memory>
#include <string>

namespace server::studio {

class StudioService {
public:
    /// Throws std::runtime_error when the console's tables cannot be opened.
    StudioService(Storage& storage, const std::filesystem::path& databaseFile, const std::filesystem::path& creativeDir,
                  StudioOptions options, std::size_t maxGameBodyBytes);
    ~StudioService();

    /// Adds the analytics route to the game-facing server (before it listens).
    void mountGameRoutes(httplib::Server& http) { ingest_.mount(http); }
    /// Binds and starts the console: false with the reason in `error`.
    bool start(std::string* error);
    void stop() { console_.stop(); }
    int consolePort() const { return console_.port(); }
    StudioStore& store() { return store_; }

private:
    StudioStore store_;
    AnalyticsIngest ingest_;
    StudioConsole console_;
};

} // namespace server::studio
