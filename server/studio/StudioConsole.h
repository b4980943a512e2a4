#pragma once
// The studio's web console under /studio/: signed-in studio staff edit projects, platforms,
// placements and house-ad settings, interval ads, ad ids, privacy and terms links,
// cross-promoted titles with their texts and creatives, accounts and their signatures, and read
// the game's analytics as daily charts.
//
// It listens on an address of its own (keep it private, or behind a TLS proxy), apart from the
// game-facing port. Sessions live in HttpOnly, SameSite=Strict cookies (Secure when the console is
// reached over TLS: a setting, since TLS ends at the proxy); every change carries the session's
// form token and is written to the audit log.

#include "server/BoundedHttpServer.h"
#include "server/Storage.h"
#include "server/studio/SignInLimiter.h"
#include "server/studio/StudioStore.h"

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace server::studio {

struct StudioOptions {
    bool enabled = false;
    std::string host = "127.0.0.1";
    int port = 8090; // 0: any free port
    bool secureCookies = false;
    std::chrono::seconds sessionLifetime{8 * 3600};
    std::size_t maxUploadBytes = std::size_t{8} << 20;
};

class StudioConsole {
public:
    static constexpr const char* kSessionCookie = "hr_studio_session";
    static constexpr const char* kSignInCookie = "hr_studio_signin";

    StudioConsole(Storage& storage, StudioStore& store, std::filesystem::path creativeDir, StudioOptions options);
    ~StudioConsole();
    StudioConsole(const StudioConsole&) = delete;
    StudioConsole& operator=(const StudioConsole&) = delete;

    /// Binds the console's address: the port, or -1 with the reason in `error`.
    int bind(std::string* error);
    /// Serves on a thread of its own until stop().
    void start();
    void stop();
    int port() const { return port_; }

private:
    using FormFields = std::vector<std::pair<std::string, std::string>>;
    struct Context {
        ConsoleSession session;
        std::string tokenDigest;
        FormFields fields; // a change's form, urlencoded or the text parts of a multipart form
    };
    using Handler = std::function<void(const httplib::Request&, httplib::Response&, Context&)>;

    void installRoutes();
    void page(const std::string& path, Handler handler);
    void change(const std::string& path, Handler handler);
    std::optional<Context> signedIn(const httplib::Request& req);
    void render(httplib::Response& res, const std::string& title, const std::string& body, const Context* ctx,
                const std::string& flash = "", int status = 200);
    void fail(httplib::Response& res, const Context* ctx, int status, const std::string& message);
    std::string cookie(const std::string& name, const std::string& value, std::chrono::seconds maxAge) const;

    void signInPage(const httplib::Request&, httplib::Response&);
    void signIn(const httplib::Request&, httplib::Response&);
    void projectsPage(const httplib::Request&, httplib::Response&, Context&, const std::string& flash = "");
    void projectPage(httplib::Response&, Context&, int64_t id, const std::string& flash = "", int status = 200);
    void accountsPage(httplib::Response&, Context&, const std::string& secret = "", const std::string& flash = "",
                      int status = 200);
    void analyticsPage(const httplib::Request&, httplib::Response&, Context&);
    void auditPage(httplib::Response&, Context&);
    void uploadCreative(const httplib::Request&, httplib::Response&, Context&);
    void serveCreative(const httplib::Request&, httplib::Response&);

    Storage& storage_;
    StudioStore& store_;
    std::filesystem::path creativeDir_;
    StudioOptions options_;
    SignInLimiter limiter_;
    BoundedHttpServer http_;
    std::thread thread_;
    int port_ = -1;
};

} // namespace server::studio
