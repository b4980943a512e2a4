#include "tests/framework/sync/ServerProcess.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <thread>

namespace {

TEST(ServerExecutable, StopsCleanlyOnSigintAndSigtermEvenWithAClientConnected) {
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig == SIGINT ? "SIGINT" : "SIGTERM");
        hrtest::ServerProcess server;
        ASSERT_TRUE(server.running());
        httplib::Client client(server.baseUrl().substr(0, server.baseUrl().size() - 1));
        client.set_keep_alive(true);
        auto res = client.Get("/healthz");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->body, "ok");
        EXPECT_EQ(server.stop(sig), 0);
    }
}

TEST(ServerExecutable, AdminPrintsANewSignatureThatTheServerAccepts) {
    hrtest::ServerProcess server;
    ASSERT_TRUE(server.running());
    const std::string old = server.signature();
    std::string fresh = server.admin({"rotate-signature", "demo"});
    ASSERT_EQ(fresh.size(), 41u);
    fresh.pop_back();
    httplib::Client client(server.baseUrl().substr(0, server.baseUrl().size() - 1));
    auto ask = [&](const std::string& sig) {
        auto res = client.Post("/pb/fetchproject.php", "ProjectId=37&Signature=" + sig + "&Platform=Google",
                               "application/x-www-form-urlencoded");
        return res ? res->body : std::string();
    };
    EXPECT_EQ(ask(old), "Sorry, invalid request.") << "the old signature stops working";
    EXPECT_NE(ask(fresh).find("\"ShowAds\":true"), std::string::npos);
}

} // namespace
