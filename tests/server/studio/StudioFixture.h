/*
 * Sets up everything the HTTP tests talk to, and the helpers they talk with. SetUp builds the
 * storage, then the studio service and the product server over it, mounts the service's game
 * routes on the product server, runs that server on a thread and starts the console last. Both
 * servers ask for port 0, so tests must read the real ports from srv->port() and console(). A test
 * of a signed-in page calls signIn() and passes the cookie, and for forms the token, with each
 * request.
 */
#pragma once
// A real product server and studio console on 127.0.0.1 over one SQLite file in a temp folder,
// with one account ("studio", project 37) and one console user.

#include "server/ProductServer.h"
#include "server/SqliteStorage.h"
#include "server/studio/PasswordHash.h"
#include "server/studio/StudioService.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../TestFolder.h"

namespace server::studio::test {

using Form = std::vector<std::pair<std::string, std::string>>;

inline std::string encode(const Form& form) {
    std::string out;
    for (const auto& [k, v] : form) {
        if (!out.empty()) out += '&';
        for (const std::string* part : {&k, &v}) {
            // The bytes are taken as unsigned, or one above 127 could be negative and index
            // outside the hex table. Everything but letters and digits is escaped, so "p 1"
            // becomes "p%201" and any & or = inside a value cannot split the form.
            for (unsigned char c : *part) {
                static const char* hex = "0123456789ABCDEF";
                if (std::isalnum(c)) out += static_cast<char>(c);
                else out += {'%', hex[c >> 4], hex[c & 15]};
            }
            // Compares addresses, not text, so a value equal to its key still gets no "=" after
            // it.
            if (part == &k) out += '=';
        }
    }
    return out;
}

class StudioFixture : public ::testing::Test {
protected:
    static constexpr const char* kUser = "alice";
    static constexpr const char* kPassword = "correct horse battery";

    void SetUp() override {
        storage = std::make_unique<SqliteStorage>(dir.path() / "server.db");
        // The plain signature is kept for the tests to send; the storage is given only its digest.
        signature = ProductServer::newSignature();
        ASSERT_TRUE(storage->createAccount("studio", ProductServer::digestOf(signature)));
        ProjectRecord p;
        p.id = 37;
        p.accountId = storage->accountByName("studio")->id;
        p.name = "Hashroom";
        storage->saveProject(p);
        StudioOptions options;
        options.port = 0;
        options.maxUploadBytes = 64 * 1024;
        service = std::make_unique<StudioService>(*storage, dir.path() / "server.db", dir.path() / "creatives", options,
                                                  64 * 1024);
        // Few iterations: the hash's strength is not under test here, and sign-ins stay fast.
        ASSERT_TRUE(service->store().createUser(kUser, PasswordHash::make(kPassword, 1000)));
        ServerOptions so;
        so.port = 0;
        // The same folder that the studio service was given above.
        so.creativeDir = dir.path() / "creatives";
        so.accessLog = false;
        so.logRefusals = false;
        srv = std::make_unique<ProductServer>(*storage, so);
        // The routes are mounted before the server listens, so no request can arrive ahead of
        // them.
        service->mountGameRoutes(srv->gameRoutes());
        ASSERT_GT(srv->bind(), 0);
        thread = std::thread([this] { srv->listen(); });
        // listen() blocks its thread, so SetUp waits here for the server to come up, for 200 naps
        // of 5 ms, about a second, at the least before it gives up.
        for (int i = 0; i < 200 && !srv->isRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::string error;
        ASSERT_TRUE(service->start(&error)) << error;
    }
    void TearDown() override {
        service->stop();
        srv->stop();
        // listen() returns only once the server is stopped, so the join has to follow srv->stop().
        if (thread.joinable()) thread.join();
    }

    httplib::Client console() { return httplib::Client("127.0.0.1", service->consolePort()); }

    // Returns "name=value" without the attributes, ready for a Cookie header. Matching on the name
    // plus "=" keeps a longer name with the same start from being taken; "" means the cookie was
    // not set.
    static std::string cookieOf(const httplib::Result& res, const std::string& name) {
        for (const auto& [k, v] : res->headers)
            if (k == "Set-Cookie" && v.rfind(name + "=", 0) == 0) return v.substr(0, v.find(';'));
        return "";
    }
    // Keeps the attributes that cookieOf() cuts off, for tests that look at them.
    static std::string setCookieLine(const httplib::Result& res, const std::string& name) {
        for (const auto& [k, v] : res->headers)
            if (k == "Set-Cookie" && v.rfind(name + "=", 0) == 0) return v;
        return "";
    }
    static std::string csrfIn(const std::string& html) {
        std::smatch m;
        std::regex re("name=\"csrf\" value=\"([0-9a-f]+)\"");
        return std::regex_search(html, m, re) ? m[1].str() : "";
    }

    /// Signs in; the session cookie ("name=value") and the session's form token.
    std::pair<std::string, std::string> signIn(const std::string& user = kUser, const std::string& password = kPassword,
                                               int* status = nullptr) {
        auto c = console();
        auto form = c.Get("/studio/signin");
        // The form sets a cookie of its own and carries a token; both go back with the password,
        // as a browser would send them.
        const std::string pre = cookieOf(form, StudioConsole::kSignInCookie);
        auto res = c.Post("/studio/signin", {{"Cookie", pre}},
                          encode({{"csrf", csrfIn(form->body)}, {"user", user}, {"password", password}}),
                          "application/x-www-form-urlencoded");
        // -1 stands for no answer at all. Anything but a 303 redirect counts as a failed sign-in
        // and gives two empty strings.
        if (status) *status = res ? res->status : -1;
        if (!res || res->status != 303) return {"", ""};
        const std::string session = cookieOf(res, StudioConsole::kSessionCookie);
        // The session has its own form token, so it is read from a page loaded after signing in,
        // not from the sign-in form.
        auto page = c.Get("/studio/projects", {{"Cookie", session}});
        return {session, csrfIn(page->body)};
    }

    httplib::Result postForm(const std::string& session, const std::string& path, const Form& form) {
        auto c = console();
        return c.Post(path.c_str(), {{"Cookie", session}}, encode(form), "application/x-www-form-urlencoded");
    }

    ::server::test::TestFolder dir;
    // Members are destroyed in reverse order: the server and the service go before the storage
    // they refer to, and the folder declared above goes last, once the database in it is closed.
    std::unique_ptr<SqliteStorage> storage;
    std::unique_ptr<StudioService> service;
    std::unique_ptr<ProductServer> srv;
    std::thread thread;
    std::string signature;
};

} // namespace server::studio::test
