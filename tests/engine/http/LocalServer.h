#pragma once
// A real HTTP server on 127.0.0.1 (random free port) with the answers the HTTP tests need:
//   POST /echo          "<content type>|<raw body>"
//   GET  /text          "hello";  /moved redirects to /text
//   GET  /bytes         binary with NUL bytes (binaryBody())
//   GET  /status/<n>    status n with a body
//   GET  /big           2 MiB with a known length
//   GET  /endless       chunks of 64 KiB until the client goes away
//   GET  /badgzip       claims gzip, is not
//   GET  /stall         sends "partial", then nothing until release()
//   GET  /trickle       one byte every 200 ms until release(): never stalled, never done
//   GET|POST /redirect/<n>  status n pointing at redirectTarget() (setRedirectTarget)
// Every request is recorded as "METHOD path" (received()).

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine::test {

class LocalServer {
public:
    LocalServer();
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    /// "http://127.0.0.1:<port>" + path.
    std::string url(const std::string& path) const;
    /// Lets stalled and endless answers end.
    void release();
    /// Where /redirect/<n> points (an absolute or relative address).
    void setRedirectTarget(std::string target);
    /// "METHOD path" of every request so far, in order.
    std::vector<std::string> received();

    static std::string binaryBody();
    /// A port on 127.0.0.1 where nothing listens.
    static int closedPort();

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable released_;
    std::atomic<bool> isReleased_{false};
    std::string redirectTarget_;
    std::vector<std::string> received_;
};

} // namespace engine::test
