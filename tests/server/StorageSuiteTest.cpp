// Every storage behind server::Storage passes the same cases: the SQLite file and a PostgreSQL
// database in a throwaway cluster. Without PostgreSQL the second half is skipped, saying why.

#include "server/PostgresStorage.h"
#include "server/SqliteStorage.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "TestFolder.h"
#include "tests/server/PostgresCluster.h"

namespace server {
namespace {

class StorageSuite : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (postgres()) {
            test::PostgresCluster* cluster = test::PostgresCluster::shared();
            if (!cluster) GTEST_SKIP() << "no PostgreSQL cluster: " << test::PostgresCluster::skipReason();
            address = cluster->freshDatabase();
        } else {
            address = (dir.path() / "server.db").string();
        }
        storage = open();
    }

    bool postgres() const { return GetParam() == "postgresql"; }

    std::unique_ptr<Storage> open() const {
        if (postgres()) return std::make_unique<PostgresStorage>(address);
        return std::make_unique<SqliteStorage>(address);
    }
    int storedVersion(Storage& s) const {
        return postgres() ? static_cast<PostgresStorage&>(s).storedVersion() : static_cast<SqliteStorage&>(s).storedVersion();
    }
    int schemaVersion() const { return postgres() ? PostgresStorage::schemaVersion() : SqliteStorage::schemaVersion(); }

    /// Runs one statement on the database beside the storage, as another tool would.
    std::string sql(const std::string& statement) const {
        std::string out;
        if (postgres()) {
            PGconn* c = PQconnectdb(address.c_str());
            PGresult* r = PQexec(c, statement.c_str());
            if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0) out = PQgetvalue(r, 0, 0);
            EXPECT_TRUE(PQresultStatus(r) == PGRES_TUPLES_OK || PQresultStatus(r) == PGRES_COMMAND_OK) << PQerrorMessage(c);
            PQclear(r);
            PQfinish(c);
        } else {
            sqlite3* h = nullptr;
            sqlite3_open(address.c_str(), &h);
            sqlite3_stmt* s = nullptr;
            EXPECT_EQ(sqlite3_prepare_v2(h, statement.c_str(), -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
            if (s && sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0))
                out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            sqlite3_finalize(s);
            sqlite3_close(h);
        }
        return out;
    }
    void setStoredVersion(int version) const {
        sql(postgres() ? "UPDATE schema_version SET version = " + std::to_string(version)
                       : "PRAGMA user_version=" + std::to_string(version));
    }

    int64_t account(const std::string& name, unsigned char tag) {
        EXPECT_TRUE(storage->createAccount(name, SignatureDigest{tag}));
        return storage->accountByName(name)->id;
    }
    ProjectRecord project(int64_t id, int64_t owner) {
        ProjectRecord p;
        p.id = id;
        p.accountId = owner;
        p.name = "Project " + std::to_string(id);
        storage->saveProject(p);
        return p;
    }

    test::TestFolder dir;
    std::string address;
    std::unique_ptr<Storage> storage;
};

void expectSame(const ProjectRecord& a, const ProjectRecord& b) {
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.accountId, b.accountId);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.brand, b.brand);
    EXPECT_EQ(a.category, b.category);
    EXPECT_EQ(a.downloadLink, b.downloadLink);
    EXPECT_EQ(a.testAds, b.testAds);
    EXPECT_EQ(a.showAds, b.showAds);
    EXPECT_EQ(a.showCrossPromo, b.showCrossPromo);
    EXPECT_EQ(a.enableLog, b.enableLog);
    EXPECT_EQ(a.campaignType, b.campaignType);
    EXPECT_EQ(a.campaignOverride, b.campaignOverride);
}

TEST_P(StorageSuite, AccountsAreUniqueByNameAndBySignature) {
    SignatureDigest every{};
    for (size_t i = 0; i < every.size(); ++i) every[i] = static_cast<unsigned char>(i * 37 + (i == 5 ? 0 : 200)); // 0x00, 0xff...
    every[0] = 0;
    every[31] = 0xff;
    ASSERT_TRUE(storage->createAccount("studio", every));
    EXPECT_FALSE(storage->createAccount("studio", SignatureDigest{9})) << "name taken";
    EXPECT_FALSE(storage->createAccount("other", every)) << "signature taken";
    ASSERT_TRUE(storage->createAccount("other", SignatureDigest{9}));

    auto byDigest = storage->accountByDigest(every);
    ASSERT_TRUE(byDigest);
    EXPECT_EQ(byDigest->name, "studio");
    EXPECT_EQ(byDigest->digest, every) << "every byte read back, zeros and 0xff too";
    EXPECT_EQ(storage->accountByName("studio")->id, byDigest->id);
    EXPECT_NE(storage->accountByName("other")->id, byDigest->id);
    EXPECT_FALSE(storage->accountByName("nobody"));
    EXPECT_FALSE(storage->accountByDigest(SignatureDigest{1}));

    EXPECT_TRUE(storage->setAccountDigest("studio", SignatureDigest{2}));
    EXPECT_FALSE(storage->accountByDigest(every)) << "the old signature stops working";
    EXPECT_EQ(storage->accountByDigest(SignatureDigest{2})->name, "studio");
    EXPECT_FALSE(storage->setAccountDigest("nobody", SignatureDigest{3}));
    try {
        storage->setAccountDigest("studio", SignatureDigest{9});
        ADD_FAILURE() << "took another account's signature";
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        std::string lower = message;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_NE(lower.find("unique"), std::string::npos) << "names the cause: " << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << "one line for the log: " << message;
    }
    EXPECT_EQ(storage->accountByDigest(SignatureDigest{9})->name, "other");
    EXPECT_EQ(storage->accountByDigest(SignatureDigest{2})->name, "studio") << "usable after the refusal";
}

