/*
 * Keeps the console's users, sessions, audit log and analytics events in SQLite. Public methods
 * take the one mutex, prepare a Statement, bind values and step through the rows; the Statement is
 * finalized before the lock is released. SQLite failures in preparing or stepping surface as
 * std::runtime_error, while ordinary misses come back as false or nullopt. Events are written in
 * batches by addEvents and turned into per-day figures only when dailyCounts reads them.
 */
#include "server/studio/StudioStore.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <stdexcept>

namespace server::studio {

namespace {

// A prepared statement for one call; values are always bound, never spliced into SQL.
class Statement {
public:
    // A failed prepare leaves stmt_ null, so throwing here, where the destructor won't run, leaks
    // nothing.
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("console storage: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameter indexes start at 1, while the column indexes of text() and integer() start at 0.
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so temporaries such as utcNow() may be bound.
    Statement& bind(int i, const std::string& v) {
        sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int i, int64_t v) {
        sqlite3_bind_int64(stmt_, i, v);
        return *this;
    }
    /// True while there is a row.
    bool step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw std::runtime_error(std::string("console storage: ") + sqlite3_errmsg(db_));
    }
    /// Runs a statement that changes rows; the number changed.
    int run() {
        // One step completes an INSERT, UPDATE or DELETE that returns no rows. The count belongs
        // to the connection, so it must be read before another statement changes rows; the store's
        // mutex ensures that.
        step();
        return sqlite3_changes(db_);
    }
    // Needed before binding again: SQLite refuses new values on a statement that has been stepped
    // and not reset.
    void reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    std::string text(int col) {
        // The pointer is valid only until the next step or reset, hence the copy. The length is
        // asked for after the text, so it counts the UTF-8 bytes just returned; NULL becomes an
        // empty string.
        const unsigned char* t = sqlite3_column_text(stmt_, col);
        return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)))
                 : std::string();
    }
    int64_t integer(int col) { return sqlite3_column_int64(stmt_, col); }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

std::string utcNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

} // namespace

StudioStore::StudioStore(const std::filesystem::path& file) : file_(file) {
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
        SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and it holds the message.
        // The message is copied before the handle is closed; a null handle means none could be
        // allocated.
        std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("cannot open " + file.string() + " for the studio console: " + why);
    }
    // Other connections may hold the file's write lock; wait up to 5000 ms for it before failing
    // as busy.
    sqlite3_busy_timeout(db_, 5000);
    try {
        // SQLite applies this setting per connection. Without it the ON DELETE CASCADE of
        // studio_sessions would do nothing.
        exec("PRAGMA foreign_keys=ON");
        exec("CREATE TABLE IF NOT EXISTS studio_users (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE,"
             " password_hash TEXT NOT NULL, created TEXT NOT NULL)");
        exec("CREATE TABLE IF NOT EXISTS studio_sessions (token_digest TEXT PRIMARY KEY,"
             " user_id INTEGER NOT NULL REFERENCES studio_users(id) ON DELETE CASCADE,"
             " csrf TEXT NOT NULL, expires INTEGER NOT NULL)");
        exec("CREATE TABLE IF NOT EXISTS studio_audit (id INTEGER PRIMARY KEY, time TEXT NOT NULL, user TEXT NOT NULL,"
             " action TEXT NOT NULL, detail TEXT NOT NULL)");
        exec("CREATE TABLE IF NOT EXISTS studio_events (id INTEGER PRIMARY KEY, project INTEGER NOT NULL,"
             " day TEXT NOT NULL, player TEXT NOT NULL, session TEXT NOT NULL, kind TEXT NOT NULL, detail TEXT NOT NULL)");
        // Matches the filters of dailyCounts: equality on project, then a range of days.
        exec("CREATE INDEX IF NOT EXISTS studio_events_by_day ON studio_events(project, day)");
    } catch (...) {
        // A throwing constructor never reaches the destructor, so the handle is closed here.
        sqlite3_close(db_);
        throw;
    }
}

StudioStore::~StudioStore() { sqlite3_close(db_); }

// Takes no lock itself: addEvents calls it with the non-recursive mutex held, and locking again
// would deadlock. The message is copied out before SQLite's buffer is freed.
void StudioStore::exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string why = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("studio console tables in " + file_.string() + ": " + why);
    }
}

bool StudioStore::createUser(const std::string& name, const std::string& passwordHash) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "INSERT OR IGNORE INTO studio_users (name, password_hash, created) VALUES (?, ?, ?)");
    // A taken name hits the UNIQUE constraint, OR IGNORE skips the row, and run() gives 0 instead
    // of throwing.
    return s.bind(1, name).bind(2, passwordHash).bind(3, utcNow()).run() == 1;
}

bool StudioStore::setPassword(const std::string& name, const std::string& passwordHash) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "UPDATE studio_users SET password_hash = ? WHERE name = ?");
    return s.bind(1, passwordHash).bind(2, name).run() == 1;
}

std::optional<ConsoleUser> StudioStore::user(const std::string& name) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT id, name, password_hash FROM studio_users WHERE name = ?");
    s.bind(1, name);
    if (!s.step()) return std::nullopt;
    return ConsoleUser{s.integer(0), s.text(1), s.text(2)};
}

std::vector<std::string> StudioStore::userNames() {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT name FROM studio_users ORDER BY name");
    std::vector<std::string> out;
    while (s.step()) out.push_back(s.text(0));
    return out;
}

