// Two hashroom-server processes behind one load balancer share a PostgreSQL database: a game
// syncing against either gets the same answers, and an administrator's write through one is
// served by both at once.

#include "tests/framework/sync/ServerProcess.h"
#include "tests/server/PostgresCluster.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using Form = std::vector<std::pair<std::string, std::string>>;

// What the game posts when it syncs project 37 (fields in its order).
std::vector<std::pair<std::string, Form>> gameSync(const std::string& sig) {
    return {
        {"pb/fetchproject.php", {{"ProjectId", "37"}, {"Signature", sig}, {"Version", "1.0.0"}, {"Platform", "Google"}}},
        {"pb/fetchadplacements.php", {{"ProjectId", "37"}, {"Signature", sig}, {"Platform", "Google"}}},
        {"pelworthads/scripts/adconfig.php", {{"ProjectId", "37"}, {"Signature", sig}, {"Platform", "Google"}}},
        {"ah/fetchServerAdIds.php", {{"Signature", sig}, {"ProjectId", "37"}, {"Platform", "Google"}}},
        {"ah/fetchPrivacyURL.php", {{"Signature", sig}, {"Brand", "Amberfield"}}},
        {"utilities/fetchBaseURLs.php", {{"Signature", sig}, {"UrlType", "PelworthAds"}}},
        {"pelworthads/scripts/fetchcpproject.php",
         {{"ProjectId", "37"}, {"Signature", sig}, {"Platform", "Google"}, {"Brand", "Amberfield"}, {"Category", "Simulation"}}},
        {"pelworthads/scripts/fetchcpadurl.php",
         {{"ProjectId1", "101"}, {"ProjectId2", "103"}, {"Signature", sig}, {"Platform", "Google"}, {"Count", "2"}}},
    };
}

std::string post(const hrtest::ServerProcess& server, const std::string& path, const Form& form) {
    std::string body;
    for (const auto& [k, v] : form) body += (body.empty() ? "" : "&") + k + "=" + v; // hex signatures, plain values
    httplib::Client client(server.baseUrl().substr(0, server.baseUrl().size() - 1));
    auto res = client.Post(("/" + path).c_str(), body, "application/x-www-form-urlencoded");
    return res ? res->body : "no answer: " + httplib::to_string(res.error());
}

class SharedDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        cluster = server::test::PostgresCluster::shared();
        if (!cluster) GTEST_SKIP() << "no PostgreSQL cluster: " << server::test::PostgresCluster::skipReason();
        address = cluster->freshDatabase();
    }
    hrtest::ServerProcess::Options options(bool seed) const {
        // One public address, as behind a load balancer: the creative base address is the same.
        return {address, seed, {"--public-url", "https://games.example.com/"}};
    }
    server::test::PostgresCluster* cluster = nullptr;
    std::string address;
};

TEST_F(SharedDatabase, BothServersAnswerTheGameAlikeAndServeEachOthersWrites) {
    hrtest::ServerProcess first(options(true)); // seeds the demo data through --database
    hrtest::ServerProcess second(options(false));
    ASSERT_TRUE(first.running());
    ASSERT_TRUE(second.running());
    ASSERT_EQ(first.signature().size(), 40u);
    std::string sig = first.signature();

    auto expectAlike = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const auto& [path, form] : gameSync(sig)) {
            SCOPED_TRACE(path);
            const std::string a = post(first, path, form), b = post(second, path, form);
            EXPECT_EQ(a.find("Sorry"), std::string::npos) << a;
            EXPECT_EQ(a, b);
        }
    };
    expectAlike("seeded");
    EXPECT_NE(post(second, "pb/fetchproject.php", gameSync(sig)[0].second).find("\"CampaignOverride\":3"), std::string::npos);

    // Every kind of admin write, through one server's admin and then read by the other server:
    // (admin arguments, the game request that shows it, what its answer must now hold).
    const struct {
        std::vector<std::string> admin;
        size_t request;
        std::string holds;
    } writes[] = {
        {{"interval", "37", "Google", "30", "1", "45"},
         2,
         R"({"ImpressionThreshold":1,"Interval":30,"IntervalAfterThreshold":45})"},
        {{"placement", "37", "Google", "MainMenu", "CrossPromo", "0"},
         1,
         R"({"Placement":"MainMenu","PlacementType":"CrossPromo","Use":0})"},
        {{"cross-promo", "37", "102", "101"}, 6, R"({"Data":[{"Id":102},{"Id":101}]})"},
        {{"project", "37", "--account", "demo", "--name", "Hashroom", "--brand", "Amberfield", "--category", "Simulation",
          "--show-ads", "0", "--campaign-override", "2"},
         0,
         R"("CampaignOverride":2)"},
        {{"banner", "37", "Google", "3", "1", "30.5"},
         3,
         R"({"AdTimer":30.5,"BannerPosition":1,"BannerSize":3,"Platform":"Google"})"},
        {{"ad-id", "37", "Google", "ISKey", "KEY-FROM-ADMIN"}, 3, "KEY-FROM-ADMIN"},
        {{"privacy", "demo", "Amberfield", "https://p.example/privacy", "https://p.example/terms"}, 4, "https://p.example/terms"},
        {{"base-url", "demo", "PelworthAds", "https://cdn.example.com/"}, 5, "https://cdn.example.com/"},
        {{"promo-text", "101", "Built by the admin"}, 6, "Built by the admin"},
    };
    for (size_t i = 0; i < std::size(writes); ++i) {
        const auto& w = writes[i];
        SCOPED_TRACE(w.admin[0]);
        hrtest::ServerProcess& writer = i % 2 ? second : first;
        hrtest::ServerProcess& reader = i % 2 ? first : second;
        EXPECT_EQ(writer.admin(w.admin), "");
        const auto [path, form] = gameSync(sig)[w.request];
        const std::string answer = post(reader, path, form);
        EXPECT_NE(answer.find(w.holds), std::string::npos) << answer;
    }
    expectAlike("after writes through both");

    // A new signature made through the second: the first refuses the old one at once.
    std::string fresh = second.admin({"rotate-signature", "demo"});
    ASSERT_EQ(fresh.size(), 41u);
    fresh.pop_back();
    EXPECT_EQ(post(first, "pb/fetchproject.php", gameSync(sig)[0].second), "Sorry, invalid request.");
    sig = fresh;
    expectAlike("after a new signature through the second");
}