TEST_P(StorageSuite, ProjectsReadOnlyByTheirOwnerAndSaveReplacesEveryField) {
    const int64_t owner = account("studio", 1), rival = account("rival", 2);
    EXPECT_FALSE(storage->project(owner, 37));
    ProjectRecord p = project(37, owner);
    expectSame(*storage->project(owner, 37), p);
    EXPECT_FALSE(storage->project(rival, 37)) << "another account's project reads as absent";
    expectSame(*storage->projectAnyOwner(37), p);
    EXPECT_FALSE(storage->projectAnyOwner(38));

    p.name = "Hashroom";
    p.brand = "Pelworth";
    p.category = "Simulation";
    p.downloadLink = "https://example.com/g";
    p.testAds = true;
    p.showAds = false;
    p.showCrossPromo = true;
    p.enableLog = true;
    p.campaignType = 2;
    p.campaignOverride = -3;
    storage->saveProject(p);
    expectSame(*storage->project(owner, 37), p);

    p.accountId = rival;
    storage->saveProject(p);
    EXPECT_FALSE(storage->project(owner, 37)) << "moved to the rival";
    expectSame(*storage->project(rival, 37), p);
}

TEST_P(StorageSuite, PlacementsKeepTheirOrderAndAreReplacedByName) {
    const int64_t owner = account("studio", 1);
    project(37, owner);
    project(38, owner);
    for (const char* name : {"MainMenu", "LevelComplete", "Pause"}) storage->savePlacement(37, "Google", {name, "Both", 1});
    storage->savePlacement(37, "IOS", {"Pause", "Interstitial", 0});
    storage->savePlacement(38, "Google", {"Shop", "Rewarded", 1});
    storage->savePlacement(37, "Google", {"LevelComplete", "Rewarded", 0});

    auto rows = storage->placements(37, "Google");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].placement, "MainMenu");
    EXPECT_EQ(rows[1].placement, "LevelComplete") << "a replaced row keeps its place";
    EXPECT_EQ(rows[1].placementType, "Rewarded");
    EXPECT_EQ(rows[1].use, 0);
    EXPECT_EQ(rows[2].placement, "Pause");
    EXPECT_EQ(rows[2].placementType, "Both");
    ASSERT_EQ(storage->placements(37, "IOS").size(), 1u);
    EXPECT_EQ(storage->placements(37, "IOS")[0].placementType, "Interstitial");
    EXPECT_EQ(storage->placements(38, "Google").size(), 1u);
    EXPECT_TRUE(storage->placements(37, "Amazon").empty());
    EXPECT_TRUE(storage->placements(99, "Google").empty());
}

TEST_P(StorageSuite, IntervalBannerAndAdIdRowsReplaceTheirKey) {
    const int64_t owner = account("studio", 1);
    project(37, owner);
    project(38, owner);

    EXPECT_FALSE(storage->intervalConfig(37, "Google"));
    storage->saveIntervalConfig(37, "Google", {120, 3, 180});
    storage->saveIntervalConfig(37, "IOS", {1, 2, 3});
    storage->saveIntervalConfig(37, "Google", {60, 0, 2147483647});
    auto interval = storage->intervalConfig(37, "Google");
    ASSERT_TRUE(interval);
    EXPECT_EQ(interval->interval, 60);
    EXPECT_EQ(interval->impressionThreshold, 0);
    EXPECT_EQ(interval->intervalAfterThreshold, 2147483647);
    EXPECT_EQ(storage->intervalConfig(37, "IOS")->interval, 1);
    EXPECT_FALSE(storage->intervalConfig(38, "Google"));

    storage->saveBannerRow(37, {"Google", 4, 2, 20});
    storage->saveBannerRow(37, {"IOS", 1, 1, 0.1});
    storage->saveBannerRow(38, {"Google", 9, 9, 9});
    storage->saveBannerRow(37, {"Google", 5, 3, 86400});
    auto banners = storage->bannerRows(37);
    ASSERT_EQ(banners.size(), 2u);
    EXPECT_EQ(banners[0].platform, "Google") << "kept in the order first saved";
    EXPECT_EQ(banners[0].bannerSize, 5);
    EXPECT_EQ(banners[0].bannerPosition, 3);
    EXPECT_EQ(banners[0].adTimer, 86400);
    EXPECT_EQ(banners[1].adTimer, 0.1) << "a fraction read back exactly";

    storage->saveAdId(37, {"Google", "ISKey", "first"});
    storage->saveAdId(37, {"Google", "AdMob", "second"});
    storage->saveAdId(37, {"IOS", "ISKey", "third"});
    storage->saveAdId(37, {"Google", "ISKey", "replaced"});
    auto ids = storage->adIds(37);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0].network, "ISKey");
    EXPECT_EQ(ids[0].adKey, "replaced");
    EXPECT_EQ(ids[1].adKey, "second");
    EXPECT_EQ(ids[2].platform, "IOS");
    EXPECT_TRUE(storage->adIds(38).empty());
}

