/*
 * Keeps one process-wide identity record, built on first use, which the getters read and the
 * setters change in place. The quality level is an index into the names list, so its range follows
 * that list.
 */
#include "engine/core/Application.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <algorithm>

namespace engine {
namespace {

struct Identity {
    std::string productName = "Hashroom";
    std::string version = "1.0.0";
    int quality = 2;
};

Identity& identity() {
    static Identity id;
    return id;
}

} // namespace

const std::string& Application::productName() { return identity().productName; }
const std::string& Application::version() { return identity().version; }

void Application::setIdentity(std::string productName, std::string version) {
    identity().productName = std::move(productName);
    identity().version = std::move(version);
}

const std::vector<std::string>& Application::qualityNames() {
    static const std::vector<std::string> names{"Low", "Medium", "High"};
    return names;
}

int Application::qualityLevel() { return identity().quality; }

void Application::setQualityLevel(int level) {
    const int top = static_cast<int>(qualityNames().size()) - 1;
    // With three names top is 2, so 5 is stored as 2 and -1 as 0.
    if (level < 0 || level > top) Log::warning("Quality level " + std::to_string(level) + " is out of range; clamped");
    identity().quality = std::clamp(level, 0, top);
}

void Application::quit() {
    // Asked first because get() would start a default engine when none is running.
    if (Engine::exists()) Engine::get().quit();
}

} // namespace engine
