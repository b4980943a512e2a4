/*
 * Keeps accounts, projects and their ad settings in one SQLite file, reached through a pool of
 * connections. A storage method leases a connection, asks it for a cached prepared statement,
 * binds values in the order of the placeholders and steps through the rows; writes that span
 * several statements go through transaction(). The constructor creates the folder and migrates the
 * schema before any other call can run. Within a method the lease is declared before the query, so
 * the statement is reset before the connection goes back to the pool. Database failures surface as
 * std::runtime_error, while a missing row is an empty optional, an empty vector or false.
 */
#include "server/SqliteStorage.h"

#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <unordered_map>

namespace server {

namespace {

// Numbered migrations; entry i brings the schema from version i to i + 1. Never edit a shipped
// entry: add a new one.
const char* const kMigrations[] = {
    R"sql(
    CREATE TABLE accounts (
        id INTEGER PRIMARY KEY,
        name TEXT NOT NULL UNIQUE,
        signature_sha256 BLOB NOT NULL UNIQUE
    );
    CREATE TABLE projects (
        id INTEGER PRIMARY KEY,
        account_id INTEGER NOT NULL REFERENCES accounts(id),
        name TEXT NOT NULL,
        brand TEXT NOT NULL,
        category TEXT NOT NULL,
        download_link TEXT NOT NULL,
        test_ads INTEGER NOT NULL, show_ads INTEGER NOT NULL, show_cross_promo INTEGER NOT NULL,
        enable_log INTEGER NOT NULL, campaign_type INTEGER NOT NULL, campaign_override INTEGER NOT NULL
    );
    CREATE TABLE placements (
        project_id INTEGER NOT NULL REFERENCES projects(id),
        platform TEXT NOT NULL,
        position INTEGER NOT NULL,
        placement TEXT NOT NULL,
        placement_type TEXT NOT NULL,
        use INTEGER NOT NULL,
        PRIMARY KEY (project_id, platform, placement)
    );
    CREATE TABLE interval_config (
        project_id INTEGER NOT NULL REFERENCES projects(id),
        platform TEXT NOT NULL,
        interval INTEGER NOT NULL, impression_threshold INTEGER NOT NULL, interval_after INTEGER NOT NULL,
        PRIMARY KEY (project_id, platform)
    );
    CREATE TABLE banner_rows (
        project_id INTEGER NOT NULL REFERENCES projects(id),
        platform TEXT NOT NULL,
        banner_size INTEGER NOT NULL, banner_position INTEGER NOT NULL, ad_timer REAL NOT NULL,
        PRIMARY KEY (project_id, platform)
    );
    CREATE TABLE ad_ids (
        project_id INTEGER NOT NULL REFERENCES projects(id),
        platform TEXT NOT NULL, network TEXT NOT NULL, ad_key TEXT NOT NULL,
        PRIMARY KEY (project_id, platform, network)
    );
    CREATE TABLE privacy_urls (
        account_id INTEGER NOT NULL REFERENCES accounts(id),
        brand TEXT NOT NULL, privacy_policy TEXT NOT NULL, tos TEXT NOT NULL,
        PRIMARY KEY (account_id, brand)
    );
    CREATE TABLE base_urls (
        account_id INTEGER NOT NULL REFERENCES accounts(id),
        url_type TEXT NOT NULL, url TEXT NOT NULL,
        PRIMARY KEY (account_id, url_type)
    );
    CREATE TABLE cross_promo (
        project_id INTEGER NOT NULL REFERENCES projects(id),
        position INTEGER NOT NULL, promoted_id INTEGER NOT NULL,
        PRIMARY KEY (project_id, position)
    );
    CREATE TABLE promo_texts (
        id INTEGER PRIMARY KEY,
        project_id INTEGER NOT NULL REFERENCES projects(id),
        message TEXT NOT NULL
    );
    CREATE TABLE creatives (
        id INTEGER PRIMARY KEY,
        project_id INTEGER NOT NULL REFERENCES projects(id),
        ad_type INTEGER NOT NULL, file_link TEXT NOT NULL,
        UNIQUE (project_id, ad_type, file_link)
    );
    )sql",
};

// Must be called before another call on the same handle, which may replace the message. A null
// handle means SQLite could not even allocate it, hence the fixed text.
std::string sqliteError(sqlite3* db, const char* what) {
    return std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
}

} // namespace

