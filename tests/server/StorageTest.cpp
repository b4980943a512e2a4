/*
 * Checks what SQLite's own backup must keep: a copy taken while another thread writes has to pass
 * an integrity check, hold the write made just before it, and open as a storage in its own right.
 * The copy is read through a bare sqlite3 handle and then through SqliteStorage, so the checks do
 * not rest on that class alone.
 */
#include "server/SqliteStorage.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <thread>

#include "TestFolder.h"

namespace server {
namespace {

// What holds for both engines is in StorageSuiteTest.cpp; this is SQLite's own.

std::string pragma(const std::filesystem::path& db, const char* sql) {
    sqlite3* h = nullptr;
    sqlite3_open(db.c_str(), &h);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(h, sql, -1, &s, nullptr);
    // The text belongs to the statement, so it is copied into a string before finalize frees it.
    // No row gives "".
    std::string out = sqlite3_step(s) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(s, 0)) : "";
    sqlite3_finalize(s);
    sqlite3_close(h);
    return out;
}

TEST(SqliteStorage, ABackupTakenDuringWritesIsWholeAndHoldsTheLastWriteBeforeIt) {
    test::TestFolder dir;
    SqliteStorage storage(dir.path() / "server.db");
    ASSERT_TRUE(storage.createAccount("studio", SignatureDigest{1}));
    ProjectRecord p;
    p.id = 7;
    p.accountId = storage.accountByName("studio")->id;
    storage.saveProject(p);
    for (int i = 0; i < 2000; ++i) storage.addPromoText(7, "filler " + std::to_string(i) + std::string(200, 'x'));

    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; !done; ++i) storage.addPromoText(7, "during " + std::to_string(i));
    });
    // This call returns before backupTo begins, so the copy must hold the row whatever the writer
    // thread adds meanwhile.
    storage.addPromoText(7, "just before");
    const auto copy = dir.path() / "copy.db";
    storage.backupTo(copy);
    done = true;
    writer.join();

    EXPECT_EQ(pragma(copy, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(pragma(copy, "SELECT count(*) FROM promo_texts WHERE message = 'just before'"), "1");
    EXPECT_EQ(pragma(copy, "PRAGMA journal_mode"), "delete") << "one self-contained file";
    EXPECT_FALSE(std::filesystem::exists(copy.string() + "-wal"));
    SqliteStorage reopened(copy);
    EXPECT_EQ(reopened.storedVersion(), SqliteStorage::schemaVersion());
    // 2000 fillers and "just before" make 2001. How many "during" rows get in depends on timing,
    // hence a lower bound.
    EXPECT_GE(reopened.promoTexts(7).size(), 2001u);

    try {
        storage.backupTo(dir.path() / "no" / "such" / "folder" / "copy.db");
        ADD_FAILURE() << "a backup into a missing folder must fail";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("cannot back up to \"" + (dir.path() / "no").string()), std::string::npos)
            << e.what();
    }
}

} // namespace
} // namespace server