TEST_P(StorageSuite, UrlsBelongToOneAccount) {
    const int64_t owner = account("studio", 1), rival = account("rival", 2);
    EXPECT_FALSE(storage->privacyUrls(owner, "Amberfield"));
    storage->savePrivacyUrls(owner, "Amberfield", {"https://a/privacy", "https://a/terms"});
    storage->savePrivacyUrls(owner, "Amberfield", {"https://b/privacy", "https://b/terms"});
    storage->savePrivacyUrls(owner, "Pelworth", {"p", "t"});
    EXPECT_EQ(storage->privacyUrls(owner, "Amberfield")->privacyPolicy, "https://b/privacy");
    EXPECT_EQ(storage->privacyUrls(owner, "Amberfield")->tos, "https://b/terms");
    EXPECT_EQ(storage->privacyUrls(owner, "Pelworth")->tos, "t");
    EXPECT_FALSE(storage->privacyUrls(rival, "Amberfield"));

    EXPECT_FALSE(storage->baseUrl(owner, "PelworthAds"));
    storage->saveBaseUrl(owner, "PelworthAds", "https://cdn.example.com/");
    storage->saveBaseUrl(owner, "PelworthAds", "https://cdn2.example.com/");
    EXPECT_EQ(storage->baseUrl(owner, "PelworthAds"), "https://cdn2.example.com/");
    EXPECT_FALSE(storage->baseUrl(rival, "PelworthAds"));
    EXPECT_FALSE(storage->baseUrl(owner, "Other"));
}

TEST_P(StorageSuite, CrossPromotionListsTextsAndCreatives) {
    const int64_t owner = account("studio", 1);
    for (int64_t id : {37, 101, 102, 103}) project(id, owner);

    storage->saveCrossPromoted(37, {103, 101, 102});
    EXPECT_EQ(storage->crossPromoted(37), (std::vector<int64_t>{103, 101, 102})) << "in the order given";
    storage->saveCrossPromoted(37, {102});
    EXPECT_EQ(storage->crossPromoted(37), (std::vector<int64_t>{102})) << "replaced whole";
    storage->saveCrossPromoted(37, {});
    EXPECT_TRUE(storage->crossPromoted(37).empty());
    EXPECT_TRUE(storage->crossPromoted(101).empty());

    storage->addPromoText(101, "one");
    storage->addPromoText(101, "two");
    storage->addPromoText(101, "one"); // the same text twice is two rows
    storage->addPromoText(102, "other");
    auto texts = storage->promoTexts(101);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].project, 101);
    EXPECT_EQ(texts[1].message, "two");
    storage->replacePromoTexts(101, {"three", "four"});
    texts = storage->promoTexts(101);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].message, "three");
    EXPECT_EQ(texts[1].message, "four");
    EXPECT_EQ(storage->promoTexts(102).size(), 1u) << "another project's texts stay";
    storage->replacePromoTexts(101, {});
    EXPECT_TRUE(storage->promoTexts(101).empty());

    storage->addCreative({101, 1, "101/icon.png"});
    storage->addCreative({101, 2, "101/video.mp4"});
    storage->addCreative({101, 1, "101/icon.png"}); // listed already
    storage->addCreative({101, 2, "101/icon.png"}); // same file, another type
    storage->addCreative({102, 1, "101/icon.png"});
    auto creatives = storage->creatives(101);
    ASSERT_EQ(creatives.size(), 3u);
    EXPECT_EQ(creatives[0].fileLink, "101/icon.png");
    EXPECT_EQ(creatives[0].adType, 1);
    EXPECT_EQ(creatives[1].fileLink, "101/video.mp4");
    EXPECT_EQ(creatives[2].adType, 2);
    EXPECT_EQ(storage->creatives(102).size(), 1u);
    EXPECT_EQ(creatives[0].project, 101);
}

TEST_P(StorageSuite, TextWithSqlMetacharactersAndUnicodeIsStoredVerbatim) {
    const int64_t owner = account("studio", 7);
    const std::string values[] = {
        "x'); DROP TABLE projects; -- \" %_ \\",
        "'' \"\" ;; /* */ $1 ?1 :name @p $$quoted$$",
        "Ünïcødé 日本語 🎮 \u200b",
        "",
        "tab\tnew\nline\r\n",
        std::string(4096, 'a') + "\xe2\x82\xac",
    };
    int64_t id = 100;
    for (const std::string& v : values) {
        SCOPED_TRACE(v.substr(0, 40));
        ProjectRecord p;
        p.id = ++id;
        p.accountId = owner;
        p.name = v;
        p.downloadLink = v;
        p.category = v;
        storage->saveProject(p);
        storage->addPromoText(id, v);
        storage->savePlacement(id, "Google", {v, v, 1});
        storage->saveAdId(id, {"Google", v, v});
        storage->addCreative({id, 1, v});
        storage->savePrivacyUrls(owner, v, {v, v});
        storage->saveBaseUrl(owner, v, v);

        ASSERT_TRUE(storage->project(owner, id));
        EXPECT_EQ(storage->project(owner, id)->name, v);
        EXPECT_EQ(storage->project(owner, id)->downloadLink, v);
        EXPECT_EQ(storage->promoTexts(id).at(0).message, v);
        EXPECT_EQ(storage->placements(id, "Google").at(0).placementType, v);
        EXPECT_EQ(storage->adIds(id).at(0).adKey, v);
        EXPECT_EQ(storage->creatives(id).at(0).fileLink, v);
        EXPECT_EQ(storage->privacyUrls(owner, v)->tos, v);
        EXPECT_EQ(storage->baseUrl(owner, v), v);
        EXPECT_FALSE(storage->project(owner + 1, id)) << "another account never reads it";
    }
    EXPECT_EQ(storage->project(owner, 101)->name, values[0]) << "the first value survived the later ones";
}

