#pragma once
// The default storage: one SQLite file in WAL mode. Each worker borrows a connection of its own
// from a small pool; every statement is prepared once per connection and runs with bound values.
// The schema is versioned with PRAGMA user_version and migrated when the file is opened.

#include "server/Storage.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace server {

class SqliteStorage : public Storage {
public:
    /// Opens (creating when missing) the database and applies the migrations it lacks. Throws
    /// std::runtime_error when the file cannot be opened or migrated.
    explicit SqliteStorage(std::filesystem::path file);
    ~SqliteStorage() override;
    SqliteStorage(const SqliteStorage&) = delete;
    SqliteStorage& operator=(const SqliteStorage&) = delete;

    /// The schema version this build writes.
    static int schemaVersion();
    /// The version stored in the open file.
    int storedVersion();
    /// Copies the database to `target` with SQLite's online backup, consistent while other
    /// connections read and write; written beside it and renamed into place. Throws
    /// std::runtime_error naming the file and the cause.
    void backupTo(const std::filesystem::path& target);

    std::optional<Account> accountByDigest(const SignatureDigest& digest) override;
    std::optional<Account> accountByName(const std::string& name) override;
    bool createAccount(const std::string& name, const SignatureDigest& digest) override;
    bool setAccountDigest(const std::string& name, const SignatureDigest& digest) override;
    std::optional<ProjectRecord> project(int64_t accountId, int64_t projectId) override;
    std::optional<ProjectRecord> projectAnyOwner(int64_t projectId) override;
    void saveProject(const ProjectRecord& record) override;
    std::vector<PlacementRow> placements(int64_t projectId, const std::string& platform) override;
    void savePlacement(int64_t projectId, const std::string& platform, const PlacementRow& row) override;
    std::optional<IntervalConfig> intervalConfig(int64_t projectId, const std::string& platform) override;
    void saveIntervalConfig(int64_t projectId, const std::string& platform, const IntervalConfig& config) override;
    std::vector<BannerRow> bannerRows(int64_t projectId) override;
    void saveBannerRow(int64_t projectId, const BannerRow& row) override;
    std::vector<AdIdRow> adIds(int64_t projectId) override;
    void saveAdId(int64_t projectId, const AdIdRow& row) override;
    std::optional<PrivacyUrls> privacyUrls(int64_t accountId, const std::string& brand) override;
    void savePrivacyUrls(int64_t accountId, const std::string& brand, const PrivacyUrls& urls) override;
    std::optional<std::string> baseUrl(int64_t accountId, const std::string& urlType) override;
    void saveBaseUrl(int64_t accountId, const std::string& urlType, const std::string& url) override;
    std::vector<int64_t> crossPromoted(int64_t projectId) override;
    void saveCrossPromoted(int64_t projectId, const std::vector<int64_t>& promoted) override;
    std::vector<PromoTextRow> promoTexts(int64_t projectId) override;
    void addPromoText(int64_t projectId, const std::string& message) override;
    void replacePromoTexts(int64_t projectId, const std::vector<std::string>& messages) override;
    std::vector<CreativeRow> creatives(int64_t projectId) override;
    void addCreative(const CreativeRow& row) override;
    std::vector<Account> accounts() override;
    std::vector<ProjectRecord> projects() override;
    bool deleteAccount(int64_t accountId) override;
    bool deleteProject(int64_t projectId) override;
    bool deletePlacement(int64_t projectId, const std::string& platform, const std::string& placement) override;
    bool deleteIntervalConfig(int64_t projectId, const std::string& platform) override;
    bool deleteBannerRow(int64_t projectId, const std::string& platform) override;
    bool deleteAdId(int64_t projectId, const std::string& platform, const std::string& network) override;
    bool deletePrivacyUrls(int64_t accountId, const std::string& brand) override;
    bool deleteBaseUrl(int64_t accountId, const std::string& urlType) override;
    bool deleteCreative(int64_t projectId, int32_t adType, const std::string& fileLink) override;

    class Connection;

private:
    /// A pooled connection, returned to the pool when the lease ends.
    class Lease {
    public:
        Lease(SqliteStorage& owner, std::unique_ptr<Connection> c);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Connection* operator->() { return connection_.get(); }
        Connection& operator*() { return *connection_; }

    private:
        SqliteStorage& owner_;
        std::unique_ptr<Connection> connection_;
    };
    Lease lease();
    void migrate(Connection& c);

    std::filesystem::path file_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
};

} // namespace server