// One open database handle with its prepared statements.
class SqliteStorage::Connection {
public:
    // Opens the file, creating it if needed, and applies the settings that belong to a connection
    // rather than to the file, so each new connection repeats them.
    explicit Connection(const std::filesystem::path& file) {
        // NOMUTEX drops SQLite's own locking of the handle. That holds because a lease gives the
        // connection to one holder at a time; two threads must not share one.
        int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            std::string message = "cannot open the database \"" + file.string() +
                                  "\": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
            // A failed open can still leave a handle that has to be closed. The message is built
            // first because its text comes from that handle.
            sqlite3_close(db_);
            throw std::runtime_error(message);
        }
        // Statements that meet another connection's lock wait up to 5000 ms before they fail as
        // busy. The loop below allows about the same: 500 pauses of 10 ms.
        sqlite3_busy_timeout(db_, 5000);
        // Switching a new file to WAL does not wait on the busy handler: another process opening
        // the file at the same moment makes it fail at once. Try again for as long as it waits.
        for (int attempt = 0;
             sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) == SQLITE_BUSY && attempt < 500; ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        try {
            exec("PRAGMA journal_mode=WAL"); // a no-op once WAL; names the cause when it still fails
        } catch (const std::exception& e) {
            // No destructor runs for an object whose constructor throws, so the handle is closed
            // by hand.
            sqlite3_close(db_);
            throw std::runtime_error("cannot open the database \"" + file.string() + "\": " + e.what());
        }
        // In WAL mode this syncs at checkpoints rather than at each commit: a power cut may lose
        // the latest commits but does not corrupt the file.
        exec("PRAGMA synchronous=NORMAL");
        // SQLite leaves foreign keys unenforced by default, and the setting is per connection.
        // Without it the REFERENCES clauses would not stop rows for unknown projects or accounts.
        exec("PRAGMA foreign_keys=ON");
    }
    sqlite3* handle() { return db_; }
    // Statements are finalized first, because sqlite3_close() refuses to close a handle that still
    // has some.
    ~Connection() {
        for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }

    // Runs SQL that takes no values and returns no rows of interest. The text may hold several
    // statements separated by semicolons, which is how one migration entry creates all its tables.
    void exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            // SQLite allocates the error text, so it is copied into the message before being
            // freed.
            std::string message = std::string("database statement failed: ") + (error ? error : "");
            sqlite3_free(error);
            throw std::runtime_error(message);
        }
    }

    /// A statement run with bound values; reset when it goes out of scope.
    class Query {
    public:
        // Borrows the statement from the connection's cache and does not finalize it. Two live
        // Query objects for the same cached statement would disturb each other's position and
        // bindings.
        Query(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
        // The reset ends the statement's hold on its read or write lock, and clearing the bindings
        // keeps old values from leaking into the next use.
        ~Query() {
            sqlite3_reset(stmt_);
            sqlite3_clear_bindings(stmt_);
        }
        // Each bind() fills the next placeholder, counting from 1, and returns the query for
        // chaining. Callers widen bool and int32_t values to int64_t themselves, since a narrower
        // integer would be ambiguous between this overload and the double one.
        Query& bind(int64_t v) {
            check(sqlite3_bind_int64(stmt_, ++index_, v));
            return *this;
        }
        Query& bind(const std::string& v) {
            // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the string may be a
            // temporary. The explicit length keeps embedded zero bytes.
            check(sqlite3_bind_text(stmt_, ++index_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
            return *this;
        }
        Query& bind(double v) {
            check(sqlite3_bind_double(stmt_, ++index_, v));
            return *this;
        }
        Query& bind(const SignatureDigest& v) {
            check(sqlite3_bind_blob(stmt_, ++index_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
            return *this;
        }
        /// True while a row is there.
        bool step() {
            // Anything but a row or the end is an error, including a constraint violation or a
            // lock that outlasted the busy timeout.
            int rc = sqlite3_step(stmt_);
            if (rc == SQLITE_ROW) return true;
            if (rc == SQLITE_DONE) return false;
            throw std::runtime_error(sqliteError(db_, "database query failed"));
        }
        // Steps to the end, so that a write is complete before changes() is read.
        void run() {
            while (step()) {
            }
        }
        int64_t integer(int col) const { return sqlite3_column_int64(stmt_, col); }
        double real(int col) const { return sqlite3_column_double(stmt_, col); }
        std::string text(int col) const {
            // The text is fetched before its byte count, because fetching may convert the value to
            // UTF-8 and change its length. NULL becomes an empty string.
            const unsigned char* p = sqlite3_column_text(stmt_, col);
            return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(stmt_, col)))
                     : std::string();
        }
        SignatureDigest digest(int col) const {
            SignatureDigest d{};
            const void* p = sqlite3_column_blob(stmt_, col);
            // The length is checked before copying; a NULL or a blob of another size leaves the
            // digest zero-filled.
            if (p && sqlite3_column_bytes(stmt_, col) == static_cast<int>(d.size())) std::memcpy(d.data(), p, d.size());
            return d;
        }
        // Reports the connection's latest completed INSERT, UPDATE or DELETE, not this query's in
        // particular, so it must be read right after run().
        int changes() const { return sqlite3_changes(db_); }

    private:
        void check(int rc) {
            if (rc != SQLITE_OK) throw std::runtime_error(sqliteError(db_, "cannot bind value"));
        }
        sqlite3* db_;
        sqlite3_stmt* stmt_;
        int index_ = 0;
    };

    // Prepares a statement on first use and hands out the cached one afterwards. The cache
    // compares the pointer, not the text, so `sql` must be a literal or a string that lives
    // unchanged as long as the connection. A temporary's address could later hold different SQL
    // and would fetch the wrong statement.
    Query query(const char* sql) {
        auto it = statements_.find(sql);
        if (it == statements_.end()) {
            sqlite3_stmt* stmt = nullptr;
            // PERSISTENT tells SQLite that the statement will be kept and reused many times.
            if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
                throw std::runtime_error(sqliteError(db_, "cannot prepare statement"));
            it = statements_.emplace(sql, stmt).first;
        }
        return Query(db_, it->second);
    }

    /// Runs `body` in one transaction; rolled back when it throws.
    template <class F> void transaction(F&& body) {
        // IMMEDIATE takes the write lock at the start, where the busy timeout can wait for it. A
        // transaction that began by reading could instead fail when it first tried to write.
        // Transactions do not nest: a second BEGIN is an error.
        exec("BEGIN IMMEDIATE");
        try {
            body();
            // Inside the try block, so a failed commit is rolled back too. A plain return from
            // `body` leaves only the lambda and still commits.
            exec("COMMIT");
        } catch (...) {
            exec("ROLLBACK");
            throw;
        }
    }

private:
    sqlite3* db_ = nullptr;
    // Grows by one entry for each distinct SQL address used on this connection and is emptied only
    // by the destructor.
    std::unordered_map<const char*, sqlite3_stmt*> statements_; // keyed by the literal's address
};

// Owns the connection for as long as the lease lives. It keeps a reference to the storage, which
// must therefore outlive it.
SqliteStorage::Lease::Lease(SqliteStorage& owner, std::unique_ptr<Connection> c) : owner_(owner), connection_(std::move(c)) {}

// Returns the connection to the pool, with its prepared statements, on normal exit and on an
// exception alike.
SqliteStorage::Lease::~Lease() {
    std::lock_guard lock(owner_.mutex_);
    owner_.idle_.push_back(std::move(connection_));
}

// Hands out an idle connection, most recently returned first, or opens a new one. There is no
// upper limit: the pool grows to the largest number of leases held at once, so three threads
// working together leave three connections behind.
SqliteStorage::Lease SqliteStorage::lease() {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(c));
        }
    }
    // Opened after the lock is released, since opening can wait for seconds on a busy file and
    // would hold up every other lease and return.
    return Lease(*this, std::make_unique<Connection>(file_));
}