// SQLite keeps any bytes; PostgreSQL refuses text that is not UTF-8. Either way nothing is half
// written and the storage stays usable.
TEST_P(StorageSuite, InvalidUtf8IsKeptOrRefusedWithAClearError) {
    const int64_t owner = account("studio", 7);
    ProjectRecord p = project(5, owner);
    storage->replacePromoTexts(5, {"before"});
    const std::string bad = "x'); DROP TABLE projects; -- \" %_ \\ \xff\xfe";
    p.name = bad;
    p.downloadLink = bad;
    if (postgres()) {
        try {
            storage->replacePromoTexts(5, {"fine", bad});
            FAIL() << "invalid UTF-8 was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("UTF8"), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << "one line for the log: " << e.what();
        }
        auto texts = storage->promoTexts(5);
        ASSERT_EQ(texts.size(), 1u) << "the refused replacement changed nothing";
        EXPECT_EQ(texts[0].message, "before");
        EXPECT_THROW(storage->addPromoText(5, bad), std::runtime_error);
        EXPECT_THROW(storage->createAccount(bad, SignatureDigest{8}), std::runtime_error);
        EXPECT_THROW(storage->saveProject(p), std::runtime_error);
        EXPECT_THROW(storage->savePrivacyUrls(owner, "Amberfield", {bad, bad}), std::runtime_error);
        EXPECT_EQ(storage->promoTexts(5).size(), 1u);
        EXPECT_EQ(storage->project(owner, 5)->name, "Project 5");
    } else {
        storage->replacePromoTexts(5, {"fine", bad});
        EXPECT_EQ(storage->promoTexts(5).at(1).message, bad);
        ASSERT_TRUE(storage->createAccount(bad, SignatureDigest{8}));
        EXPECT_EQ(storage->accountByName(bad)->name, bad);
        storage->saveProject(p);
        storage->savePrivacyUrls(owner, "Amberfield", {bad, bad});
        ASSERT_TRUE(storage->project(owner, 5));
        EXPECT_EQ(storage->project(owner, 5)->name, bad);
        EXPECT_EQ(storage->project(owner, 5)->downloadLink, bad);
        EXPECT_EQ(storage->privacyUrls(owner, "Amberfield")->tos, bad);
        EXPECT_FALSE(storage->project(owner + 1, 5)) << "another account never reads it";
    }
    storage->addPromoText(5, "after");
    EXPECT_EQ(storage->promoTexts(5).back().message, "after") << "the storage still works";
}

TEST_P(StorageSuite, MigratesOnceKeepsDataAndRefusesANewerSchema) {
    EXPECT_EQ(storedVersion(*storage), schemaVersion());
    ASSERT_TRUE(storage->createAccount("studio", SignatureDigest{1}));
    storage.reset();
    {
        auto again = open(); // migrations already applied: data kept
        EXPECT_EQ(storedVersion(*again), schemaVersion());
        EXPECT_TRUE(again->accountByName("studio"));
    }
    if (!postgres()) {
        EXPECT_EQ(sql("PRAGMA journal_mode"), "wal");
    }

    setStoredVersion(999);
    try {
        open();
        FAIL() << "a newer schema was opened";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("newer than this server"), std::string::npos) << e.what();
    }
    EXPECT_EQ(sql(postgres() ? "SELECT version FROM schema_version" : "PRAGMA user_version"), "999") << "left as it was";
}

TEST_P(StorageSuite, StoragesOpeningTogetherMigrateOnce) {
    storage.reset();
    if (postgres()) address = test::PostgresCluster::shared()->freshDatabase();
    else address = (dir.path() / "together.db").string();
    std::vector<std::thread> threads;
    std::atomic<int> opened{0};
    std::vector<std::string> errors(6);
    for (size_t i = 0; i < errors.size(); ++i)
        threads.emplace_back([&, i] {
            try {
                auto s = open();
                s->createAccount("a" + std::to_string(i), SignatureDigest{static_cast<unsigned char>(i + 1)});
                ++opened;
            } catch (const std::exception& e) {
                errors[i] = e.what();
            }
        });
    for (auto& t : threads) t.join();
    for (const std::string& e : errors) EXPECT_EQ(e, "");
    EXPECT_EQ(opened, 6);
    storage = open();
    EXPECT_EQ(storedVersion(*storage), schemaVersion());
    for (size_t i = 0; i < errors.size(); ++i) EXPECT_TRUE(storage->accountByName("a" + std::to_string(i)));
}

