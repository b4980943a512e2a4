/*
 * Ties the store, the analytics ingest and the web console into one object whose start() binds the
 * address before serving, so a failed bind returns the reason with no serving started.
 */
#include "server/studio/StudioService.h"

namespace server::studio {

// store_ must stay declared first: ingest_ and console_ are both built on it and destroyed before
// it.
StudioService::StudioService(Storage& storage, const std::filesystem::path& databaseFile,
                             const std::filesystem::path& creativeDir, StudioOptions options, std::size_t maxGameBodyBytes)
    : store_(databaseFile), ingest_(storage, store_, maxGameBodyBytes),
      console_(storage, store_, creativeDir, std::move(options)) {}

StudioService::~StudioService() { stop(); }

bool StudioService::start(std::string* error) {
    std::string why;
    if (console_.bind(&why) < 0) {
        if (error) *error = "studio console: " + why;
        return false;
    }
    console_.start();
    return true;
}

} // namespace server::studio
