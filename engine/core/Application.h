#pragma once
// What the running program knows about itself: product name, version, quality level, quit.

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Application {
public:
    /// Product name shown to players ("Hashroom").
    static const std::string& productName();
    /// Application version text ("1.0.0").
    static const std::string& version();
    /// Set by the executable at start-up.
    static void setIdentity(std::string productName, std::string version);

    /// Names of the graphics quality levels, lowest first.
    static const std::vector<std::string>& qualityNames();
    /// Current quality level (index into qualityNames()).
    static int qualityLevel();
    /// Clamps to the known levels; a value outside them logs a warning.
    static void setQualityLevel(int level);

    /// Asks the running engine to quit at the end of the frame.
    static void quit();
};

} // namespace engine