TEST_P(StorageSuite, TwoStoragesOnOneDatabaseSeeEachOthersWrites) {
    auto second = open();
    const int64_t owner = account("studio", 1);
    project(37, owner);
    storage->savePlacement(37, "Google", {"MainMenu", "Both", 1});
    EXPECT_EQ(second->accountByDigest(SignatureDigest{1})->id, owner);
    EXPECT_EQ(second->project(owner, 37)->name, "Project 37");
    ASSERT_EQ(second->placements(37, "Google").size(), 1u);

    second->savePlacement(37, "Google", {"MainMenu", "Rewarded", 0});
    second->saveCrossPromoted(37, {101});
    EXPECT_EQ(storage->placements(37, "Google").at(0).placementType, "Rewarded");
    EXPECT_EQ(storage->crossPromoted(37), std::vector<int64_t>{101});

    // Workers of both at once: every write lands, none is lost or doubled.
    constexpr int kThreads = 8, kEach = 25;
    std::vector<std::thread> threads;
    std::vector<std::string> errors(kThreads);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            Storage& s = t % 2 ? *second : *storage;
            try {
                for (int i = 0; i < kEach; ++i) {
                    s.addPromoText(37, "t" + std::to_string(t) + "." + std::to_string(i));
                    s.savePlacement(37, "IOS", {"P" + std::to_string(t), "Both", i});
                    s.replacePromoTexts(38 + t, {});
                    s.saveCrossPromoted(37, {101, 102});
                    (void)s.project(owner, 37);
                }
            } catch (const std::exception& e) {
                errors[static_cast<size_t>(t)] = e.what();
            }
        });
    for (auto& t : threads) t.join();
    for (const std::string& e : errors) EXPECT_EQ(e, "");
    EXPECT_EQ(storage->promoTexts(37).size(), static_cast<size_t>(kThreads * kEach));
    EXPECT_EQ(second->placements(37, "IOS").size(), static_cast<size_t>(kThreads));
    EXPECT_EQ(sql("SELECT COUNT(*) FROM (SELECT 1 FROM placements GROUP BY project_id, platform, \"position\" "
                  "HAVING COUNT(*) > 1) AS shared"),
              "0")
        << "placements added at once never share a place, so their order is the same on every read";
    EXPECT_EQ(second->crossPromoted(37), (std::vector<int64_t>{101, 102}));
}

TEST_P(StorageSuite, ListingsHoldEveryAccountAndProjectById) {
    EXPECT_TRUE(storage->accounts().empty());
    EXPECT_TRUE(storage->projects().empty());
    const int64_t owner = account("studio", 1), rival = account("rival", 2);
    // Saved out of order and one saved twice: listed once each, by id.
    for (int64_t id : {103, 37, 101}) project(id, owner);
    ProjectRecord moved = project(50, owner);
    moved.accountId = rival;
    moved.brand = "Pelworth";
    moved.showAds = false;
    storage->saveProject(moved);

    const auto accounts = storage->accounts();
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0].id, owner);
    EXPECT_EQ(accounts[0].name, "studio");
    EXPECT_EQ(accounts[0].digest, SignatureDigest{1});
    EXPECT_EQ(accounts[1].name, "rival");
    EXPECT_EQ(accounts[1].digest, SignatureDigest{2});

    const auto projects = storage->projects();
    ASSERT_EQ(projects.size(), 4u);
    const int64_t ids[] = {37, 50, 101, 103};
    for (size_t i = 0; i < projects.size(); ++i) {
        SCOPED_TRACE(ids[i]);
        EXPECT_EQ(projects[i].id, ids[i]);
        expectSame(projects[i], *storage->projectAnyOwner(ids[i])); // every field, on every row of the listing
    }
    EXPECT_EQ(projects[1].accountId, rival);
    EXPECT_EQ(projects[1].brand, "Pelworth");
    EXPECT_FALSE(projects[1].showAds);
}

