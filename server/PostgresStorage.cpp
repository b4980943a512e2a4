/*
 * Keeps accounts, projects and their settings in PostgreSQL through libpq. A method that touches
 * the database leases a connection from a pool, runs its statements on it and copies the rows out;
 * the end of the lease puts the connection back. Statements with values are prepared once per
 * connection and bound in $1, $2, ... order. The constructor brings the schema up to date before
 * any other method can run. Changes that take several statements run in one transaction behind a
 * row lock, and a failed statement surfaces as std::runtime_error.
 */
#include "server/PostgresStorage.h"

#include <libpq-fe.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

namespace server {

namespace {

// Numbered migrations; entry i brings the schema from version i to i + 1. The tables are the
// SQLite file's, with explicit sequence columns where SQLite's rowid kept the order.
const char* const kMigrations[] = {
    R"sql(
    CREATE TABLE accounts (
        id BIGSERIAL PRIMARY KEY,
        name TEXT NOT NULL UNIQUE,
        signature_sha256 BYTEA NOT NULL UNIQUE
    );
    CREATE TABLE projects (
        id BIGINT PRIMARY KEY,
        account_id BIGINT NOT NULL REFERENCES accounts(id),
        name TEXT NOT NULL,
        brand TEXT NOT NULL,
        category TEXT NOT NULL,
        download_link TEXT NOT NULL,
        test_ads BIGINT NOT NULL, show_ads BIGINT NOT NULL, show_cross_promo BIGINT NOT NULL,
        enable_log BIGINT NOT NULL, campaign_type BIGINT NOT NULL, campaign_override BIGINT NOT NULL
    );
    CREATE TABLE placements (
        project_id BIGINT NOT NULL REFERENCES projects(id),
        platform TEXT NOT NULL,
        "position" BIGSERIAL,
        placement TEXT NOT NULL,
        placement_type TEXT NOT NULL,
        "use" BIGINT NOT NULL,
        PRIMARY KEY (project_id, platform, placement)
    );
    CREATE TABLE interval_config (
        project_id BIGINT NOT NULL REFERENCES projects(id),
        platform TEXT NOT NULL,
        "interval" BIGINT NOT NULL, impression_threshold BIGINT NOT NULL, interval_after BIGINT NOT NULL,
        PRIMARY KEY (project_id, platform)
    );
    CREATE TABLE banner_rows (
        seq BIGSERIAL,
        project_id BIGINT NOT NULL REFERENCES projects(id),
        platform TEXT NOT NULL,
        banner_size BIGINT NOT NULL, banner_position BIGINT NOT NULL, ad_timer DOUBLE PRECISION NOT NULL,
        PRIMARY KEY (project_id, platform)
    );
    CREATE TABLE ad_ids (
        seq BIGSERIAL,
        project_id BIGINT NOT NULL REFERENCES projects(id),
        platform TEXT NOT NULL, network TEXT NOT NULL, ad_key TEXT NOT NULL,
        PRIMARY KEY (project_id, platform, network)
    );
    CREATE TABLE privacy_urls (
        account_id BIGINT NOT NULL REFERENCES accounts(id),
        brand TEXT NOT NULL, privacy_policy TEXT NOT NULL, tos TEXT NOT NULL,
        PRIMARY KEY (account_id, brand)
    );
    CREATE TABLE base_urls (
        account_id BIGINT NOT NULL REFERENCES accounts(id),
        url_type TEXT NOT NULL, url TEXT NOT NULL,
        PRIMARY KEY (account_id, url_type)
    );
    CREATE TABLE cross_promo (
        project_id BIGINT NOT NULL REFERENCES projects(id),
        "position" BIGINT NOT NULL, promoted_id BIGINT NOT NULL,
        PRIMARY KEY (project_id, "position")
    );
    CREATE TABLE promo_texts (
        id BIGSERIAL PRIMARY KEY,
        project_id BIGINT NOT NULL REFERENCES projects(id),
        message TEXT NOT NULL
    );
    CREATE TABLE creatives (
        id BIGSERIAL PRIMARY KEY,
        project_id BIGINT NOT NULL REFERENCES projects(id),
        ad_type BIGINT NOT NULL, file_link TEXT NOT NULL,
        UNIQUE (project_id, ad_type, file_link)
    );
    )sql",
};

// Any number, the same in every build: processes starting together take it around migrations.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7261534001)";

// libpq ends its messages with a line break, which would split a log line or an exception text. A
// null message becomes an empty string.
std::string trimmed(const char* message) {
    std::string s = message ? message : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// Returns 0 to 15, or -1 for anything that is not a hex digit, which digest() uses to detect a
// malformed value. For example "c" gives 99 - 97 + 10 = 12.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

// One connection with its prepared statements.
class PostgresStorage::Connection {
public:
    // A constructor that throws never gets its destructor run, so both failure paths below close
    // the connection themselves. libpq returns a null connection only when it is out of memory;
    // otherwise a failed attempt still yields an object that holds the reason and must be
    // finished.
    explicit Connection(const std::string& conninfo) : conn_(connect(conninfo)) {
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            // The message is copied before PQfinish, because the text PQerrorMessage returns
            // belongs to the connection and is freed with it.
            std::string message = "cannot connect to the database: " + trimmed(conn_ ? PQerrorMessage(conn_) : "out of memory");
            PQfinish(conn_);
            throw std::runtime_error(message);
        }
        try {
            // Silences notices such as the one CREATE TABLE IF NOT EXISTS raises for an existing
            // table; libpq prints notices to stderr by default.
            exec("SET client_min_messages = warning");
        } catch (...) {
            PQfinish(conn_);
            throw;
        }
    }
    ~Connection() { PQfinish(conn_); }

    // Asks for an idle transaction state as well as a live connection: one left inside a
    // transaction, say after a failed ROLLBACK, must not reach the next user. A statement that
    // failed outside a transaction leaves the state idle, so its connection stays usable.
    bool healthy() const { return PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) == PQTRANS_IDLE; }