TEST_F(SharedDatabase, ARemovalThroughOneServerIsGoneFromTheOthersAnswersAtOnce) {
    hrtest::ServerProcess first(options(true));
    hrtest::ServerProcess second(options(false));
    ASSERT_TRUE(first.running());
    ASSERT_TRUE(second.running());
    const std::string sig = first.signature();
    // (admin arguments, the game request that showed the row, a part of its answer that goes).
    const struct {
        std::vector<std::string> admin;
        size_t request;
        std::string gone;
    } removals[] = {
        {{"delete", "placement", "37", "Google", "MainMenu"}, 1, R"("Placement":"MainMenu")"},
        {{"remove", "interval", "37", "Google"}, 2, R"("Interval":120)"},
        {{"delete", "banner", "37", "Google"}, 3, R"("BannerSize":4,"Platform":"Google")"},
        {{"delete", "ad-id", "37", "Google", "ISKey"}, 3, R"("Network":"ISKey","Platform":"Google")"},
        {{"delete", "privacy", "demo", "Amberfield"}, 4, "https://pelworth.example/terms"},
        {{"delete", "creative", "101", "1", "101/icon.png"}, 7, R"("FileLink":"101/icon.png")"},
        {{"delete", "promo-texts", "101"}, 6, "Your grid, your rules."},
        {{"delete", "project", "103"}, 6, R"({"Id":103})"},
    };
    for (size_t i = 0; i < std::size(removals); ++i) {
        const auto& r = removals[i];
        SCOPED_TRACE(r.admin[0] + " " + r.admin[1]);
        hrtest::ServerProcess& writer = i % 2 ? second : first;
        hrtest::ServerProcess& reader = i % 2 ? first : second;
        const auto [path, form] = gameSync(sig)[r.request];
        ASSERT_NE(post(reader, path, form).find(r.gone), std::string::npos) << "seeded";
        EXPECT_EQ(writer.admin(r.admin), "");
        const std::string answer = post(reader, path, form);
        EXPECT_EQ(answer.find(r.gone), std::string::npos) << answer;
        EXPECT_EQ(answer.find("no answer"), std::string::npos) << answer;
    }
    EXPECT_NE(post(first, "pb/fetchproject.php", gameSync(sig)[0].second).find("\"ShowAds\":true"), std::string::npos)
        << "the project itself still answers";
}

TEST(SharedDatabaseAddress, ABadOrUnreachableDatabaseStopsTheServerWithAClearMessage) {
    // Needs no cluster. Paths are ours; the quoted addresses have no shell metacharacters.
    const struct {
        const char* address;
        int status;
        const char* message;
    } cases[] = {
        {"postgresql:///db?host=/nonexistent/folder&password=hunter2secret", 1,
         "hashroom-server: cannot connect to the database: "},
        {"postgresql://user:hunter2secret@127.0.0.1:1/db", 1, "hashroom-server: cannot connect to the database: "},
        {"host=/tmp dbname=x password=hunter2secret", 2,
         "hashroom-server: --database takes a postgresql:// address or a SQLite file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const std::string command = std::string(HR_SERVER_EXE) + " --database '" + c.address +
                                    "' admin rotate-signature demo 2>&1";
        std::string out;
        int status = -1;
        if (FILE* p = ::popen(command.c_str(), "r")) {
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
            status = ::pclose(p);
        }
        EXPECT_EQ(WEXITSTATUS(status), c.status) << out;
        EXPECT_EQ(out.rfind(c.message, 0), 0u) << out;
        EXPECT_EQ(out.find("hunter2secret"), std::string::npos) << out;
    }
}

} // namespace