// Each kind of row: removed by its whole key, its neighbours (same project or account under
// another key, or the same key of another project or account) kept, and a second removal, or one
// aimed where there is no such row, reports that nothing was there.
TEST_P(StorageSuite, EachKindOfRowIsRemovedByItsKeyAlone) {
    const int64_t owner = account("studio", 1), rival = account("rival", 2);
    project(37, owner);
    project(38, owner);
    project(39, rival);
    struct Kind {
        const char* name;
        std::function<void(Storage&)> add;
        std::function<bool(Storage&)> remove;
        std::function<bool(Storage&)> removeWhereAbsent; // the same key in a project or account without it
        std::function<bool(Storage&)> present;
        std::function<bool(Storage&)> neighboursKept;
    };
    const Kind kinds[] = {
        {"placement",
         [](Storage& s) {
             for (const char* name : {"MainMenu", "Pause", "Shop"}) s.savePlacement(37, "Google", {name, "Both", 1});
             s.savePlacement(37, "IOS", {"Pause", "Both", 1});
             s.savePlacement(38, "Google", {"Pause", "Both", 1});
         },
         [](Storage& s) { return s.deletePlacement(37, "Google", "Pause"); },
         [](Storage& s) { return s.deletePlacement(39, "Google", "Pause") || s.deletePlacement(37, "Amazon", "Pause"); },
         [](Storage& s) {
             for (const PlacementRow& r : s.placements(37, "Google"))
                 if (r.placement == "Pause") return true;
             return false;
         },
         [](Storage& s) {
             auto rows = s.placements(37, "Google");
             return rows.size() == 2 && rows[0].placement == "MainMenu" && rows[1].placement == "Shop" &&
                    s.placements(37, "IOS").size() == 1 && s.placements(38, "Google").size() == 1;
         }},
        {"interval",
         [](Storage& s) {
             s.saveIntervalConfig(37, "Google", {1, 2, 3});
             s.saveIntervalConfig(37, "IOS", {4, 5, 6});
             s.saveIntervalConfig(38, "Google", {7, 8, 9});
         },
         [](Storage& s) { return s.deleteIntervalConfig(37, "Google"); },
         [](Storage& s) { return s.deleteIntervalConfig(39, "Google"); },
         [](Storage& s) { return s.intervalConfig(37, "Google").has_value(); },
         [](Storage& s) { return s.intervalConfig(37, "IOS")->interval == 4 && s.intervalConfig(38, "Google")->interval == 7; }},
        {"banner",
         [](Storage& s) {
             s.saveBannerRow(37, {"Google", 1, 1, 1});
             s.saveBannerRow(37, {"IOS", 2, 2, 2});
             s.saveBannerRow(38, {"Google", 3, 3, 3});
         },
         [](Storage& s) { return s.deleteBannerRow(37, "Google"); }, [](Storage& s) { return s.deleteBannerRow(39, "Google"); },
         [](Storage& s) {
             for (const BannerRow& r : s.bannerRows(37))
                 if (r.platform == "Google") return true;
             return false;
         },
         [](Storage& s) {
             auto rows = s.bannerRows(37);
             return rows.size() == 1 && rows[0].platform == "IOS" && s.bannerRows(38).size() == 1;
         }},
        {"ad id",
         [](Storage& s) {
             s.saveAdId(37, {"Google", "ISKey", "a"});
             s.saveAdId(37, {"Google", "AdMob", "b"});
             s.saveAdId(37, {"IOS", "ISKey", "c"});
             s.saveAdId(38, {"Google", "ISKey", "d"});
         },
         [](Storage& s) { return s.deleteAdId(37, "Google", "ISKey"); },
         [](Storage& s) { return s.deleteAdId(39, "Google", "ISKey") || s.deleteAdId(37, "Amazon", "ISKey"); },
         [](Storage& s) {
             for (const AdIdRow& r : s.adIds(37))
                 if (r.platform == "Google" && r.network == "ISKey") return true;
             return false;
         },
         [](Storage& s) {
             auto rows = s.adIds(37);
             return rows.size() == 2 && rows[0].adKey == "b" && rows[1].adKey == "c" && s.adIds(38).size() == 1;
         }},
        {"privacy addresses",
         [&](Storage& s) {
             s.savePrivacyUrls(owner, "Amberfield", {"p1", "t1"});
             s.savePrivacyUrls(owner, "Pelworth", {"p2", "t2"});
             s.savePrivacyUrls(rival, "Amberfield", {"p3", "t3"});
         },
         [&](Storage& s) { return s.deletePrivacyUrls(owner, "Amberfield"); },
         [&](Storage& s) { return s.deletePrivacyUrls(rival, "Pelworth"); },
         [&](Storage& s) { return s.privacyUrls(owner, "Amberfield").has_value(); },
         [&](Storage& s) {
             return s.privacyUrls(owner, "Pelworth")->tos == "t2" && s.privacyUrls(rival, "Amberfield")->tos == "t3";
         }},
        {"base address",
         [&](Storage& s) {
             s.saveBaseUrl(owner, "PelworthAds", "u1");
             s.saveBaseUrl(owner, "Other", "u2");
             s.saveBaseUrl(rival, "PelworthAds", "u3");
         },
         [&](Storage& s) { return s.deleteBaseUrl(owner, "PelworthAds"); },
         [&](Storage& s) { return s.deleteBaseUrl(rival, "Other"); },
         [&](Storage& s) { return s.baseUrl(owner, "PelworthAds").has_value(); },
         [&](Storage& s) { return s.baseUrl(owner, "Other") == "u2" && s.baseUrl(rival, "PelworthAds") == "u3"; }},
        {"creative",
         [](Storage& s) {
             s.addCreative({37, 1, "37/icon.png"});
             s.addCreative({37, 2, "37/icon.png"});
             s.addCreative({37, 1, "37/other.png"});
             s.addCreative({38, 1, "37/icon.png"});
         },
         [](Storage& s) { return s.deleteCreative(37, 1, "37/icon.png"); },
         [](Storage& s) { return s.deleteCreative(39, 1, "37/icon.png") || s.deleteCreative(37, 3, "37/icon.png"); },
         [](Storage& s) {
             for (const CreativeRow& r : s.creatives(37))
                 if (r.adType == 1 && r.fileLink == "37/icon.png") return true;
             return false;
         },
         [](Storage& s) {
             auto rows = s.creatives(37);
             return rows.size() == 2 && rows[0].adType == 2 && rows[1].fileLink == "37/other.png" && s.creatives(38).size() == 1;
         }},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        k.add(*storage);
        ASSERT_TRUE(k.present(*storage));
        EXPECT_FALSE(k.removeWhereAbsent(*storage)) << "nothing there to remove";
        EXPECT_TRUE(k.present(*storage));
        EXPECT_TRUE(k.remove(*storage));
        EXPECT_FALSE(k.present(*storage));
        EXPECT_TRUE(k.neighboursKept(*storage));
        EXPECT_FALSE(k.remove(*storage)) << "removed already";
        k.add(*storage); // added again after its removal: back, as new
        EXPECT_TRUE(k.present(*storage));
    }
}

