#pragma once
// Command-line options of the hashroom executable.

#include "engine/text/DateTime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hashroom {

struct AppOptions {
    bool headless = false;
    bool strict = false;
    std::string dataDir;          // "" = the default data folder
    std::string execFile;         // "" = read console commands from stdin
    std::optional<uint32_t> seed; // none = seeded from the system
    std::string date;             // "" = headless runs start on a fixed date; "YYYY-MM-DD" otherwise
    std::string serverUrl;        // "" = the product server address of the settings asset
    std::string logDir;           // "" = the per-user state folder (engine::LogFile::defaultFolder)
    bool help = false;            // print the usage and exit

    /// Reads `args` (without the program name); nullopt with `error` set on an unknown or incomplete option.
    static std::optional<AppOptions> parse(const std::vector<std::string>& args, std::string* error);
    /// The day of a --date value ("2026-03-05"), none when it is not a real day.
    static std::optional<engine::DateTime> parseDate(const std::string& text);
    /// The usage text: on stdout for --help, on stderr after bad options.
    static std::string usage();
};

} // namespace hashroom