void StudioStore::createSession(const std::string& tokenDigest, int64_t userId, const std::string& csrf, int64_t expires) {
    std::lock_guard lock(mutex_);
    // Expired rows are cleared only here, when a new session is created; session() filters them
    // out in the meantime.
    Statement purge(db_, "DELETE FROM studio_sessions WHERE expires < ?");
    purge.bind(1, static_cast<int64_t>(std::time(nullptr))).run();
    Statement s(db_, "INSERT INTO studio_sessions (token_digest, user_id, csrf, expires) VALUES (?, ?, ?, ?)");
    s.bind(1, tokenDigest).bind(2, userId).bind(3, csrf).bind(4, expires).run();
}

std::optional<ConsoleSession> StudioStore::session(const std::string& tokenDigest, int64_t now) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT s.user_id, u.name, s.csrf, s.expires FROM studio_sessions s"
                     " JOIN studio_users u ON u.id = s.user_id WHERE s.token_digest = ? AND s.expires >= ?");
    // The expiry second still counts: with expires = 1000 the session is found at now = 1000 and
    // not at 1001, the same boundary the purge uses.
    s.bind(1, tokenDigest).bind(2, now);
    if (!s.step()) return std::nullopt;
    return ConsoleSession{s.integer(0), s.text(1), s.text(2), s.integer(3)};
}

void StudioStore::deleteSession(const std::string& tokenDigest) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "DELETE FROM studio_sessions WHERE token_digest = ?");
    s.bind(1, tokenDigest).run();
}

void StudioStore::deleteSessionsOf(int64_t userId) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "DELETE FROM studio_sessions WHERE user_id = ?");
    s.bind(1, userId).run();
}

void StudioStore::audit(const std::string& user, const std::string& action, const std::string& detail) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "INSERT INTO studio_audit (time, user, action, detail) VALUES (?, ?, ?, ?)");
    s.bind(1, utcNow()).bind(2, user).bind(3, action).bind(4, detail).run();
}

std::vector<AuditEntry> StudioStore::auditLog(std::size_t limit) {
    std::lock_guard lock(mutex_);
    // Ordered by id because times have whole-second resolution and entries often share one.
    Statement s(db_, "SELECT time, user, action, detail FROM studio_audit ORDER BY id DESC LIMIT ?");
    s.bind(1, static_cast<int64_t>(limit));
    std::vector<AuditEntry> out;
    while (s.step()) out.push_back({s.text(0), s.text(1), s.text(2), s.text(3)});
    return out;
}

void StudioStore::addEvents(int64_t project, const std::vector<StoredEvent>& events) {
    std::lock_guard lock(mutex_);
    // Taken outside the try, since a failed BEGIN leaves nothing to roll back. IMMEDIATE claims
    // the write lock up front, so waiting for another writer happens before any insert.
    exec("BEGIN IMMEDIATE");
    try {
        Statement s(db_, "INSERT INTO studio_events (project, day, player, session, kind, detail) VALUES (?, ?, ?, ?, ?, ?)");
        for (const StoredEvent& e : events) {
            s.bind(1, project).bind(2, e.day).bind(3, e.player).bind(4, e.session).bind(5, e.kind).bind(6, e.detail).run();
            s.reset();
        }
        exec("COMMIT");
    } catch (...) {
        // The batch is all or nothing: if the third of five events fails, the first two go too.
        // The Statement, local to the try block, is already finalized here, and the rollback's own
        // result is ignored so that the first error is the one rethrown.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::map<std::string, DayCounts> StudioStore::dailyCounts(int64_t project, const std::string& fromDay, const std::string& toDay) {
    std::lock_guard lock(mutex_);
    std::map<std::string, DayCounts> out;
    // Days compare as text, which matches calendar order for YYYY-MM-DD. Each kind comparison
    // yields 1 or 0, so SUM counts matches: three events from one player in one session, two of
    // them 'ad_reward', give players 1, sessions 1 and rewardedCompleted 2.
    Statement s(db_, "SELECT day, COUNT(DISTINCT player), COUNT(DISTINCT session),"
                     " SUM(kind = 'progression_start'), SUM(kind = 'progression_complete'),"
                     " SUM(kind = 'ad_reward'), SUM(kind = 'promo_click')"
                     " FROM studio_events WHERE project = ? AND day >= ? AND day <= ? GROUP BY day");
    s.bind(1, project).bind(2, fromDay).bind(3, toDay);
    while (s.step()) {
        DayCounts& d = out[s.text(0)];
        d.players = s.integer(1);
        d.sessions = s.integer(2);
        d.progressionStarts = s.integer(3);
        d.progressionCompletes = s.integer(4);
        d.rewardedCompleted = s.integer(5);
        d.promoClicks = s.integer(6);
    }
    // A second query because impressions need one row per day and ad type. Its rows join the
    // entries made above through the same day key.
    Statement ads(db_, "SELECT day, detail, COUNT(*) FROM studio_events WHERE project = ? AND day >= ? AND day <= ?"
                       " AND kind = 'ad_show' GROUP BY day, detail");
    ads.bind(1, project).bind(2, fromDay).bind(3, toDay);
    while (ads.step()) out[ads.text(0)].impressionsByType[ads.text(1)] = ads.integer(2);
    return out;
}

} // namespace server::studio