TEST_P(StorageSuite, RemovingAProjectTakesEveryRowOfItAndItsPlaceInCrossPromotion) {
    const int64_t owner = account("studio", 1);
    for (int64_t id : {37, 101, 102}) project(id, owner);
    auto fill = [&](int64_t id) {
        storage->savePlacement(id, "Google", {"MainMenu", "Both", 1});
        storage->saveIntervalConfig(id, "Google", {1, 2, 3});
        storage->saveBannerRow(id, {"Google", 1, 1, 1});
        storage->saveAdId(id, {"Google", "ISKey", "k"});
        storage->addPromoText(id, "text");
        storage->addCreative({id, 1, "icon.png"});
    };
    auto rowsOf = [&](int64_t id) {
        return storage->placements(id, "Google").size() + storage->intervalConfig(id, "Google").has_value() +
               storage->bannerRows(id).size() + storage->adIds(id).size() + storage->promoTexts(id).size() +
               storage->creatives(id).size() + storage->crossPromoted(id).size();
    };
    fill(37);
    fill(101);
    storage->saveCrossPromoted(37, {101, 102});
    storage->saveCrossPromoted(101, {37, 102});
    storage->saveCrossPromoted(102, {37});
    ASSERT_EQ(rowsOf(37), 8u);

    EXPECT_TRUE(storage->deleteProject(37));
    EXPECT_FALSE(storage->projectAnyOwner(37));
    EXPECT_EQ(rowsOf(37), 0u);
    EXPECT_EQ(storage->crossPromoted(101), std::vector<int64_t>{102}) << "no longer promoted by the others";
    EXPECT_TRUE(storage->crossPromoted(102).empty());
    EXPECT_EQ(rowsOf(101), 7u) << "another project's rows stay";
    ASSERT_EQ(storage->projects().size(), 2u);
    EXPECT_EQ(storage->projects()[0].id, 101);
    EXPECT_FALSE(storage->deleteProject(37)) << "removed already";
    EXPECT_FALSE(storage->deleteProject(4242));

    project(37, owner); // the same id again starts empty
    EXPECT_EQ(rowsOf(37), 0u);
    storage->savePlacement(37, "Google", {"Pause", "Both", 1});
    storage->savePlacement(37, "Google", {"MainMenu", "Both", 1});
    auto rows = storage->placements(37, "Google");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].placement, "Pause") << "placements of the new project in their own order";
}

TEST_P(StorageSuite, AnAccountIsRemovedWithItsAddressesOnlyOnceItHasNoProjects) {
    // The newest account: SQLite may give its id to the next account made.
    const int64_t rival = account("rival", 2), owner = account("studio", 1);
    project(37, owner);
    storage->savePrivacyUrls(owner, "Amberfield", {"p", "t"});
    storage->saveBaseUrl(owner, "PelworthAds", "u");
    storage->savePrivacyUrls(rival, "Amberfield", {"rp", "rt"});

    try {
        storage->deleteAccount(owner);
        ADD_FAILURE() << "removed an account that owns a project";
    } catch (const std::runtime_error& e) {
        std::string lower = e.what();
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_NE(lower.find("foreign key"), std::string::npos) << "names the cause: " << e.what();
        EXPECT_EQ(lower.find('\n'), std::string::npos) << "one line for the log: " << e.what();
    }
    EXPECT_TRUE(storage->accountByName("studio")) << "the refused removal took nothing";
    EXPECT_EQ(storage->privacyUrls(owner, "Amberfield")->tos, "t");
    EXPECT_EQ(storage->baseUrl(owner, "PelworthAds"), "u");
    EXPECT_TRUE(storage->project(owner, 37));

    ASSERT_TRUE(storage->deleteProject(37));
    EXPECT_TRUE(storage->deleteAccount(owner));
    EXPECT_FALSE(storage->accountByName("studio"));
    EXPECT_FALSE(storage->accountByDigest(SignatureDigest{1}));
    EXPECT_FALSE(storage->privacyUrls(owner, "Amberfield"));
    EXPECT_FALSE(storage->baseUrl(owner, "PelworthAds"));
    EXPECT_EQ(storage->privacyUrls(rival, "Amberfield")->tos, "rt") << "another account's addresses stay";
    ASSERT_EQ(storage->accounts().size(), 1u);
    EXPECT_EQ(storage->accounts()[0].name, "rival");
    EXPECT_FALSE(storage->deleteAccount(owner)) << "removed already";
    EXPECT_FALSE(storage->deleteAccount(4242));

    // The name and signature are free again, and the new account inherits nothing.
    const int64_t again = account("studio", 1);
    EXPECT_FALSE(storage->privacyUrls(again, "Amberfield"));
    EXPECT_FALSE(storage->baseUrl(again, "PelworthAds"));
}