SqliteStorage::SqliteStorage(std::filesystem::path file) : file_(std::move(file)) {
    // A bare file name such as "a.db" has no parent path, so no folder is created. A folder that
    // already exists is not an error.
    if (file_.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(file_.parent_path(), ec);
        if (ec)
            throw std::runtime_error("cannot open the database \"" + file_.string() +
                                     "\": cannot create its folder: " + ec.message());
    }
    // The first connection is opened here, so an unusable file or a failed migration makes
    // construction throw. It then goes to the pool for the first caller.
    Lease c = lease();
    migrate(*c);
}

// Defined here because destroying the pooled connections needs the complete Connection type.
SqliteStorage::~SqliteStorage() = default;

// The version this build expects is the number of migrations: one entry means version 1.
int SqliteStorage::schemaVersion() { return static_cast<int>(std::size(kMigrations)); }

// Reads the version recorded in the file; SQLite reports 0 for a file in which none was ever set.
int SqliteStorage::storedVersion() {
    Lease c = lease();
    auto q = c->query("PRAGMA user_version");
    return q.step() ? static_cast<int>(q.integer(0)) : 0;
}

// Brings the file up to schemaVersion(). A new file starts at 0, runs entry 0 and is stamped 1.
// Tables and stamp commit together, so a failure leaves the file at its earlier version.
void SqliteStorage::migrate(Connection& c) {
    // The version is read inside the write transaction: processes opening a new file together
    // (a server and an admin command) wait for each other and migrate it once.
    c.transaction([&] {
        int version = 0;
        {
            auto q = c.query("PRAGMA user_version");
            if (q.step()) version = static_cast<int>(q.integer(0));
        }
        // Refuses a file whose version is above the known ones, since no entry here describes its
        // tables. The exception rolls back the still empty transaction.
        if (version > schemaVersion())
            throw std::runtime_error("database schema version " + std::to_string(version) + " is newer than this server (" +
                                     std::to_string(schemaVersion()) + ")");
        if (version == schemaVersion()) return;
        // `version` serves as index and counter: it ends equal to schemaVersion(), the number
        // stamped next.
        for (; version < schemaVersion(); ++version) c.exec(kMigrations[version]);
        // PRAGMA takes no bound values; the number is ours, not outside input.
        c.exec(("PRAGMA user_version=" + std::to_string(version)).c_str());
    });
}

