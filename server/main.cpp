// hashroom-server: the studio's product server and its administration. See server/README.md.
//
// Settings come from flags, then HASHROOM_SERVER_<NAME> environment variables, then a config
// file (--config FILE, lines "name = value"), then defaults: each option below is one row of a
// table, and its row gives the flag, the variable and the config key alike.

#include "engine/storage/DataFolderLock.h"
#include "server/AdminTool.h"
#include "server/PostgresStorage.h"
#include "server/ProductServer.h"
#include "server/SqliteStorage.h"
#include "server/studio/ConsoleUserCommand.h"
#include "server/studio/PasswordHash.h"
#include "server/studio/StudioService.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifndef HR_VERSION
#define HR_VERSION "unknown"
#endif

namespace {

// Marks mistakes in the command line, the environment or the config file. main adds a hint to
// --help and exits with 2 for these, and with 1 for other failures.
struct UsageError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// One setting: "--name VALUE" (or a switch when `value` is null), HASHROOM_SERVER_NAME, "name =".
struct Option {
    const char* name; // without the leading "--"
    // Doubles as the placeholder in the help text. When it is null, parseFlags does not take the
    // next word as the value, and a bare flag hands apply an empty string.
    const char* value;
    const char* help;
    // The actions write to variables of run through reference captures, so a table must not
    // outlive them. One option can be applied several times, once for each source that sets it,
    // and the last call wins.
    std::function<void(const std::string&)> apply; // throws UsageError on a bad value
};
using OptionTable = std::vector<Option>;

std::string envName(const std::string& option) {
    std::string out = "HASHROOM_SERVER_";
    for (char c : option) out += c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string optionHelp(const OptionTable& table) {
    std::string out;
    for (const Option& o : table) {
        std::string left = std::string("  --") + o.name + (o.value ? std::string(" ") + o.value : "");
        // The help text starts at column 30, or two spaces after a longer left part: "  --port N"
        // is 10 characters and gets 20 spaces. The width matches the --help and --version lines
        // written by hand in run.
        left.resize(std::max<std::size_t>(left.size() + 2, 30), ' ');
        out += left + o.help + "\n";
    }
    return out;
}

std::string optionNames(const OptionTable& table) {
    std::string out;
    for (const Option& o : table) out += (out.empty() ? "--" : ", --") + std::string(o.name);
    return out;
}

// The result points into the table, so the table must stay unchanged while parsed flags are held.
// Matching is exact, with no abbreviations.
const Option* findOption(const OptionTable& table, const std::string& name) {
    for (const Option& o : table)
        if (name == o.name) return &o;
    return nullptr;
}

bool parseSwitch(const std::string& name, const std::string& text) {
    // Empty text means true because a bare switch such as --quiet arrives that way. A config line
    // with just the name, or a variable set to nothing, turns the switch on too.
    if (text.empty() || text == "1" || text == "true" || text == "yes" || text == "on") return true;
    if (text == "0" || text == "false" || text == "no" || text == "off") return false;
    throw UsageError(name + " must be one of: true, false, 1, 0, yes, no, on, off (not \"" + text + "\")");
}

long parseNumber(const std::string& name, const std::string& text, long lo, long hi) {
    char* end = nullptr;
    long n = std::strtol(text.c_str(), &end, 10);
    // Empty text needs its own test, since strtol then stops at the terminator and would pass as
    // 0. Trailing characters show up in *end, so "80x" is refused. A number too large for long
    // comes back as LONG_MAX or LONG_MIN, which the bounds used in this file exclude.
    if (text.empty() || *end != '\0' || n < lo || n > hi)
        throw UsageError("--" + name + " needs a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                         ", not \"" + text + "\"");
    return n;
}

std::chrono::milliseconds parseSeconds(const std::string& name, const std::string& text, double lo, double hi) {
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // The range test is negated so that "nan", which strtod accepts, is refused: comparing it with
    // either bound gives false.
    if (text.empty() || *end != '\0' || !(v >= lo && v <= hi)) {
        std::ostringstream msg;
        msg << "--" << name << " needs a number of seconds from " << lo << " to " << hi << ", not \"" << text << "\"";
        throw UsageError(msg.str());
    }
    // Adding 0.5 before the truncating cast rounds to the nearest millisecond: "1.2346" gives
    // 1235.
    return std::chrono::milliseconds(static_cast<long long>(v * 1000 + 0.5));
}

// The flags at the front of `args` from `i` on, as (option, value) pairs; stops at the first
// word that is not a flag. "--help" is reported through `help`.
std::vector<std::pair<const Option*, std::string>> parseFlags(const OptionTable& table, const std::vector<std::string>& args,
                                                              std::size_t& i, bool& help, bool& version) {
    // Flags are collected here but not applied, so that run can answer --help and --version,
    // choose the config file and apply the lower sources first. On return `i` stands at the first
    // word that is not a flag, which run takes as the command.
    std::vector<std::pair<const Option*, std::string>> out;
    for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
        std::string name = args[i].substr(2);
        std::optional<std::string> inlineValue;
        if (auto eq = name.find('='); eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name.resize(eq);
        }
        if (name == "help") {
            help = true;
            continue;
        }
        if (name == "version") {
            version = true;
            continue;
        }
        const Option* o = findOption(table, name);
        if (!o) throw UsageError("unknown option --" + name + "; allowed: " + optionNames(table) + ", --help");
        if (!o->value) {
            // A switch takes a value only after '='. "--quiet=off" turns it off, while in "--quiet
            // off" the second word stays in place and serve refuses it as an argument.
            out.emplace_back(o, inlineValue.value_or(""));
        } else if (inlineValue) {
            out.emplace_back(o, *inlineValue);
        } else {
            if (i + 1 >= args.size()) throw UsageError("--" + name + " needs a value (" + o->value + ")");
            // The next word is taken as the value even when it starts with "--". The extra ++i
            // steps over it, so the loop goes on with the word after.
            out.emplace_back(o, args[++i]);
        }
    }
    return out;
}

// Lines "name = value" (or "name" for a switch); '#' starts a comment.
std::vector<std::pair<std::string, std::string>> readConfig(const std::string& file) {
    std::ifstream in(file);
    if (!in) throw UsageError("cannot read the config file \"" + file + "\"");
    std::vector<std::pair<std::string, std::string>> out;
    std::string line;
    // On blank text the first erase gets npos and empties the string; npos + 1 then wraps to 0,
    // and erasing an empty string from 0 does nothing. Stripping "\r" lets files with Windows line
    // endings work.
    auto trim = [](std::string s) {
        s.erase(0, s.find_first_not_of(" \t\r"));
        s.erase(s.find_last_not_of(" \t\r") + 1);
        return s;
    };
    for (int number = 1; std::getline(in, line); ++number) {
        // The comment is cut before quotes are looked at, so a '#' ends the line inside a quoted
        // value too.
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        line = trim(line);
        if (line.empty()) continue;
        auto eq = line.find('=');
        std::string key = trim(line.substr(0, eq));
        std::string value = eq == std::string::npos ? "" : trim(line.substr(eq + 1));
        // One pair of quotes is removed after trimming, which lets a value keep spaces at its
        // ends. The size test stops a single quote character from counting as both the opening and
        // the closing one.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (key.empty()) throw UsageError(file + ":" + std::to_string(number) + ": expected name = value");
        out.emplace_back(key, value);
    }
    return out;
}

// Applies the settings of `tables` in rising precedence: config file, environment, flags.
void applySettings(const std::vector<const OptionTable*>& tables, const std::string& configFile,
                   const std::vector<std::pair<const Option*, std::string>>& flags) {
    auto find = [&](const std::string& name) -> const Option* {
        for (const OptionTable* t : tables)
            if (const Option* o = findOption(*t, name)) return o;
        return nullptr;
    };
    if (!configFile.empty()) {
        for (const auto& [key, value] : readConfig(configFile)) {
            const Option* o = find(key);
            // "config" is refused inside the file because the file has already been chosen and is
            // being read.
            if (!o || std::string(o->name) == "config") {
                std::string names;
                for (const OptionTable* t : tables)
                    for (const Option& opt : *t)
                        if (std::string(opt.name) != "config") names += (names.empty() ? "" : ", ") + std::string(opt.name);
                throw UsageError(configFile + ": unknown setting \"" + key + "\"; allowed: " + names);
            }
            o->apply(value);
        }
    }
    // The loop walks the tables, not the environment, so an unknown HASHROOM_SERVER_ variable is
    // ignored, while an unknown key in the config file is an error. A variable that is set but
    // empty is still applied.
    for (const OptionTable* t : tables)
        for (const Option& o : *t)
            if (const char* v = std::getenv(envName(o.name).c_str()); v && std::string(o.name) != "config") {
                try {
                    o.apply(v);
                } catch (const UsageError& e) {
                    throw UsageError(envName(o.name) + ": " + e.what());
                }
            }
    // Flags are applied in command-line order, so the last of a repeated flag wins. --db and
    // --database write the same variable, so the later of those two wins as well.
    for (const auto& [o, value] : flags) o->apply(value);
}

// Ends with a heading because run prints the global option table right after it. What is accepted
// as a command is decided by kCommands, so a new command has to be added in both places.
const char* kUsage = "usage: hashroom-server [GLOBAL OPTIONS] COMMAND [OPTIONS] [ARGUMENTS]\n"
                     "commands:\n"
                     "  serve           answer the game's requests (hashroom-server serve --help)\n"
                     "  admin SUB ...   change or show the data (hashroom-server admin --help)\n"
                     "  seed FILE       load a data file such as assets/server/demo.json\n"
                     "  backup FILE     copy the database to FILE while it is in use\n"
                     "global options:\n";

const char* const kCommands[] = {"serve", "admin", "seed", "backup"};

std::string commandList() {
    std::string out;
    for (const char* c : kCommands) out += (out.empty() ? "" : ", ") + std::string(c);
    return out;
}

// Returns the exit code: 1 when the port cannot be bound, the studio cannot start or listen fails,
// otherwise 0. `studio` is null when the console is off; it stays owned by the caller and must
// live until this returns.
int serve(server::Storage& storage, const server::ServerOptions& options, const std::string& portFile,
          server::studio::StudioService* studio) {
    // SIGINT and SIGTERM are taken by one thread that stops the server; block them everywhere
    // else before any server thread starts.
    sigset_t signals;
    // A new thread inherits the signal mask of its creator, so blocking here covers the threads
    // started below. sigwait also needs the signals blocked in the thread that waits.
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    server::ProductServer srv(storage, options);
    // With port 0 the system picks a free port, so the messages and the port file use the number
    // returned here, not options.port.
    int port = srv.bind();
    if (port < 0) {
        std::fprintf(stderr, "hashroom-server: %s\n", srv.bindError().c_str());
        return 1;
    }
    if (studio) {
        std::string error;
        studio->mountGameRoutes(srv.gameRoutes());
        if (!studio->start(&error)) {
            std::fprintf(stderr, "hashroom-server: %s\n", error.c_str());
            return 1;
        }
        std::fprintf(stderr, "hashroom-server: studio console on port %d\n", studio->consolePort());
    }
    // Written under a temporary name and renamed, so a script waiting for the file does not see it
    // half written. The stream is a temporary object and closes at the end of its statement,
    // before the rename.
    if (!portFile.empty()) {
        std::string tmp = portFile + ".tmp";
        std::ofstream(tmp) << port << "\n";
        std::rename(tmp.c_str(), portFile.c_str());
    }
    std::fprintf(stderr, "hashroom-server: listening on http://%s:%d/\n", options.host.c_str(), port);
    if (srv.adminPort() >= 0)
        std::fprintf(stderr, "hashroom-server: metrics on http://%s:%d/metrics\n", options.adminHost.c_str(), srv.adminPort());

    // sigwait returns in an ordinary thread, so stop() is not held to the few functions a signal
    // handler may call.
    std::thread watcher([&] {
        int sig = 0;
        sigwait(&signals, &sig);
        srv.stop();
    });
    bool ok = srv.listen();
    pthread_kill(watcher.native_handle(), SIGTERM); // wakes the watcher when listen ended by itself
    // The watcher uses srv and signals by reference, so it has to end before they go out of scope.
    // Destroying a std::thread that was not joined would also terminate the process.
    watcher.join();
    std::fprintf(stderr, "hashroom-server: stopped\n");
    return ok ? 0 : 1;
}

// The order of stages matters: flags are parsed and help is answered first, then the settings are
// applied, and after that the data folder is locked and the storage opened. Asking for help or
// mistyping an option therefore creates no database.
int run(const std::vector<std::string>& args) {
    std::filesystem::path dataDir = "server-data";
    std::string database; // "" = <data-dir>/server.db; a postgresql:// address for PostgreSQL
    std::string configFile;
    const OptionTable global = {
        {"data-dir", "DIR", "data folder: database, creative store, lock (default ./server-data)",
         [&](const std::string& v) { dataDir = v; }},
        {"db", "FILE", "the SQLite database (default DIR/server.db)", [&](const std::string& v) { database = v; }},
        {"database", "URL", "a postgresql://... address: several servers on one PostgreSQL database (or a SQLite file, as --db)",
         [&](const std::string& v) {
             // A key=value connection string would otherwise become a SQLite file of that name.
             if (!server::PostgresStorage::handles(v) && v.find('=') != std::string::npos)
                 throw UsageError("--database takes a postgresql:// address or a SQLite file, not a key=value "
                                  "connection string");
             // --db has no such test, so a SQLite file with '=' in its path can be given there.
             database = v;
         }},
        {"config", "FILE", "read settings from FILE (lines \"name = value\")", [&](const std::string& v) { configFile = v; }},
    };

    std::size_t i = 0;
    bool help = false, version = false;
    // Global flags must stand before the command. After "serve" the words are looked up in
    // serveTable alone, so "serve --db x" is refused as an unknown option.
    auto globalFlags = parseFlags(global, args, i, help, version);
    if (version) {
        std::cout << "hashroom-server " << HR_VERSION << "\n";
        return 0;
    }
    // When a command follows, the request is passed on to it: "--help serve" prints the help of
    // serve.
    if (help && i >= args.size()) {
        std::cout << kUsage << optionHelp(global) << "  --help                      this text\n"
                  << "  --version                   print the version\n";
        return 0;
    }
    if (i >= args.size()) throw UsageError("no command given; commands: " + commandList());
    const std::string command = args[i++];
    if (std::find(std::begin(kCommands), std::end(kCommands), command) == std::end(kCommands))
        throw UsageError("unknown command \"" + command + "\"; commands: " + commandList());

    server::ServerOptions options;
    std::string portFile;
    server::studio::StudioOptions studioOptions;
    const OptionTable serveTable = {
        {"host", "H", "address to listen on (default 127.0.0.1)", [&](const std::string& v) { options.host = v; }},
        {"port", "N", "port to listen on, 0 for any free one (default 8080)",
         [&](const std::string& v) { options.port = static_cast<int>(parseNumber("port", v, 0, 65535)); }},
        {"workers", "N", "requests answered at once (default 8)",
         [&](const std::string& v) { options.workers = static_cast<std::size_t>(parseNumber("workers", v, 1, 1024)); }},
        {"queue", "N", "connections waiting for a worker before 503 (default 64)",
         [&](const std::string& v) { options.queue = static_cast<std::size_t>(parseNumber("queue", v, 0, 100000)); }},
        {"request-timeout", "SECONDS", "time to receive a whole request, head and body (default 5)",
         [&](const std::string& v) { options.requestTimeout = parseSeconds("request-timeout", v, 0.05, 600); }},
        {"public-url", "URL", "base address the game reaches this server at (default http://H:N/)",
         [&](const std::string& v) { options.publicUrl = v; }},
        {"report-eea", nullptr, "answer the region check as inside the EEA",
         [&](const std::string& v) { options.reportEea = parseSwitch("--report-eea", v); }},
        {"port-file", "FILE", "write the bound port to FILE once listening", [&](const std::string& v) { portFile = v; }},
        {"quiet", nullptr, "no access log", [&](const std::string& v) { options.accessLog = !parseSwitch("--quiet", v); }},
        {"access-log", "FILE", "write the access log to FILE instead of stderr",
         [&](const std::string& v) { options.accessLogFile = v == "-" ? "" : v; }},
        {"access-log-format", "FORMAT", "text or json (one JSON object a line); default text",
         [&](const std::string& v) {
             if (v == "text") options.accessLogFormat = server::AccessLog::Format::Text;
             else if (v == "json") options.accessLogFormat = server::AccessLog::Format::Json;
             else throw UsageError("--access-log-format must be one of: text, json (not \"" + v + "\")");
         }},
        {"access-log-max-mb", "N", "rotate the access log file to FILE.1 at N MiB, 0 never (default 100)",
         [&](const std::string& v) {
             // Shifting by 20 turns MiB into bytes: 100 gives 104857600. The cast comes before the
             // shift, so the largest setting, 2^40 bytes, is computed in the wide type.
             options.accessLogMaxBytes = static_cast<std::uintmax_t>(parseNumber("access-log-max-mb", v, 0, 1 << 20)) << 20;
         }},
        {"admin-listen", "HOST:PORT", "serve GET /metrics on a separate address (default off)",
         [&](const std::string& v) {
             // The last colon separates the port, so an IPv6 host may contain colons: "[::1]:9090"
             // splits into "[::1]" and 9090, and the brackets are then removed to leave "::1". An
             // address without a host, such as ":9090", is refused.
             auto colon = v.rfind(':');
             if (colon == std::string::npos || colon == 0)
                 throw UsageError("--admin-listen needs HOST:PORT, such as 127.0.0.1:9090 (not \"" + v + "\")");
             options.adminHost = v.substr(0, colon);
             if (options.adminHost.size() > 2 && options.adminHost.front() == '[' && options.adminHost.back() == ']')
                 options.adminHost = options.adminHost.substr(1, options.adminHost.size() - 2);
             options.adminPort = static_cast<int>(parseNumber("admin-listen", v.substr(colon + 1), 0, 65535));
         }},
        {"studio", "on|off", "the studio web console and the game's analytics endpoint (default off)",
         [&](const std::string& v) { studioOptions.enabled = parseSwitch("--studio", v); }},
        {"studio-listen", "HOST:PORT", "where the studio console listens (default 127.0.0.1:8090)",
         [&](const std::string& v) {
             auto colon = v.rfind(':');
             if (colon == std::string::npos || colon == 0)
                 throw UsageError("--studio-listen needs HOST:PORT, such as 127.0.0.1:8090 (not \"" + v + "\")");
             studioOptions.host = v.substr(0, colon);
             if (studioOptions.host.size() > 2 && studioOptions.host.front() == '[' && studioOptions.host.back() == ']')
                 studioOptions.host = studioOptions.host.substr(1, studioOptions.host.size() - 2);
             studioOptions.port = static_cast<int>(parseNumber("studio-listen", v.substr(colon + 1), 0, 65535));
         }},
        {"studio-secure-cookies", nullptr, "mark console cookies Secure: set when a TLS proxy serves the console",
         [&](const std::string& v) { studioOptions.secureCookies = parseSwitch("--studio-secure-cookies", v); }},
    };

    std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    std::vector<std::pair<const Option*, std::string>> commandFlags;
    if (command == "serve") {
        std::size_t j = 0;
        bool serveHelp = help;
        commandFlags = parseFlags(serveTable, rest, j, serveHelp, version);
        if (serveHelp) {
            std::cout << "usage: hashroom-server [GLOBAL OPTIONS] serve [OPTIONS]\n"
                      << "  answers the game's requests until SIGINT or SIGTERM\noptions:\n"
                      << optionHelp(serveTable) << "global options:\n"
                      << optionHelp(global)
                      << "every option can also be set as HASHROOM_SERVER_<NAME> (--port: HASHROOM_SERVER_PORT)\n"
                         "or as \"name = value\" in the config file; flags win over the environment, the\n"
                         "environment over the file.\n";
            return 0;
        }
        if (j < rest.size()) throw UsageError("serve takes no argument \"" + rest[j] + "\"");
    } else if (command == "admin") {
        const bool adminHelp = help || std::find(rest.begin(), rest.end(), "--help") != rest.end();
        if (adminHelp) {
            std::cout << "usage: hashroom-server [GLOBAL OPTIONS] admin SUBCOMMAND ...\n"
                      << server::AdminTool::usage() << server::studio::ConsoleUserCommand::usage();
            return 0;
        }
        // Later tests read rest[0] for admin and rely on this check. The storage is not open yet,
        // so a mistyped subcommand creates no database.
        if (rest.empty()) throw UsageError("admin needs a subcommand; subcommands: " + server::AdminTool::subcommandList());
        if (!server::AdminTool::isSubcommand(rest[0]) && rest[0] != server::studio::ConsoleUserCommand::kName)
            throw UsageError("unknown admin subcommand \"" + rest[0] + "\"; subcommands: " + server::AdminTool::subcommandList());
    } else if (command == "seed" || command == "backup") {
        if (help || std::find(rest.begin(), rest.end(), "--help") != rest.end()) {
            std::cout << (command == "seed" ? "usage: hashroom-server [GLOBAL OPTIONS] seed FILE\n"
                                              "  loads a data file (see assets/server/demo.json), checked whole before\n"
                                              "  anything is written; new accounts print \"NAME SIGNATURE\" once\n"
                                            : "usage: hashroom-server [GLOBAL OPTIONS] backup FILE\n"
                                              "  copies the database to FILE, consistent even while a server runs\n");
            return 0;
        }
        if (rest.size() != 1) throw UsageError(command + " needs one FILE argument");
        // Tested before the storage is opened, because opening SQLite creates a missing database
        // and a mistyped file name would leave one behind.
        if (command == "seed" && !std::ifstream(rest[0]))
            throw std::runtime_error("cannot read the data file \"" + rest[0] + "\"; nothing was written");
    }

    // applySettings needs the config file's name before it applies anything, so the variable and
    // then the flag are looked up here, the flag winning. Applying --config again with the other
    // flags just repeats the assignment, after the file has been read.
    if (configFile.empty())
        if (const char* v = std::getenv("HASHROOM_SERVER_CONFIG")) configFile = v;
    for (const auto& [o, value] : globalFlags)
        if (std::string(o->name) == "config") configFile = value;
    globalFlags.insert(globalFlags.end(), commandFlags.begin(), commandFlags.end());
    if (command == "serve") applySettings({&global, &serveTable}, configFile, globalFlags);
    else applySettings({&global}, configFile, globalFlags);

    // One server per data folder, like one game per save folder: two would share the port's
    // clients and the creative store.
    std::optional<engine::DataFolderLock> lock;
    // The lock is taken for serve alone, so admin, seed and backup can run beside a server. It is
    // declared before the storage and the studio and so outlives both.
    if (command == "serve") {
        std::string lockError;
        lock = engine::DataFolderLock::acquire(dataDir, &lockError);
        if (!lock) {
            // The lock's message speaks of a game, so that phrase is swapped for the server's
            // name. 20 is the length of "another running game"; a message without the phrase is
            // passed on unchanged.
            if (auto at = lockError.find("another running game"); at != std::string::npos)
                lockError.replace(at, 20, "another running hashroom-server");
            throw std::runtime_error(lockError);
        }
    }

    const bool postgres = server::PostgresStorage::handles(database);
    // The static_cast at the end of run depends on this test: a backup that gets past it has a
    // SqliteStorage.
    if (command == "backup" && postgres)
        throw UsageError("backup copies a SQLite database; back up a PostgreSQL database with pg_dump");
    // Worked out after the settings are applied, since they may change both names. The defaults
    // give "server-data/server.db"; a path given with --db is used as it is, not placed under the
    // data folder.
    const std::filesystem::path sqliteFile = database.empty() ? dataDir / "server.db" : std::filesystem::path(database);
    std::unique_ptr<server::Storage> opened;
    if (postgres) opened = std::make_unique<server::PostgresStorage>(database);
    else opened = std::make_unique<server::SqliteStorage>(sqliteFile);
    server::Storage& storage = *opened;
    options.creativeDir = dataDir / "creatives";
    std::unique_ptr<server::studio::StudioService> studio;
    // Two cases need the studio's tables: serve with the console on, and the admin subcommand for
    // console users. The latter returns from inside this block, so no StudioService is built for
    // it.
    if ((command == "serve" && studioOptions.enabled) ||
        (command == "admin" && rest[0] == server::studio::ConsoleUserCommand::kName)) {
        if (postgres)
            throw UsageError(
                "the studio console keeps its tables in a SQLite database; it is not available with --database postgresql://");
        if (command == "admin")
            return server::studio::ConsoleUserCommand::run(sqliteFile, rest, std::cin, std::cout, std::cerr,
                                                           server::studio::PasswordHash::kIterations);
        studio = std::make_unique<server::studio::StudioService>(storage, sqliteFile, options.creativeDir, studioOptions,
                                                                 options.maxBodyBytes);
    }
    // studio is declared after opened, so it is destroyed first, while the storage it was given
    // still exists.
    if (command == "serve") return serve(storage, options, portFile, studio.get());
    server::AdminTool admin(storage, options.creativeDir, std::cout, std::cerr);
    if (command == "admin") return admin.run(rest);
    if (command == "seed") return admin.seed(rest[0]);
    static_cast<server::SqliteStorage&>(storage).backupTo(rest[0]);
    std::cout << "backed up " << sqliteFile.string() << " to " << rest[0] << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // UsageError is a std::exception too, so its handler has to come first, or usage mistakes
    // would exit with 1 and lose the hint.
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        std::cerr << "hashroom-server: " << e.what() << "\n(hashroom-server --help lists commands and options)\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "hashroom-server: " << e.what() << "\n";
        return 1;
    }
}
