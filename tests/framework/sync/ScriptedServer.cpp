/*
 * Answers POST requests on a thread of its own from tables that the test fills in by path. The
 * mutex guards those tables, as test and server threads both use them. A stalled answer is held
 * until the destructor raises releasing_.
 */
#include "tests/framework/sync/ScriptedServer.h"

#include <chrono>
#include <thread>

namespace hrtest {

ScriptedServer::ScriptedServer() {
    server_.Post(R"(/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string path = req.matches[1];
        std::unique_lock lock(mutex_);
        // Counted before the path is looked at, so stalled and unknown paths count too.
        ++hits_[path];
        if (stalls_[path]) {
            // Runs after the handler has returned and let go of the mutex, so it takes the lock
            // itself. Returning false breaks the answer off.
            res.set_chunked_content_provider("application/json", [this](size_t, httplib::DataSink& sink) {
                sink.write("{", 1);
                std::unique_lock wait(mutex_);
                released_.wait_for(wait, std::chrono::seconds(30), [this] { return releasing_; });
                return false;
            });
            return;
        }
        auto it = answers_.find(path);
        if (it == answers_.end()) {
            res.status = 404;
            return;
        }
        res.set_content(it->second, "text/plain");
    });
    server_.set_keep_alive_max_count(1); // one request a connection: stop() never waits on idle ones
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// Stalled answers are released before the server stops, or shutdown could wait up to 30 s for
// them.
ScriptedServer::~ScriptedServer() {
    {
        std::lock_guard lock(mutex_);
        releasing_ = true;
    }
    released_.notify_all();
    server_.stop();
    thread_.join();
}

void ScriptedServer::answer(const std::string& path, std::string body) {
    std::lock_guard lock(mutex_);
    answers_[path] = std::move(body);
}

void ScriptedServer::stall(const std::string& path) {
    std::lock_guard lock(mutex_);
    stalls_[path] = true;
}

int ScriptedServer::hits(const std::string& path) {
    std::lock_guard lock(mutex_);
    return hits_[path];
}

std::string ScriptedServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

} // namespace hrtest