// Copies the live database into "<target>.partial" and renames it once complete, so a failed copy
// leaves an existing target as it was. Both names lie in the same folder, which lets the rename
// replace the target in one step.
void SqliteStorage::backupTo(const std::filesystem::path& target) {
    const std::filesystem::path partial = target.string() + ".partial";
    std::error_code ec;
    // Clears what an interrupted earlier backup may have left. A missing file is no error, and
    // `ec` is not examined here.
    std::filesystem::remove(partial, ec);
    sqlite3* out = nullptr;
    // Common exit for failures: closes the copy, removes the partial file and throws. `why` is a
    // separate string made before the call, so closing the handle or reusing `ec` cannot change
    // it.
    auto fail = [&](const std::string& why) {
        if (out) sqlite3_close(out);
        std::filesystem::remove(partial, ec);
        throw std::runtime_error("cannot back up to \"" + target.string() + "\": " + why);
    };
    if (sqlite3_open_v2(partial.c_str(), &out, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        fail(out ? sqlite3_errmsg(out) : "out of memory");
    Lease c = lease();
    sqlite3_backup* b = sqlite3_backup_init(out, "main", c->handle(), "main");
    if (!b) fail(sqlite3_errmsg(out));
    // All pages in one step, inside one read transaction: in WAL mode that holds up no writer,
    // while copying in pieces would restart after every write another connection makes.
    int rc = SQLITE_OK;
    do {
        rc = sqlite3_backup_step(b, -1);
        // Another connection's lock is temporary, so the step is tried again after 5 ms; other
        // errors end the loop.
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(5);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    // Must come before the copy is used or closed, as it releases the backup's hold on both
    // databases. The outcome is already in `rc`.
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) fail(sqlite3_errstr(rc));
    // A plain rollback-journal file: the copy is one self-contained file.
    char* error = nullptr;
    if (sqlite3_exec(out, "PRAGMA journal_mode=DELETE", nullptr, nullptr, &error) != SQLITE_OK) {
        std::string why = error ? error : "journal mode";
        sqlite3_free(error);
        fail(why);
    }
    if (sqlite3_close(out) != SQLITE_OK) fail("cannot close the copy");
    // Cleared so that a failed rename does not make fail() close the handle a second time.
    out = nullptr;
    std::filesystem::rename(partial, target, ec);
    if (ec) fail(ec.message());
}

// Finds the account by the digest of its signature. The column is UNIQUE, so at most one row
// matches.
std::optional<Account> SqliteStorage::accountByDigest(const SignatureDigest& digest) {
    Lease c = lease();
    auto q = c->query("SELECT id, name, signature_sha256 FROM accounts WHERE signature_sha256 = ?");
    q.bind(digest);
    if (!q.step()) return std::nullopt;
    return Account{q.integer(0), q.text(1), q.digest(2)};
}

std::optional<Account> SqliteStorage::accountByName(const std::string& name) {
    Lease c = lease();
    auto q = c->query("SELECT id, name, signature_sha256 FROM accounts WHERE name = ?");
    q.bind(name);
    if (!q.step()) return std::nullopt;
    return Account{q.integer(0), q.text(1), q.digest(2)};
}

// Returns false, changing nothing, when either the name or the digest is already taken: both
// columns are UNIQUE and OR IGNORE skips the row.
bool SqliteStorage::createAccount(const std::string& name, const SignatureDigest& digest) {
    Lease c = lease();
    auto q = c->query("INSERT OR IGNORE INTO accounts (name, signature_sha256) VALUES (?, ?)");
    q.bind(name).bind(digest).run();
    return q.changes() == 1;
}

// Returns false for an unknown name. Storing the same digest again still counts as one change,
// while a digest held by another account breaks the UNIQUE rule and throws.
bool SqliteStorage::setAccountDigest(const std::string& name, const SignatureDigest& digest) {
    Lease c = lease();
    auto q = c->query("UPDATE accounts SET signature_sha256 = ? WHERE name = ?");
    q.bind(digest).bind(name).run();
    return q.changes() == 1;
}

namespace {
// The order is a contract with readProject(), which reads by position: "id" is column 0 and
// "campaign_override" column 11. A new column has to be added to both.
constexpr const char* kProjectColumns =
    "id, account_id, name, brand, category, download_link, test_ads, show_ads, show_cross_promo, enable_log, "
    "campaign_type, campaign_override";

// A template, so that it need not name the nested Query type. It reads the current row, so step()
// must have returned true first.
template <class Q> ProjectRecord readProject(const Q& q) {
    ProjectRecord r;
    r.id = q.integer(0);
    r.accountId = q.integer(1);
    r.name = q.text(2);
    r.brand = q.text(3);
    r.category = q.text(4);
    r.downloadLink = q.text(5);
    r.testAds = q.integer(6) != 0;
    r.showAds = q.integer(7) != 0;
    r.showCrossPromo = q.integer(8) != 0;
    r.enableLog = q.integer(9) != 0;
    r.campaignType = static_cast<int32_t>(q.integer(10));
    r.campaignOverride = static_cast<int32_t>(q.integer(11));
    return r;
}
} // namespace

// The owner is part of the condition, so another account's project looks exactly like one that
// does not exist.
std::optional<ProjectRecord> SqliteStorage::project(int64_t accountId, int64_t projectId) {
    Lease c = lease();
    // Static, because query() caches by address: the buffer must stay the same for every later
    // call.
    static const std::string sql = std::string("SELECT ") + kProjectColumns + " FROM projects WHERE id = ? AND account_id = ?";
    auto q = c->query(sql.c_str());
    q.bind(projectId).bind(accountId);
    if (!q.step()) return std::nullopt;
    return readProject(q);
}

// Looks up by id alone, without an ownership check; callers acting for one account use project()
// instead.
std::optional<ProjectRecord> SqliteStorage::projectAnyOwner(int64_t projectId) {
    Lease c = lease();
    static const std::string sql = std::string("SELECT ") + kProjectColumns + " FROM projects WHERE id = ?";
    auto q = c->query(sql.c_str());
    q.bind(projectId);
    if (!q.step()) return std::nullopt;
    return readProject(q);
}

// Inserts the project or, when the id exists, overwrites the other columns in place. That includes
// account_id, so saving with a different accountId moves the project. An unknown account breaks
// the foreign key and throws.
void SqliteStorage::saveProject(const ProjectRecord& r) {
    Lease c = lease();
    auto q = c->query("INSERT INTO projects (id, account_id, name, brand, category, download_link, test_ads, show_ads, "
                      "show_cross_promo, enable_log, campaign_type, campaign_override) VALUES (?,?,?,?,?,?,?,?,?,?,?,?) "
                      "ON CONFLICT(id) DO UPDATE SET account_id=excluded.account_id, name=excluded.name, brand=excluded.brand, "
                      "category=excluded.category, download_link=excluded.download_link, test_ads=excluded.test_ads, "
                      "show_ads=excluded.show_ads, show_cross_promo=excluded.show_cross_promo, enable_log=excluded.enable_log, "
                      "campaign_type=excluded.campaign_type, campaign_override=excluded.campaign_override");
    // The order of the binds follows the column list of the INSERT; swapping two of the same type
    // would go unnoticed by the compiler.
    q.bind(r.id)
        .bind(r.accountId)
        .bind(r.name)
        .bind(r.brand)
        .bind(r.category)
        .bind(r.downloadLink)
        .bind(int64_t{r.testAds})
        .bind(int64_t{r.showAds})
        .bind(int64_t{r.showCrossPromo})
        .bind(int64_t{r.enableLog})
        .bind(int64_t{r.campaignType})
        .bind(int64_t{r.campaignOverride})
        .run();
}

std::vector<PlacementRow> SqliteStorage::placements(int64_t projectId, const std::string& platform) {
    Lease c = lease();
    auto q = c->query("SELECT placement, placement_type, use FROM placements WHERE project_id = ? AND platform = ? "
                      "ORDER BY position");
    q.bind(projectId).bind(platform);
    std::vector<PlacementRow> rows;
    while (q.step()) rows.push_back({q.text(0), q.text(1), static_cast<int32_t>(q.integer(2))});
    return rows;
}

// Adds a placement at the end of its project's and platform's list, or updates it. COALESCE gives
// the first one position 1; after positions 1 and 4 the next gets 5. An update leaves position
// alone, so the order stays put.
void SqliteStorage::savePlacement(int64_t projectId, const std::string& platform, const PlacementRow& row) {
    Lease c = lease();
    auto q = c->query(
        "INSERT INTO placements (project_id, platform, position, placement, placement_type, use) "
        "VALUES (?1, ?2, (SELECT COALESCE(MAX(position), 0) + 1 FROM placements WHERE project_id = ?1 AND platform = ?2), "
        "?3, ?4, ?5) ON CONFLICT(project_id, platform, placement) DO UPDATE SET "
        "placement_type = excluded.placement_type, use = excluded.use");
    // Five values fill seven uses, because the numbered ?1 and ?2 also appear in the subquery.
    q.bind(projectId).bind(platform).bind(row.placement).bind(row.placementType).bind(int64_t{row.use}).run();
}

// An empty optional means nothing was configured, which differs from a stored row of zeros.
std::optional<IntervalConfig> SqliteStorage::intervalConfig(int64_t projectId, const std::string& platform) {
    Lease c = lease();
    auto q = c->query("SELECT interval, impression_threshold, interval_after FROM interval_config "
                      "WHERE project_id = ? AND platform = ?");
    q.bind(projectId).bind(platform);
    if (!q.step()) return std::nullopt;
    return IntervalConfig{static_cast<int32_t>(q.integer(0)), static_cast<int32_t>(q.integer(1)),
                          static_cast<int32_t>(q.integer(2))};
}

// REPLACE deletes the old row and inserts a new one. The statement supplies every column and this
// table is not read in row order, so nothing is lost.
void SqliteStorage::saveIntervalConfig(int64_t projectId, const std::string& platform, const IntervalConfig& config) {
    Lease c = lease();
    auto q = c->query("INSERT OR REPLACE INTO interval_config (project_id, platform, interval, impression_threshold, "
                      "interval_after) VALUES (?, ?, ?, ?, ?)");
    q.bind(projectId)
        .bind(platform)
        .bind(int64_t{config.interval})
        .bind(int64_t{config.impressionThreshold})
        .bind(int64_t{config.intervalAfterThreshold})
        .run();
}

std::vector<BannerRow> SqliteStorage::bannerRows(int64_t projectId) {
    Lease c = lease();
    auto q = c->query("SELECT platform, banner_size, banner_position, ad_timer FROM banner_rows WHERE project_id = ? "
                      "ORDER BY rowid");
    q.bind(projectId);
    std::vector<BannerRow> rows;
    while (q.step())
        rows.push_back({q.text(0), static_cast<int32_t>(q.integer(1)), static_cast<int32_t>(q.integer(2)), q.real(3)});
    return rows;
}

// An upsert rather than REPLACE: updating in place keeps the rowid by which bannerRows() sorts,
// while a replaced row would get a new one and could change places.
void SqliteStorage::saveBannerRow(int64_t projectId, const BannerRow& row) {
    Lease c = lease();
    auto q = c->query("INSERT INTO banner_rows (project_id, platform, banner_size, banner_position, ad_timer) "
                      "VALUES (?, ?, ?, ?, ?) ON CONFLICT(project_id, platform) DO UPDATE SET "
                      "banner_size = excluded.banner_size, banner_position = excluded.banner_position, "
                      "ad_timer = excluded.ad_timer");
    q.bind(projectId).bind(row.platform).bind(int64_t{row.bannerSize}).bind(int64_t{row.bannerPosition}).bind(row.adTimer).run();
}

std::vector<AdIdRow> SqliteStorage::adIds(int64_t projectId) {
    Lease c = lease();
    auto q = c->query("SELECT platform, network, ad_key FROM ad_ids WHERE project_id = ? ORDER BY rowid");
    q.bind(projectId);
    std::vector<AdIdRow> rows;
    while (q.step()) rows.push_back({q.text(0), q.text(1), q.text(2)});
    return rows;
}

// Updates in place for the same reason as saveBannerRow(): adIds() sorts by rowid. One key is kept
// per project, platform and network.
void SqliteStorage::saveAdId(int64_t projectId, const AdIdRow& row) {
    Lease c = lease();
    auto q = c->query("INSERT INTO ad_ids (project_id, platform, network, ad_key) VALUES (?, ?, ?, ?) "
                      "ON CONFLICT(project_id, platform, network) DO UPDATE SET ad_key = excluded.ad_key");
    q.bind(projectId).bind(row.platform).bind(row.network).bind(row.adKey).run();
}

std::optional<PrivacyUrls> SqliteStorage::privacyUrls(int64_t accountId, const std::string& brand) {
    Lease c = lease();
    auto q = c->query("SELECT privacy_policy, tos FROM privacy_urls WHERE account_id = ? AND brand = ?");
    q.bind(accountId).bind(brand);
    if (!q.step()) return std::nullopt;
    return PrivacyUrls{q.text(0), q.text(1)};
}

// One pair of addresses is kept per account and brand; saving again replaces both, so the caller
// passes the complete pair.
void SqliteStorage::savePrivacyUrls(int64_t accountId, const std::string& brand, const PrivacyUrls& urls) {
    Lease c = lease();
    auto q = c->query("INSERT OR REPLACE INTO privacy_urls (account_id, brand, privacy_policy, tos) VALUES (?, ?, ?, ?)");
    q.bind(accountId).bind(brand).bind(urls.privacyPolicy).bind(urls.tos).run();
}

std::optional<std::string> SqliteStorage::baseUrl(int64_t accountId, const std::string& urlType) {
    Lease c = lease();
    auto q = c->query("SELECT url FROM base_urls WHERE account_id = ? AND url_type = ?");
    q.bind(accountId).bind(urlType);
    if (!q.step()) return std::nullopt;
    return q.text(0);
}

void SqliteStorage::saveBaseUrl(int64_t accountId, const std::string& urlType, const std::string& url) {
    Lease c = lease();
    auto q = c->query("INSERT OR REPLACE INTO base_urls (account_id, url_type, url) VALUES (?, ?, ?)");
    q.bind(accountId).bind(urlType).bind(url).run();
}

std::vector<int64_t> SqliteStorage::crossPromoted(int64_t projectId) {
    Lease c = lease();
    auto q = c->query("SELECT promoted_id FROM cross_promo WHERE project_id = ? ORDER BY position");
    q.bind(projectId);
    std::vector<int64_t> ids;
    while (q.step()) ids.push_back(q.integer(0));
    return ids;
}

// Replaces the whole list in one transaction, so readers see the old list or the new one. {7, 3,
// 7} is stored at positions 1, 2, 3; repeats are allowed, as the key is the position. An empty
// vector clears the list. promoted_id has no foreign key, so unknown ids are accepted.
void SqliteStorage::saveCrossPromoted(int64_t projectId, const std::vector<int64_t>& promoted) {
    Lease c = lease();
    c->transaction([&] {
        c->query("DELETE FROM cross_promo WHERE project_id = ?").bind(projectId).run();
        int64_t position = 0;
        for (int64_t id : promoted)
            c->query("INSERT INTO cross_promo (project_id, position, promoted_id) VALUES (?, ?, ?)")
                .bind(projectId)
                .bind(++position)
                .bind(id)
                .run();
    });
}

std::vector<PromoTextRow> SqliteStorage::promoTexts(int64_t projectId) {
    Lease c = lease();
    auto q = c->query("SELECT project_id, message FROM promo_texts WHERE project_id = ? ORDER BY id");
    q.bind(projectId);
    std::vector<PromoTextRow> rows;
    while (q.step()) rows.push_back({q.integer(0), q.text(1)});
    return rows;
}

// Appends without looking for duplicates, so the same message can be stored twice. An unknown
// project throws through the foreign key.
void SqliteStorage::addPromoText(int64_t projectId, const std::string& message) {
    Lease c = lease();
    c->query("INSERT INTO promo_texts (project_id, message) VALUES (?, ?)").bind(projectId).bind(message).run();
}

// Deletes and inserts in one transaction, so a failure midway keeps the old texts. Ids rise in the
// order of `messages`, the order promoTexts() returns.
void SqliteStorage::replacePromoTexts(int64_t projectId, const std::vector<std::string>& messages) {
    Lease c = lease();
    c->transaction([&] {
        c->query("DELETE FROM promo_texts WHERE project_id = ?").bind(projectId).run();
        // Each pass's temporary query is destroyed at the end of its statement, which resets the
        // cached INSERT for the next message.
        for (const std::string& m : messages)
            c->query("INSERT INTO promo_texts (project_id, message) VALUES (?, ?)").bind(projectId).bind(m).run();
    });
}

std::vector<CreativeRow> SqliteStorage::creatives(int64_t projectId) {
    Lease c = lease();
    auto q = c->query("SELECT project_id, ad_type, file_link FROM creatives WHERE project_id = ? ORDER BY id");
    q.bind(projectId);
    std::vector<CreativeRow> rows;
    while (q.step()) rows.push_back({q.integer(0), static_cast<int32_t>(q.integer(1)), q.text(2)});
    return rows;
}

// Adding the same project, type and file again is silently ignored. OR IGNORE does not cover
// foreign keys, so an unknown project still throws.
void SqliteStorage::addCreative(const CreativeRow& row) {
    Lease c = lease();
    c->query("INSERT OR IGNORE INTO creatives (project_id, ad_type, file_link) VALUES (?, ?, ?)")
        .bind(row.project)
        .bind(int64_t{row.adType})
        .bind(row.fileLink)
        .run();
}

std::vector<Account> SqliteStorage::accounts() {
    Lease c = lease();
    auto q = c->query("SELECT id, name, signature_sha256 FROM accounts ORDER BY id");
    std::vector<Account> out;
    while (q.step()) out.push_back({q.integer(0), q.text(1), q.digest(2)});
    return out;
}

std::vector<ProjectRecord> SqliteStorage::projects() {
    Lease c = lease();
    static const std::string sql = std::string("SELECT ") + kProjectColumns + " FROM projects ORDER BY id";
    auto q = c->query(sql.c_str());
    std::vector<ProjectRecord> out;
    while (q.step()) out.push_back(readProject(q));
    return out;
}

// Removes the account with its privacy and base addresses. Projects are not removed: while one
// still refers to the account, the foreign key makes the last DELETE throw and the rollback
// restores the addresses. An unknown id returns false.
bool SqliteStorage::deleteAccount(int64_t accountId) {
    Lease c = lease();
    bool removed = false;
    c->transaction([&] {
        c->query("DELETE FROM privacy_urls WHERE account_id = ?").bind(accountId).run();
        c->query("DELETE FROM base_urls WHERE account_id = ?").bind(accountId).run();
        auto q = c->query("DELETE FROM accounts WHERE id = ?");
        q.bind(accountId).run();
        removed = q.changes() == 1;
    });
    return removed;
}

// Removes the project and everything stored under it, in one transaction. The tables have no ON
// DELETE CASCADE, so dependent rows go first; otherwise deleting the project would break their
// foreign keys.
bool SqliteStorage::deleteProject(int64_t projectId) {
    Lease c = lease();
    bool removed = false;
    c->transaction([&] {
        c->query("DELETE FROM placements WHERE project_id = ?").bind(projectId).run();
        c->query("DELETE FROM interval_config WHERE project_id = ?").bind(projectId).run();
        c->query("DELETE FROM banner_rows WHERE project_id = ?").bind(projectId).run();
        c->query("DELETE FROM ad_ids WHERE project_id = ?").bind(projectId).run();
        // Also takes the project out of other projects' lists. A list at positions 1, 2, 3 may
        // keep 1 and 3, which still sort correctly.
        c->query("DELETE FROM cross_promo WHERE project_id = ? OR promoted_id = ?").bind(projectId).bind(projectId).run();
        c->query("DELETE FROM promo_texts WHERE project_id = ?").bind(projectId).run();
        c->query("DELETE FROM creatives WHERE project_id = ?").bind(projectId).run();
        auto q = c->query("DELETE FROM projects WHERE id = ?");
        q.bind(projectId).run();
        // Read straight after the project's own DELETE, so rows removed from the dependent tables
        // do not count.
        removed = q.changes() == 1;
    });
    return removed;
}

namespace {
// Shared body of the single-table deletes below: true when at least one row went. The fold binds
// the values from left to right, so they must be passed in the order of the placeholders.
template <class Lease, class... Values> bool removeRows(Lease& c, const char* sql, const Values&... values) {
    auto q = c->query(sql);
    (q.bind(values), ...);
    q.run();
    return q.changes() > 0;
}
} // namespace

// The remaining placements keep their positions; savePlacement() continues from the highest one
// left.
bool SqliteStorage::deletePlacement(int64_t projectId, const std::string& platform, const std::string& placement) {
    Lease c = lease();
    return removeRows(c, "DELETE FROM placements WHERE project_id = ? AND platform = ? AND placement = ?", projectId, platform,
                      placement);
}

bool SqliteStorage::deleteIntervalConfig(int64_t projectId, const std::string& platform) {
    Lease c = lease();
    return removeRows(c, "DELETE FROM interval_config WHERE project_id = ? AND platform = ?", projectId, platform);
}

bool SqliteStorage::deleteBannerRow(int64_t projectId, const std::string& platform) {
    Lease c = lease();
    return removeRows(c, "DELETE FROM banner_rows WHERE project_id = ? AND platform = ?", projectId, platform);
}

bool SqliteStorage::deleteAdId(int64_t projectId, const std::string& platform, const std::string& network) {
    Lease c = lease();
    return removeRows(c, "DELETE FROM ad_ids WHERE project_id = ? AND platform = ? AND network = ?", projectId, platform,
                      network);
}

bool SqliteStorage::deletePrivacyUrls(int64_t accountId, const std::string& brand) {
    Lease c = lease();
    return removeRows(c, "DELETE FROM privacy_urls WHERE account_id = ? AND brand = ?", accountId, brand);
}

bool SqliteStorage::deleteBaseUrl(int64_t accountId, const std::string& urlType) {
    Lease c = lease();
    return removeRows(c, "DELETE FROM base_urls WHERE account_id = ? AND url_type = ?", accountId, urlType);
}

// The three values are UNIQUE together, so at most one row goes. adType is widened to int64_t to
// pick the integer bind().
bool SqliteStorage::deleteCreative(int64_t projectId, int32_t adType, const std::string& fileLink) {
    Lease c = lease();
    return removeRows(c, "DELETE FROM creatives WHERE project_id = ? AND ad_type = ? AND file_link = ?", projectId,
                      int64_t{adType}, fileLink);
}

} // namespace server
