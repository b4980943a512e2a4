#pragma once
// The console's own tables (users, sessions, audit log, analytics events), kept in the server's
// SQLite file beside the product data but apart from its schema: a connection of its own, tables
// prefixed "studio_", created when missing. One connection behind a mutex: the console's traffic
// is a handful of people, and the game's analytics batches are capped and rate-limited.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace server::studio {

struct ConsoleUser {
    int64_t id = 0;
    std::string name;
    std::string passwordHash;
};

struct ConsoleSession {
    int64_t userId = 0;
    std::string userName;
    std::string csrf;
    int64_t expires = 0; // unix seconds
};

struct AuditEntry {
    std::string time; // UTC, ISO 8601
    std::string user;
    std::string action;
    std::string detail;
};

/// One analytics event as stored: the day it happened (UTC "YYYY-MM-DD"), who, and what.
struct StoredEvent {
    std::string day;
    std::string player;
    std::string session;
    std::string kind;   // "progression_start", "progression_complete", "progression_fail", "ad_show",
                        // "ad_click", "ad_reward", "promo_click", "other"
    std::string detail; // the ad type for ad kinds
};

/// The numbers of one day of one project.
struct DayCounts {
    int64_t players = 0;
    int64_t sessions = 0;
    int64_t progressionStarts = 0;
    int64_t progressionCompletes = 0;
    int64_t rewardedCompleted = 0;
    int64_t promoClicks = 0;
    std::map<std::string, int64_t> impressionsByType; // ad type -> shows
};

class StudioStore {
public:
    /// Opens the database file (creating the console's tables when missing). Throws
    /// std::runtime_error naming the file and the cause.
    explicit StudioStore(const std::filesystem::path& file);
    ~StudioStore();
    StudioStore(const StudioStore&) = delete;
    StudioStore& operator=(const StudioStore&) = delete;

    /// False when the name is taken.
    bool createUser(const std::string& name, const std::string& passwordHash);
    /// False when there is no such user.
    bool setPassword(const std::string& name, const std::string& passwordHash);
    std::optional<ConsoleUser> user(const std::string& name);
    std::vector<std::string> userNames();

    /// Sessions are found by the SHA-256 of their cookie, so a copy of the database signs no one in.
    void createSession(const std::string& tokenDigest, int64_t userId, const std::string& csrf, int64_t expires);
    /// The unexpired session, or nothing.
    std::optional<ConsoleSession> session(const std::string& tokenDigest, int64_t now);
    void deleteSession(const std::string& tokenDigest);
    /// Ends every session of the user (after a password change).
    void deleteSessionsOf(int64_t userId);

    void audit(const std::string& user, const std::string& action, const std::string& detail);
    /// Newest first.
    std::vector<AuditEntry> auditLog(std::size_t limit);

    void addEvents(int64_t project, const std::vector<StoredEvent>& events);
    /// Every day from `fromDay` to `toDay` (inclusive) that has events.
    std::map<std::string, DayCounts> dailyCounts(int64_t project, const std::string& fromDay, const std::string& toDay);

private:
    void exec(const char* sql);
    sqlite3* db_ = nullptr;
    std::mutex mutex_;
    std::filesystem::path file_;
};

} // namespace server::studio
