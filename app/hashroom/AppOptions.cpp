/*
 * Turns the command line into an AppOptions value, or into one error message. parse walks the
 * arguments once from left to right, and an option that takes a value consumes the next argument
 * too. The first bad argument ends the walk with nullopt, so no half-filled options reach the
 * caller. When an option is repeated, the last value wins.
 */
#include "app/hashroom/AppOptions.h"

#include "engine/text/Parse.h"

#include <charconv>

namespace hashroom {

// Both parse, to check a --date value, and main, to turn the stored text into a calendar day, go
// through here, so the two can't disagree on the format.
std::optional<engine::DateTime> AppOptions::parseDate(const std::string& text) {
    return engine::parseDate(text, "yyyy'-'MM'-'dd");
}

std::optional<AppOptions> AppOptions::parse(const std::vector<std::string>& args, std::string* error) {
    AppOptions options;
    // `error` may be null, in which case the message is dropped. On success it is left untouched.
    auto fail = [error](std::string text) -> std::optional<AppOptions> {
        if (error) *error = std::move(text);
        return std::nullopt;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Every branch below that reads args[++i] must be listed here, since the bounds check
        // depends on it. With "--seed" as the last of 3 arguments, i + 1 is 3 and parsing stops
        // before the read.
        const bool takesValue = arg == "--data-dir" || arg == "--exec" || arg == "--seed" || arg == "--date" ||
                                arg == "--server" || arg == "--log-dir";
        if (takesValue && i + 1 >= args.size()) return fail("option " + arg + " needs a value");
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            // Returns at once, so mistakes after --help go unreported, while those before it have
            // already failed.
            return options;
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--strict") {
            options.strict = true;
        } else if (arg == "--data-dir") {
            options.dataDir = args[++i];
            // An empty value would silently mean the per-user folder.
            if (options.dataDir.empty()) return fail("--data-dir needs a folder, not an empty value");
        } else if (arg == "--log-dir") {
            options.logDir = args[++i];
            if (options.logDir.empty()) return fail("--log-dir needs a folder, not an empty value");
        } else if (arg == "--exec") {
            options.execFile = args[++i];
        } else if (arg == "--server") {
            const std::string& value = args[++i];
            if (value.rfind("http://", 0) != 0 && value.rfind("https://", 0) != 0)
                return fail("--server needs an http:// or https:// address, not \"" + value + "\"");
            options.serverUrl = value;
        } else if (arg == "--seed") {
            const std::string& value = args[++i];
            uint32_t seed = 0;
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seed);
            // from_chars stops at the first non-digit, so "12x" parses as 12 and only the end
            // check rejects it. "-1" and "4294967296" fail through ec.
            if (value.empty() || ec != std::errc() || end != value.data() + value.size())
                return fail("--seed needs a whole number from 0 to 4294967295, not \"" + value + "\"");
            options.seed = seed;
        } else if (arg == "--date") {
            const std::string& value = args[++i];
            if (!parseDate(value)) return fail("--date needs a real day as YYYY-MM-DD, not \"" + value + "\"");
            // Kept as text, but already known to parse: main dereferences parseDate's result
            // without checking it.
            options.date = value;
        } else {
            return fail("unknown option \"" + arg + "\"");
        }
    }
    return options;
}

std::string AppOptions::usage() {
    return "usage: hashroom [--headless] [--data-dir DIR] [--exec FILE] [--seed N] [--strict]\n"
           "                [--date YYYY-MM-DD] [--server URL] [--log-dir DIR] [--help]\n"
           "  --headless         no window; the clock moves only while a console script waits\n"
           "  --data-dir DIR     keep saves and preferences in DIR (default $XDG_DATA_HOME/hashroom,\n"
           "                     else ~/.local/share/hashroom)\n"
           "  --exec FILE        run the console script FILE (default: console commands from stdin)\n"
           "  --seed N           seed the random generator (0 to 4294967295)\n"
           "  --strict           stop at the first console error and exit with status 1\n"
           "  --date YYYY-MM-DD  the day game days are dated from (default: 2026-01-01 headless,\n"
           "                     today at the desktop)\n"
           "  --server URL       product server address (default: the settings asset's)\n"
           "  --log-dir DIR      write this run's log, with times, to DIR/hashroom.log; the last\n"
           "                     4 runs' logs stay as hashroom.log.1 to .4 (default $XDG_STATE_HOME/hashroom,\n"
           "                     else ~/.local/state/hashroom)\n"
           "  --help, -h         print this text and exit\n";
}

} // namespace hashroom