// An administrator removes a project while the servers keep writing to it: the removal
// succeeds, whatever was added before it goes with it, and what comes after it is refused.
TEST_P(StorageSuite, ARemovalWhileAnotherStorageWritesToTheProjectSucceedsAndLeavesNothing) {
    auto second = open();
    const int64_t owner = account("studio", 1);
    constexpr int kRounds = 8, kWriters = 3;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        project(37, owner);
        std::atomic<bool> removing{false}, stop{false};
        std::atomic<int> added{0};
        std::vector<std::string> early(kWriters); // errors before the removal began
        std::vector<std::thread> writers;
        for (int w = 0; w < kWriters; ++w)
            writers.emplace_back([&, w] {
                for (int i = 0; !stop; ++i) {
                    try {
                        const std::string name = "P" + std::to_string(w) + "." + std::to_string(i);
                        second->savePlacement(37, "Google", {name, "Both", 1});
                        second->addCreative({37, 1, name});
                        second->saveAdId(37, {"Google", name, "k"});
                        ++added;
                        // A peer that never pauses starves SQLite's busy handler: a client's
                        // rounds come with a gap.
                        std::this_thread::sleep_for(std::chrono::microseconds(300));
                    } catch (const std::exception& e) {
                        if (!removing && early[static_cast<size_t>(w)].empty()) early[static_cast<size_t>(w)] = e.what();
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                }
            });
        for (int i = 0; i < 2000 && added < 30; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        removing = true;
        EXPECT_NO_THROW(EXPECT_TRUE(storage->deleteProject(37)));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop = true;
        for (auto& t : writers) t.join();
        for (const std::string& e : early) EXPECT_EQ(e, "");
        EXPECT_FALSE(storage->projectAnyOwner(37));
        EXPECT_TRUE(storage->placements(37, "Google").empty()) << "no row outlives its project";
        EXPECT_TRUE(storage->creatives(37).empty());
        EXPECT_TRUE(storage->adIds(37).empty());
    }
}

std::string backendName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

INSTANTIATE_TEST_SUITE_P(Storage, StorageSuite, ::testing::Values("sqlite", "postgresql"), backendName);

// PostgreSQL only: what a server sees when the database restarts or cannot be reached.
class PostgresStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        cluster = test::PostgresCluster::shared();
        if (!cluster) GTEST_SKIP() << "no PostgreSQL cluster: " << test::PostgresCluster::skipReason();
    }
    test::PostgresCluster* cluster = nullptr;
};

TEST_F(PostgresStorageTest, AnUnreachableDatabaseIsAClearErrorWithoutThePassword) {
    // A listener that never answers: the connect gives up after the address's own timeout.
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(silent, 8), 0);
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&addr), &length), 0);
    const std::string silentPort = std::to_string(ntohs(addr.sin_port));

    const std::pair<std::string, const char*> cases[] = {
        {cluster->conninfo("no_such_database") + " password=hunter2secret", "no_such_database"},
        {"postgresql://user:hunter2secret@127.0.0.1:1/db", "127.0.0.1"},
        {"postgresql:///db?host=/nonexistent/folder&password=hunter2secret", "/nonexistent/folder"},
        {"postgresql://user:hunter2secret@127.0.0.1:" + silentPort + "/db?connect_timeout=1", "timeout"},
    };
    for (const auto& [address, cause] : cases) {
        SCOPED_TRACE(address);
        const auto begin = std::chrono::steady_clock::now();
        try {
            PostgresStorage storage(address);
            FAIL() << "opened";
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.rfind("cannot connect to the database: ", 0), 0u) << message;
            EXPECT_NE(message.find(cause), std::string::npos) << message;
            EXPECT_EQ(message.find("hunter2secret"), std::string::npos) << message;
        }
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
    }
    ::close(silent);
    EXPECT_TRUE(PostgresStorage::handles("postgresql://h/db"));
    EXPECT_TRUE(PostgresStorage::handles("postgres://h/db"));
    EXPECT_FALSE(PostgresStorage::handles("server-data/server.db"));
    EXPECT_FALSE(PostgresStorage::handles("host=/tmp dbname=x"));
}

TEST_F(PostgresStorageTest, ConnectionsCutByTheDatabaseAreReplaced) {
    const std::string address = cluster->freshDatabase();
    PostgresStorage storage(address);
    ASSERT_TRUE(storage.createAccount("studio", SignatureDigest{1}));
    // Several pooled connections, all cut at once, as a database restart does.
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back([&] { (void)storage.accountByName("studio"); });
    for (auto& t : threads) t.join();

    PGconn* admin = PQconnectdb(cluster->conninfo("postgres").c_str());
    auto count = [&](const char* sql) {
        PGresult* r = PQexec(admin, sql);
        EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQerrorMessage(admin);
        const int n = PQresultStatus(r) == PGRES_TUPLES_OK ? PQntuples(r) : 0;
        PQclear(r);
        return n;
    };
    const char* others = "FROM pg_stat_activity WHERE datname <> 'postgres' AND backend_type = 'client backend'";
    EXPECT_GE(count((std::string("SELECT pg_terminate_backend(pid) ") + others).c_str()), 1);
    // The cut is a signal: wait until the backends are gone, as they are once a restart is over.
    for (int i = 0; i < 500 && count((std::string("SELECT pid ") + others).c_str()) > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    PQfinish(admin);

    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NO_THROW({ EXPECT_EQ(storage.accountByName("studio")->name, "studio"); });
    }
    EXPECT_NO_THROW(storage.replacePromoTexts(1, {}));
}

} // namespace
} // namespace server
