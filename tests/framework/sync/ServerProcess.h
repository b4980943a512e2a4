#pragma once
// The real hashroom-server executable on 127.0.0.1 (a free port) with the demo data in a fresh
// folder, for tests of the game's side of the protocol. Stopped with SIGTERM at the end.

#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

namespace hrtest {

class ServerProcess {
public:
    struct Options {
        std::string database;               // "" = the folder's SQLite file; else its --database
        bool seed = true;                   // false: the database holds the demo data already
        std::vector<std::string> serveArgs; // more "serve" options
    };
    ServerProcess();
    explicit ServerProcess(Options options);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool running() const { return port_ > 0; }
    /// "http://127.0.0.1:<port>/".
    std::string baseUrl() const;
    /// The demo account's signature.
    const std::string& signature() const { return signature_; }
    /// Sends `signal` and waits: the exit status (-1 when it did not exit normally).
    int stop(int signal);
    /// Runs "hashroom-server admin ARGS..." on the same data; its stdout.
    std::string admin(const std::vector<std::string>& args);

private:
    std::string run(const std::vector<std::string>& args);

    Options options_;
    std::filesystem::path dir_;
    std::string signature_;
    pid_t pid_ = -1;
    int port_ = -1;
};

} // namespace hrtest