    /// False when the database closed this connection while it sat in the pool (a restart, an
    /// administrator's cut). Nothing is due on an idle connection, so anything readable is the
    /// server's goodbye or its end of file; a look at the socket tells without a round trip.
    bool stillOpen() {
        if (!healthy()) return false;
        pollfd p{PQsocket(conn_), POLLIN, 0};
        // The timeout of 0 makes poll return at once. Only 0, nothing to report, counts as open; 1
        // (readable or hung up) and -1 (poll failed) both make lease() discard the connection.
        return ::poll(&p, 1, 0) == 0;
    }

    /// The rows of one statement; freed with it.
    class Result {
    public:
        // Takes ownership of the libpq result, which may be null; ok() must be checked before rows
        // are read, and query.run() and exec() do so through check().
        explicit Result(PGresult* r) : r_(r) {}
        ~Result() { PQclear(r_); }
        // The source is left null so that the result is freed once; PQclear accepts null.
        Result(Result&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
        Result(const Result&) = delete;
        Result& operator=(const Result&) = delete;
        int rows() const { return PQntuples(r_); }
        // Values arrive as text because run() and exec() get text results. An SQL NULL would read
        // as an empty string and so as 0, but the columns of the tables above are NOT NULL.
        int64_t integer(int row, int col) const { return std::strtoll(PQgetvalue(r_, row, col), nullptr, 10); }
        double real(int row, int col) const { return std::strtod(PQgetvalue(r_, row, col), nullptr); }
        std::string text(int row, int col) const {
            return std::string(PQgetvalue(r_, row, col), static_cast<size_t>(PQgetlength(r_, row, col)));
        }
        // BYTEA in text form is "\x" and two hex digits a byte.
        SignatureDigest digest(int row, int col) const {
            SignatureDigest d{};
            const char* p = PQgetvalue(r_, row, col);
            // The length is tested first, so the reads of p below stay inside the value. The
            // expected size is the two characters of "\x" plus two per byte; a value sent in the
            // server's older "escape" output format does not fit and yields the empty digest.
            if (PQgetlength(r_, row, col) != static_cast<int>(2 + 2 * d.size()) || p[0] != '\\' || p[1] != 'x') return d;
            for (size_t i = 0; i < d.size(); ++i) {
                // Byte i has its digits at 2 + 2 * i and the place after it: byte 0 is at p[2] and
                // p[3], byte 1 at p[4] and p[5].
                int hi = hexValue(p[2 + 2 * i]), lo = hexValue(p[3 + 2 * i]);
                // Returns a fresh digest rather than d, which may already hold the first bytes of
                // a malformed value.
                if (hi < 0 || lo < 0) return SignatureDigest{};
                d[i] = static_cast<unsigned char>(hi * 16 + lo);
            }
            return d;
        }
        // The server reports the number of affected rows as text. An insert skipped by ON CONFLICT
        // DO NOTHING gives "0", and a command without a count gives an empty string, which also
        // reads as 0.
        int changes() const { return std::atoi(PQcmdTuples(r_)); }
        bool ok() const {
            // A null result counts as a fatal error. A statement without rows to return ends as
            // COMMAND_OK, while a SELECT ends as TUPLES_OK even when it found nothing, so an empty
            // answer is not an error.
            const ExecStatusType status = r_ ? PQresultStatus(r_) : PGRES_FATAL_ERROR;
            return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        }
        /// The one-line primary message ("duplicate key value violates unique constraint ...");
        /// the detail lines, which quote the rows' values, stay out of logs.
        const char* error() const {
            const char* primary = r_ ? PQresultErrorField(r_, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
            return primary ? primary : r_ ? PQresultErrorMessage(r_) : nullptr;
        }

    private:
        PGresult* r_;
    };

    /// A prepared statement with its bound values, run by run().
    class Query {
    public:
        // Holds references to the connection and to the name stored in its statement map. Map
        // entries keep their address when the map grows, so the name stays valid, but a query must
        // not outlive its connection.
        Query(Connection& c, const std::string& name) : c_(c), name_(name) {}
        // The order of the bind() calls decides which value becomes $1, $2 and so on. Callers
        // widen int32_t and bool to int64_t themselves, since a plain int would convert equally
        // well to int64_t and double and the call would be ambiguous.
        Query& bind(int64_t v) { return add(std::to_string(v), 0); }
        Query& bind(const std::string& v) { return add(v, 0); }
        Query& bind(double v) {
            char buffer[32];
            // 17 significant digits bring any finite double back unchanged: 0.1 is sent as
            // 0.10000000000000001 and parses to the same value. The longest result is 24
            // characters, a sign, 17 digits, the point and an exponent such as e-308, so 32 bytes
            // are enough.
            std::snprintf(buffer, sizeof buffer, "%.17g", v);
            return add(buffer, 0);
        }
        // Format 1 sends the raw bytes. As text, a zero byte would end the value early and the
        // other bytes would need escaping.
        Query& bind(const SignatureDigest& v) { return add(std::string(v.begin(), v.end()), 1); }
        Result run() {
            std::vector<const char*> values;
            std::vector<int> lengths;
            for (const std::string& v : values_) {
                // The pointers refer into values_, which does not change until the call returns.
                // libpq ignores the length of a text value and reads up to its terminating zero,
                // which std::string::data() provides; for the binary digest the length is what
                // counts.
                values.push_back(v.data());
                lengths.push_back(static_cast<int>(v.size()));
            }
            // The result is wrapped before it is checked, so it is freed even when check() throws.
            // The final 0 asks for text results, which the readers in Result expect.
            Result r(PQexecPrepared(c_.conn_, name_.c_str(), static_cast<int>(values.size()), values.data(), lengths.data(),
                                    formats_.data(), 0));
            c_.check(r, "database query failed");
            return r;
        }

    private:
        Query& add(std::string v, int format) {
            values_.push_back(std::move(v));
            formats_.push_back(format);
            return *this;
        }
        Connection& c_;
        const std::string& name_;
        std::vector<std::string> values_;
        std::vector<int> formats_;
    };

    // Prepares a statement on its first use on this connection and reuses it later. The lookup
    // compares addresses, not text, so `sql` must be a literal or a static string whose address
    // and content last as long as the connection.
    Query query(const char* sql) {
        auto it = statements_.find(sql);
        if (it == statements_.end()) {
            // Entries are never removed, so the count gives a new name each time: s0, s1, s2. The
            // entry is added only after the server accepted the statement, so a failed prepare
            // leaves no name behind that the server does not know.
            std::string name = "s" + std::to_string(statements_.size());
            // With no parameter types given, the server infers them from the columns, which is why
            // integers can travel as text. A prepared statement survives a rollback, so an entry
            // made inside a failed transaction remains valid.
            Result r(PQprepare(conn_, name.c_str(), sql, 0, nullptr));
            check(r, "cannot prepare statement");
            it = statements_.emplace(sql, std::move(name)).first;
        }
        return Query(*this, it->second);
    }

    // Uses the simple protocol, which accepts several statements in one string; a migration needs
    // that, as a prepared statement can hold only one. It takes no parameters, so it is used here
    // for fixed SQL alone.
    Result exec(const char* sql) {
        Result r(PQexec(conn_, sql));
        check(r, "database statement failed");
        return r;
    }

    /// Runs `body` in one transaction; rolled back when it throws.
    template <class F> void transaction(F&& body) {
        // Outside the try block: when BEGIN itself fails, there is nothing to roll back.
        exec("BEGIN");
        try {
            body();
            exec("COMMIT");
        } catch (...) {
            // Not checked, so the exception that caused the rollback is the one the caller sees.
            // If the rollback fails too, healthy() is false and the lease drops the connection
            // instead of pooling it.
            PQclear(PQexec(conn_, "ROLLBACK"));
            throw;
        }
    }

private:
    // A database that does not answer must not hold a worker for ever: a connect timeout unless
    // the address names one (values of the address come after ours and win).
    static PGconn* connect(const std::string& conninfo) {
        const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
        const char* values[] = {"10", "hashroom-server", conninfo.c_str(), nullptr};
        return PQconnectdbParams(keys, values, 1);
    }

    void check(const Result& r, const char* what) {
        if (r.ok()) return;
        // A null result (out of memory, a lost connection) keeps its reason on the connection.
        std::string reason = trimmed(r.error() && *r.error() ? r.error() : PQerrorMessage(conn_));
        // The reason goes into a single line: line breaks and tabs inside the server's message
        // become spaces.
        for (char& ch : reason)
            if (ch == '\n' || ch == '\r' || ch == '\t') ch = ' ';
        throw std::runtime_error(std::string(what) + ": " + reason);
    }

    // Owned by this object and closed in its destructor, or in the constructor when that fails.
    PGconn* conn_;
    // Prepared statements exist only in the session that made them, so each connection has its own
    // map and a new connection starts with an empty one.
    std::unordered_map<const char*, std::string> statements_; // keyed by the literal's address
};

// Holds a connection for one caller alone, which lets Connection work without a lock of its own.
// The lease refers back to the storage and must end before it.
PostgresStorage::Lease::Lease(PostgresStorage& owner, std::unique_ptr<Connection> c) : owner_(owner), connection_(std::move(c)) {}

PostgresStorage::Lease::~Lease() {
    // A connection that broke (a restarted database) is dropped; the next lease opens a new one.
    if (!connection_->healthy()) return;
    // The lock covers only the hand-back. The connection was examined before it, while it still
    // belonged to this lease alone.
    std::lock_guard lock(owner_.mutex_);
    owner_.idle_.push_back(std::move(connection_));
}

// Hands out the connection returned last, and opens a new one only when none is idle. Callers
// therefore never wait for each other's connections, and the pool grows to the largest number
// leased at the same time. Throws when a new connection cannot be made.
PostgresStorage::Lease PostgresStorage::lease() {
    for (;;) {
        std::unique_ptr<Connection> c;
        {
            std::lock_guard lock(mutex_);
            // Leaving the loop also releases the lock, so a slow connect below does not hold up
            // threads that return or take other connections.
            if (idle_.empty()) break;
            c = std::move(idle_.back());
            idle_.pop_back();
        }
        // Tested outside the lock, since the connection already belongs to this thread. One that
        // the database closed is destroyed at the end of this round, and the loop tries the next;
        // after a database restart this empties the pool of dead connections one by one.
        if (c->stillOpen()) return Lease(*this, std::move(c));
    }
    return Lease(*this, std::make_unique<Connection>(conninfo_));
}

// Fails with an exception when the database cannot be reached, a migration fails or the schema is
// too new, so no storage object exists with an unusable schema. The connection used here becomes
// the first one in the pool.
PostgresStorage::PostgresStorage(std::string conninfo) : conninfo_(std::move(conninfo)) {
    Lease c = lease();
    migrate(*c);
}

PostgresStorage::~PostgresStorage() = default;

bool PostgresStorage::handles(const std::string& address) {
    return address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0;
}

// The version this build expects is the number of migrations, now 1. Adding an entry at the end
// raises it; changing an entry has no effect on databases that already ran it.
int PostgresStorage::schemaVersion() { return static_cast<int>(std::size(kMigrations)); }

// Reads the version from the database rather than the one this build expects. The table exists by
// then because the constructor created it.
int PostgresStorage::storedVersion() {
    Lease c = lease();
    auto r = c->exec("SELECT version FROM schema_version");
    return r.rows() ? static_cast<int>(r.integer(0, 0)) : 0;
}

// Everything runs in one transaction. PostgreSQL rolls back table changes too, so a failed
// migration leaves both the old tables and the old version number in place, and the next start can
// try again.
void PostgresStorage::migrate(Connection& c) {
    c.transaction([&] {
        // Taken before the version is read. A second process starting at the same time waits here
        // until the first commits, then reads the new version and finds no work left. The lock
        // belongs to the transaction and ends with it, on failure as well.
        c.exec(kMigrationLock);
        c.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        auto r = c.exec("SELECT version FROM schema_version");
        int version = r.rows() ? static_cast<int>(r.integer(0, 0)) : 0;
        // The UPDATE at the end needs a row to change; without this one a new database would never
        // record its version and would run the first migration again at the next start.
        if (!r.rows()) c.exec("INSERT INTO schema_version (version) VALUES (0)");
        // An older build must not work on tables it does not know. The exception rolls back and
        // ends the construction.
        if (version > schemaVersion())
            throw std::runtime_error("database schema version " + std::to_string(version) + " is newer than this server (" +
                                     std::to_string(schemaVersion()) + ")");
        // A new database starts at 0, runs entry 0 and stops at version 1. One that is already at
        // 1 skips the loop, and the update below just writes the same number.
        for (; version < schemaVersion(); ++version) c.exec(kMigrations[version]);
        c.query("UPDATE schema_version SET version = $1").bind(int64_t{version}).run();
    });
}

// The UNIQUE constraint on the digest allows one row at most, so only row 0 is read.
std::optional<Account> PostgresStorage::accountByDigest(const SignatureDigest& digest) {
    Lease c = lease();
    auto r = c->query("SELECT id, name, signature_sha256 FROM accounts WHERE signature_sha256 = $1").bind(digest).run();
    if (!r.rows()) return std::nullopt;
    return Account{r.integer(0, 0), r.text(0, 1), r.digest(0, 2)};
}

std::optional<Account> PostgresStorage::accountByName(const std::string& name) {
    Lease c = lease();
    auto r = c->query("SELECT id, name, signature_sha256 FROM accounts WHERE name = $1").bind(name).run();
    if (!r.rows()) return std::nullopt;
    return Account{r.integer(0, 0), r.text(0, 1), r.digest(0, 2)};
}

// The conflict clause names no column, so it covers both unique ones: a name or a digest already
// in use gives false, not an exception. A refused insert still uses up a number of the id
// sequence, so ids may have gaps.
bool PostgresStorage::createAccount(const std::string& name, const SignatureDigest& digest) {
    Lease c = lease();
    return c->query("INSERT INTO accounts (name, signature_sha256) VALUES ($1, $2) ON CONFLICT DO NOTHING")
               .bind(name)
               .bind(digest)
               .run()
               .changes() == 1;
}

// True when the account exists, even if it already had this digest, because UPDATE counts the rows
// it matched. A digest that belongs to another account breaks the UNIQUE constraint and throws,
// unlike in createAccount().
bool PostgresStorage::setAccountDigest(const std::string& name, const SignatureDigest& digest) {
    Lease c = lease();
    return c->query("UPDATE accounts SET signature_sha256 = $1 WHERE name = $2").bind(digest).bind(name).run().changes() == 1;
}

namespace {
// readProject() reads these columns by number, so the order here and the indexes there must change
// together.
constexpr const char* kProjectColumns =
    "id, account_id, name, brand, category, download_link, test_ads, show_ads, show_cross_promo, enable_log, "
    "campaign_type, campaign_override";

// The result type is deduced, so this free function need not name the class nested in the
// connection. The row must exist; callers check rows() or loop below it.
template <class R> ProjectRecord readProject(const R& r, int row = 0) {
    ProjectRecord p;
    p.id = r.integer(row, 0);
    p.accountId = r.integer(row, 1);
    p.name = r.text(row, 2);
    p.brand = r.text(row, 3);
    p.category = r.text(row, 4);
    p.downloadLink = r.text(row, 5);
    // The flags are stored as BIGINT 0 or 1; any value other than 0 reads as true.
    p.testAds = r.integer(row, 6) != 0;
    p.showAds = r.integer(row, 7) != 0;
    p.showCrossPromo = r.integer(row, 8) != 0;
    p.enableLog = r.integer(row, 9) != 0;
    p.campaignType = static_cast<int32_t>(r.integer(row, 10));
    p.campaignOverride = static_cast<int32_t>(r.integer(row, 11));
    return p;
}
} // namespace

// Matches on the owner as well as the id, so a project of another account gives the same empty
// answer as one that does not exist.
std::optional<ProjectRecord> PostgresStorage::project(int64_t accountId, int64_t projectId) {
    Lease c = lease();
    // Static because query() uses the address as its cache key. A local string would have a new
    // address on some calls, or an old address with different text behind it, and could then pick
    // the wrong statement.
    static const std::string sql = std::string("SELECT ") + kProjectColumns + " FROM projects WHERE id = $1 AND account_id = $2";
    // The project id is $1 and the account $2, the reverse of the parameter order.
    auto r = c->query(sql.c_str()).bind(projectId).bind(accountId).run();
    if (!r.rows()) return std::nullopt;
    return readProject(r);
}

// Does not look at the owner; a caller acting for one account has to compare accountId itself or
// use project().
std::optional<ProjectRecord> PostgresStorage::projectAnyOwner(int64_t projectId) {
    Lease c = lease();
    static const std::string sql = std::string("SELECT ") + kProjectColumns + " FROM projects WHERE id = $1";
    auto r = c->query(sql.c_str()).bind(projectId).run();
    if (!r.rows()) return std::nullopt;
    return readProject(r);
}

// Inserts the project or overwrites all its columns if the id exists. That includes account_id, so
// saving an existing id under another account moves the project there. An unknown account fails on
// the foreign key and throws.
void PostgresStorage::saveProject(const ProjectRecord& p) {
    Lease c = lease();
    // The twelve values below are bound in the order of this column list. The braces around the
    // flags and campaign numbers widen them to int64_t without narrowing.
    c->query("INSERT INTO projects (id, account_id, name, brand, category, download_link, test_ads, show_ads, "
             "show_cross_promo, enable_log, campaign_type, campaign_override) "
             "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12) "
             "ON CONFLICT (id) DO UPDATE SET account_id = excluded.account_id, name = excluded.name, "
             "brand = excluded.brand, category = excluded.category, download_link = excluded.download_link, "
             "test_ads = excluded.test_ads, show_ads = excluded.show_ads, show_cross_promo = excluded.show_cross_promo, "
             "enable_log = excluded.enable_log, campaign_type = excluded.campaign_type, "
             "campaign_override = excluded.campaign_override")
        .bind(p.id)
        .bind(p.accountId)
        .bind(p.name)
        .bind(p.brand)
        .bind(p.category)
        .bind(p.downloadLink)
        .bind(int64_t{p.testAds})
        .bind(int64_t{p.showAds})
        .bind(int64_t{p.showCrossPromo})
        .bind(int64_t{p.enableLog})
        .bind(int64_t{p.campaignType})
        .bind(int64_t{p.campaignOverride})
        .run();
}

// Rows come in the order they were first added, since "position" grows with each insert. An
// unknown project and one without placements both give an empty list.
std::vector<PlacementRow> PostgresStorage::placements(int64_t projectId, const std::string& platform) {
    Lease c = lease();
    auto r = c->query("SELECT placement, placement_type, \"use\" FROM placements WHERE project_id = $1 AND platform = $2 "
                      "ORDER BY \"position\"")
                 .bind(projectId)
                 .bind(platform)
                 .run();
    std::vector<PlacementRow> rows;
    for (int i = 0; i < r.rows(); ++i) rows.push_back({r.text(i, 0), r.text(i, 1), static_cast<int32_t>(r.integer(i, 2))});
    return rows;
}

// The update leaves "position" alone, so saving an existing placement changes its type and use but
// keeps its place in the list.
void PostgresStorage::savePlacement(int64_t projectId, const std::string& platform, const PlacementRow& row) {
    Lease c = lease();
    // "position" comes from its sequence: servers adding at once never share a place.
    c->query("INSERT INTO placements (project_id, platform, placement, placement_type, \"use\") "
             "VALUES ($1, $2, $3, $4, $5) "
             "ON CONFLICT (project_id, platform, placement) DO UPDATE SET "
             "placement_type = excluded.placement_type, \"use\" = excluded.\"use\"")
        .bind(projectId)
        .bind(platform)
        .bind(row.placement)
        .bind(row.placementType)
        .bind(int64_t{row.use})
        .run();
}

// No value means that nothing is stored for this platform, which differs from a stored
// configuration of zeros.
std::optional<IntervalConfig> PostgresStorage::intervalConfig(int64_t projectId, const std::string& platform) {
    Lease c = lease();
    auto r = c->query("SELECT \"interval\", impression_threshold, interval_after FROM interval_config "
                      "WHERE project_id = $1 AND platform = $2")
                 .bind(projectId)
                 .bind(platform)
                 .run();
    if (!r.rows()) return std::nullopt;
    // Stored as BIGINT but saved from these same int32_t fields, so values written by this class
    // fit when they are narrowed again.
    return IntervalConfig{static_cast<int32_t>(r.integer(0, 0)), static_cast<int32_t>(r.integer(0, 1)),
                          static_cast<int32_t>(r.integer(0, 2))};
}

// The primary key keeps one configuration per project and platform, so a second save replaces the
// first. An unknown project fails on the foreign key and throws.
void PostgresStorage::saveIntervalConfig(int64_t projectId, const std::string& platform, const IntervalConfig& config) {
    Lease c = lease();
    c->query("INSERT INTO interval_config (project_id, platform, \"interval\", impression_threshold, interval_after) "
             "VALUES ($1, $2, $3, $4, $5) ON CONFLICT (project_id, platform) DO UPDATE SET "
             "\"interval\" = excluded.\"interval\", impression_threshold = excluded.impression_threshold, "
             "interval_after = excluded.interval_after")
        .bind(projectId)
        .bind(platform)
        .bind(int64_t{config.interval})
        .bind(int64_t{config.impressionThreshold})
        .bind(int64_t{config.intervalAfterThreshold})
        .run();
}

// Returns the rows of all platforms together, ordered by when each platform was first saved;
// saving a row again does not touch its seq.
std::vector<BannerRow> PostgresStorage::bannerRows(int64_t projectId) {
    Lease c = lease();
    auto r = c->query("SELECT platform, banner_size, banner_position, ad_timer FROM banner_rows WHERE project_id = $1 "
                      "ORDER BY seq")
                 .bind(projectId)
                 .run();
    std::vector<BannerRow> rows;
    for (int i = 0; i < r.rows(); ++i)
        rows.push_back(
            {r.text(i, 0), static_cast<int32_t>(r.integer(i, 1)), static_cast<int32_t>(r.integer(i, 2)), r.real(i, 3)});
    return rows;
}

// One row per project and platform; the platform comes from the row itself. adTimer goes through
// the double overload of bind() and comes back unchanged.
void PostgresStorage::saveBannerRow(int64_t projectId, const BannerRow& row) {
    Lease c = lease();
    c->query("INSERT INTO banner_rows (project_id, platform, banner_size, banner_position, ad_timer) "
             "VALUES ($1, $2, $3, $4, $5) ON CONFLICT (project_id, platform) DO UPDATE SET "
             "banner_size = excluded.banner_size, banner_position = excluded.banner_position, ad_timer = excluded.ad_timer")
        .bind(projectId)
        .bind(row.platform)
        .bind(int64_t{row.bannerSize})
        .bind(int64_t{row.bannerPosition})
        .bind(row.adTimer)
        .run();
}

// Covers all platforms and networks of the project, in the order the pairs were first saved.
std::vector<AdIdRow> PostgresStorage::adIds(int64_t projectId) {
    Lease c = lease();
    auto r = c->query("SELECT platform, network, ad_key FROM ad_ids WHERE project_id = $1 ORDER BY seq").bind(projectId).run();
    std::vector<AdIdRow> rows;
    for (int i = 0; i < r.rows(); ++i) rows.push_back({r.text(i, 0), r.text(i, 1), r.text(i, 2)});
    return rows;
}

// Platform and network together identify the row within the project, so saving the same pair again
// replaces only the key.
void PostgresStorage::saveAdId(int64_t projectId, const AdIdRow& row) {
    Lease c = lease();
    c->query("INSERT INTO ad_ids (project_id, platform, network, ad_key) VALUES ($1, $2, $3, $4) "
             "ON CONFLICT (project_id, platform, network) DO UPDATE SET ad_key = excluded.ad_key")
        .bind(projectId)
        .bind(row.platform)
        .bind(row.network)
        .bind(row.adKey)
        .run();
}

// Belongs to the account and a brand, not to a project, so projects of one account with the same
// brand share these links.
std::optional<PrivacyUrls> PostgresStorage::privacyUrls(int64_t accountId, const std::string& brand) {
    Lease c = lease();
    auto r = c->query("SELECT privacy_policy, tos FROM privacy_urls WHERE account_id = $1 AND brand = $2")
                 .bind(accountId)
                 .bind(brand)
                 .run();
    if (!r.rows()) return std::nullopt;
    return PrivacyUrls{r.text(0, 0), r.text(0, 1)};
}

// Both links are replaced together; a caller changing one has to pass the other's current value
// too.
void PostgresStorage::savePrivacyUrls(int64_t accountId, const std::string& brand, const PrivacyUrls& urls) {
    Lease c = lease();
    c->query("INSERT INTO privacy_urls (account_id, brand, privacy_policy, tos) VALUES ($1, $2, $3, $4) "
             "ON CONFLICT (account_id, brand) DO UPDATE SET privacy_policy = excluded.privacy_policy, tos = excluded.tos")
        .bind(accountId)
        .bind(brand)
        .bind(urls.privacyPolicy)
        .bind(urls.tos)
        .run();
}

// An empty optional means that no row exists, while a stored empty address comes back as an empty
// string.
std::optional<std::string> PostgresStorage::baseUrl(int64_t accountId, const std::string& urlType) {
    Lease c = lease();
    auto r = c->query("SELECT url FROM base_urls WHERE account_id = $1 AND url_type = $2").bind(accountId).bind(urlType).run();
    if (!r.rows()) return std::nullopt;
    return r.text(0, 0);
}

void PostgresStorage::saveBaseUrl(int64_t accountId, const std::string& urlType, const std::string& url) {
    Lease c = lease();
    c->query("INSERT INTO base_urls (account_id, url_type, url) VALUES ($1, $2, $3) "
             "ON CONFLICT (account_id, url_type) DO UPDATE SET url = excluded.url")
        .bind(accountId)
        .bind(urlType)
        .bind(url)
        .run();
}

// Replacing a project's list is delete-then-insert; two servers replacing it at once would both
// delete the old rows and then collide (or leave both lists). The project's row serialises them.
void PostgresStorage::lockProject(Connection& c, int64_t projectId) {
    // The lock lasts until the transaction ends, so this works only inside transaction(). NO KEY
    // UPDATE still lets other sessions insert rows that refer to the project, which FOR UPDATE
    // would block. For an unknown project it locks nothing, and a later insert fails on the
    // foreign key.
    c.query("SELECT 1 FROM projects WHERE id = $1 FOR NO KEY UPDATE").bind(projectId).run();
}

std::vector<int64_t> PostgresStorage::crossPromoted(int64_t projectId) {
    Lease c = lease();
    auto r = c->query("SELECT promoted_id FROM cross_promo WHERE project_id = $1 ORDER BY \"position\"").bind(projectId).run();
    std::vector<int64_t> ids;
    for (int i = 0; i < r.rows(); ++i) ids.push_back(r.integer(i, 0));
    return ids;
}

// Readers see the old list until the commit and the new one after it, never a mixture. An empty
// vector just clears the list.
void PostgresStorage::saveCrossPromoted(int64_t projectId, const std::vector<int64_t>& promoted) {
    Lease c = lease();
    c->transaction([&] {
        lockProject(*c, projectId);
        c->query("DELETE FROM cross_promo WHERE project_id = $1").bind(projectId).run();
        // Positions start at 1 because the counter is raised before use: {7, 9} is stored as (1,
        // 7) and (2, 9). The key is the position, so an id may appear twice, and the promoted ids
        // are not checked against the projects table.
        int64_t position = 0;
        for (int64_t id : promoted)
            c->query("INSERT INTO cross_promo (project_id, \"position\", promoted_id) VALUES ($1, $2, $3)")
                .bind(projectId)
                .bind(++position)
                .bind(id)
                .run();
    });
}

// Ids come from a sequence, so ordering by them gives the order in which the texts were added.
std::vector<PromoTextRow> PostgresStorage::promoTexts(int64_t projectId) {
    Lease c = lease();
    auto r = c->query("SELECT project_id, message FROM promo_texts WHERE project_id = $1 ORDER BY id").bind(projectId).run();
    std::vector<PromoTextRow> rows;
    for (int i = 0; i < r.rows(); ++i) rows.push_back({r.integer(i, 0), r.text(i, 1)});
    return rows;
}

// The table has no unique constraint on the message, so adding the same text twice stores it
// twice.
void PostgresStorage::addPromoText(int64_t projectId, const std::string& message) {
    Lease c = lease();
    c->query("INSERT INTO promo_texts (project_id, message) VALUES ($1, $2)").bind(projectId).bind(message).run();
}

// Inserting one by one gives rising ids, so promoTexts() returns the messages in the order of the
// vector. If an insert fails, the rollback brings the old texts back.
void PostgresStorage::replacePromoTexts(int64_t projectId, const std::vector<std::string>& messages) {
    Lease c = lease();
    c->transaction([&] {
        lockProject(*c, projectId);
        c->query("DELETE FROM promo_texts WHERE project_id = $1").bind(projectId).run();
        for (const std::string& m : messages)
            c->query("INSERT INTO promo_texts (project_id, message) VALUES ($1, $2)").bind(projectId).bind(m).run();
    });
}

std::vector<CreativeRow> PostgresStorage::creatives(int64_t projectId) {
    Lease c = lease();
    auto r =
        c->query("SELECT project_id, ad_type, file_link FROM creatives WHERE project_id = $1 ORDER BY id").bind(projectId).run();
    std::vector<CreativeRow> rows;
    for (int i = 0; i < r.rows(); ++i) rows.push_back({r.integer(i, 0), static_cast<int32_t>(r.integer(i, 1)), r.text(i, 2)});
    return rows;
}

// A creative with the same project, type and link is skipped without an error and keeps its id and
// place. The clause covers only such duplicates; an unknown project still throws.
void PostgresStorage::addCreative(const CreativeRow& row) {
    Lease c = lease();
    c->query("INSERT INTO creatives (project_id, ad_type, file_link) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING")
        .bind(row.project)
        .bind(int64_t{row.adType})
        .bind(row.fileLink)
        .run();
}

std::vector<Account> PostgresStorage::accounts() {
    Lease c = lease();
    auto r = c->query("SELECT id, name, signature_sha256 FROM accounts ORDER BY id").run();
    std::vector<Account> out;
    for (int i = 0; i < r.rows(); ++i) out.push_back({r.integer(i, 0), r.text(i, 1), r.digest(i, 2)});
    return out;
}

// Lists the projects of all accounts, by id. The static string serves as the cache key here too.
std::vector<ProjectRecord> PostgresStorage::projects() {
    Lease c = lease();
    static const std::string sql = std::string("SELECT ") + kProjectColumns + " FROM projects ORDER BY id";
    auto r = c->query(sql.c_str()).run();
    std::vector<ProjectRecord> out;
    for (int i = 0; i < r.rows(); ++i) out.push_back(readProject(r, i));
    return out;
}

// Does not remove projects: an account that still has one fails on the foreign key, and the
// rollback restores the URLs deleted before. An unknown id is no error and returns false.
bool PostgresStorage::deleteAccount(int64_t accountId) {
    Lease c = lease();
    bool removed = false;
    c->transaction([&] {
        // Taken first, so a project being added for the account at the same moment waits and
        // then fails, or commits first and this removal fails; never a project without owner.
        c->query("SELECT 1 FROM accounts WHERE id = $1 FOR UPDATE").bind(accountId).run();
        // The foreign keys have no cascade, so the rows that refer to the account must go before
        // the account itself.
        c->query("DELETE FROM privacy_urls WHERE account_id = $1").bind(accountId).run();
        c->query("DELETE FROM base_urls WHERE account_id = $1").bind(accountId).run();
        removed = c->query("DELETE FROM accounts WHERE id = $1").bind(accountId).run().changes() == 1;
    });
    return removed;
}

// Removes the project with everything stored under it, or nothing at all if a step throws. Returns
// false when there was no such project.
bool PostgresStorage::deleteProject(int64_t projectId) {
    Lease c = lease();
    bool removed = false;
    c->transaction([&] {
        // The row lock first: a row being added to the project by another server waits for
        // the removal and then fails on its missing project instead of being left behind.
        c->query("SELECT 1 FROM projects WHERE id = $1 FOR UPDATE").bind(projectId).run();
        // Each table from here down refers to the project without a cascade, so a new table with a
        // project_id needs its own DELETE before the last one.
        c->query("DELETE FROM placements WHERE project_id = $1").bind(projectId).run();
        c->query("DELETE FROM interval_config WHERE project_id = $1").bind(projectId).run();
        c->query("DELETE FROM banner_rows WHERE project_id = $1").bind(projectId).run();
        c->query("DELETE FROM ad_ids WHERE project_id = $1").bind(projectId).run();
        // Also takes the project out of other projects' lists, because promoted_id has no foreign
        // key that would catch a leftover. This can leave gaps: removing the second of positions
        // 1, 2, 3 leaves 1 and 3, which still sort correctly.
        c->query("DELETE FROM cross_promo WHERE project_id = $1 OR promoted_id = $1").bind(projectId).run();
        c->query("DELETE FROM promo_texts WHERE project_id = $1").bind(projectId).run();
        c->query("DELETE FROM creatives WHERE project_id = $1").bind(projectId).run();
        removed = c->query("DELETE FROM projects WHERE id = $1").bind(projectId).run().changes() == 1;
    });
    return removed;
}

namespace {
// Binds the values from left to right, so their order must follow $1, $2, ... in `sql`. The types
// of the arguments choose the bind() overload. True when at least one row was deleted; a missing
// row is no error.
template <class Lease, class... Values> bool removeRows(Lease& c, const char* sql, const Values&... values) {
    auto q = c->query(sql);
    (q.bind(values), ...);
    return q.run().changes() > 0;
}
} // namespace

// Names the full primary key, so one row at most goes. The others keep their positions, and their
// order does not change.
bool PostgresStorage::deletePlacement(int64_t projectId, const std::string& platform, const std::string& placement) {
    Lease c = lease();
    return removeRows(c, "DELETE FROM placements WHERE project_id = $1 AND platform = $2 AND placement = $3", projectId, platform,
                      placement);
}

// Afterwards intervalConfig() returns no value for this platform until a new configuration is
// saved.
bool PostgresStorage::deleteIntervalConfig(int64_t projectId, const std::string& platform) {
    Lease c = lease();
    return removeRows(c, "DELETE FROM interval_config WHERE project_id = $1 AND platform = $2", projectId, platform);
}

// A row saved again later gets a new seq and so moves to the end of bannerRows().
bool PostgresStorage::deleteBannerRow(int64_t projectId, const std::string& platform) {
    Lease c = lease();
    return removeRows(c, "DELETE FROM banner_rows WHERE project_id = $1 AND platform = $2", projectId, platform);
}

// Removes the key of one network on one platform; the same network on other platforms keeps its
// own.
bool PostgresStorage::deleteAdId(int64_t projectId, const std::string& platform, const std::string& network) {
    Lease c = lease();
    return removeRows(c, "DELETE FROM ad_ids WHERE project_id = $1 AND platform = $2 AND network = $3", projectId, platform,
                      network);
}

bool PostgresStorage::deletePrivacyUrls(int64_t accountId, const std::string& brand) {
    Lease c = lease();
    return removeRows(c, "DELETE FROM privacy_urls WHERE account_id = $1 AND brand = $2", accountId, brand);
}

bool PostgresStorage::deleteBaseUrl(int64_t accountId, const std::string& urlType) {
    Lease c = lease();
    return removeRows(c, "DELETE FROM base_urls WHERE account_id = $1 AND url_type = $2", accountId, urlType);
}

// The link is part of the condition because a project may have several creatives of one type. The
// type is widened to int64_t so that bind() has one clear overload to choose.
bool PostgresStorage::deleteCreative(int64_t projectId, int32_t adType, const std::string& fileLink) {
    Lease c = lease();
    return removeRows(c, "DELETE FROM creatives WHERE project_id = $1 AND ad_type = $2 AND file_link = $3", projectId,
                      int64_t{adType}, fileLink);
}

} // namespace server
