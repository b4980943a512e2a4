// hashroom-server: the studio's product server and its administration.
//   hashroom-server [--data-dir DIR] serve [--host H] [--port N] [--workers N] [--queue N]
//                   [--public-url URL] [--report-eea] [--port-file FILE]
//   hashroom-server [--data-dir DIR] admin SUBCOMMAND ...
//   hashroom-server [--data-dir DIR] seed FILE
// The database is DIR/server.db (or --db FILE, or --database postgresql://... for several server
// processes on one PostgreSQL database), the creative store DIR/creatives.

#include "server/AdminTool.h"
#include "server/PostgresStorage.h"
#include "server/ProductServer.h"
#include "server/SqliteStorage.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* kUsage =
    "usage: hashroom-server [--data-dir DIR] [--db FILE | --database postgresql://...]\n"
    "                       serve [--host H] [--port N] [--workers N] [--queue N]\n"
    "                       [--public-url URL] [--report-eea] [--port-file FILE]\n"
    "       hashroom-server [--data-dir DIR] admin SUBCOMMAND ...\n"
    "       hashroom-server [--data-dir DIR] seed FILE\n";

int serve(server::Storage& storage, server::ServerOptions options, const std::vector<std::string>& args) {
    std::string portFile;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
            return args[++i];
        };
        auto number = [&](long max) {
            const std::string text = value();
            char* end = nullptr;
            long n = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || *end != '\0' || n < 0 || n > max)
                throw std::invalid_argument(a + " needs a whole number from 0 to " + std::to_string(max) + ", not " + text);
            return n;
        };
        if (a == "--host") options.host = value();
        else if (a == "--port") options.port = static_cast<int>(number(65535));
        else if (a == "--workers") options.workers = static_cast<std::size_t>(std::max(1L, number(1024)));
        else if (a == "--queue") options.queue = static_cast<std::size_t>(number(100000));
        else if (a == "--public-url") options.publicUrl = value();
        else if (a == "--report-eea") options.reportEea = true;
        else if (a == "--port-file") portFile = value();
        else if (a == "--quiet") options.accessLog = false;
        else throw std::invalid_argument("unknown serve option " + a);
    }

    // SIGINT and SIGTERM are taken by one thread that stops the server; block them everywhere
    // else before any server thread starts.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    server::ProductServer srv(storage, options);
    int port = srv.bind();
    if (port < 0) {
        std::fprintf(stderr, "hashroom-server: cannot listen on %s:%d\n", options.host.c_str(), options.port);
        return 1;
    }
    if (!portFile.empty()) {
        std::string tmp = portFile + ".tmp";
        std::ofstream(tmp) << port << "\n";
        std::rename(tmp.c_str(), portFile.c_str());
    }
    std::fprintf(stderr, "hashroom-server: listening on http://%s:%d/\n", options.host.c_str(), port);

    std::thread watcher([&] {
        int sig = 0;
        sigwait(&signals, &sig);
        srv.stop();
    });
    bool ok = srv.listen();
    pthread_kill(watcher.native_handle(), SIGTERM); // wakes the watcher when listen ended by itself
    watcher.join();
    std::fprintf(stderr, "hashroom-server: stopped\n");
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::filesystem::path dataDir = "server-data";
    std::string database; // "" = <data-dir>/server.db
    std::size_t i = 0;
    while (i < args.size() && args[i].rfind("--", 0) == 0) {
        if (args[i] == "--data-dir" && i + 1 < args.size()) {
            dataDir = args[i + 1];
            i += 2;
        } else if ((args[i] == "--db" || args[i] == "--database") && i + 1 < args.size()) {
            database = args[i + 1];
            // A key=value connection string would otherwise become a SQLite file of that name.
            if (args[i] == "--database" && !server::PostgresStorage::handles(database) &&
                database.find('=') != std::string::npos) {
                std::cerr << "hashroom-server: --database takes a postgresql:// address or a SQLite file, not "
                             "a key=value connection string\n";
                return 2;
            }
            i += 2;
        } else if (args[i] == "--help") {
            std::cout << kUsage << server::AdminTool::usage();
            return 0;
        } else {
            std::cerr << "hashroom-server: unknown option " << args[i] << "\n" << kUsage;
            return 2;
        }
    }
    if (i >= args.size()) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string command = args[i];
    std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
    try {
        std::unique_ptr<server::Storage> opened;
        if (server::PostgresStorage::handles(database)) opened = std::make_unique<server::PostgresStorage>(database);
        else opened = std::make_unique<server::SqliteStorage>(database.empty() ? dataDir / "server.db" : std::filesystem::path(database));
        server::Storage& storage = *opened;
        server::ServerOptions options;
        options.creativeDir = dataDir / "creatives";
        if (command == "serve") return serve(storage, options, rest);
        server::AdminTool admin(storage, options.creativeDir, std::cout, std::cerr);
        if (command == "admin") return admin.run(rest);
        if (command == "seed" && rest.size() == 1) return admin.seed(rest[0]);
        std::cerr << kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "hashroom-server: " << e.what() << "\n";
        return 1;
    }
}
