#pragma once
// A stand-in product server on 127.0.0.1 for the answers the real one never gives (a partial
// record, an empty body, a stalled or oversized answer, placement names the game does not know).

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace hrtest {

class ScriptedServer {
public:
    ScriptedServer();
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    /// POST `path` (no leading "/") answers `body` with status 200.
    void answer(const std::string& path, std::string body);
    /// POST `path` sends the start of an answer, then nothing until the server goes.
    void stall(const std::string& path);
    /// Requests seen on `path`.
    int hits(const std::string& path);
    std::string baseUrl() const;

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
    std::mutex mutex_;
    std::condition_variable released_;
    bool releasing_ = false;
    std::map<std::string, std::string> answers_;
    std::map<std::string, bool> stalls_;
    std::map<std::string, int> hits_;
};

} // namespace hrtest
