#pragma once
// What the product server keeps, behind a small interface so a studio can move from the default
// SQLite file to another database without touching the request handlers. Every call is safe
// from several worker threads at once.

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace server {

using SignatureDigest = std::array<unsigned char, 32>; // SHA-256 of the account's signature

struct Account {
    int64_t id = 0;
    std::string name;
    SignatureDigest digest{};
};

/// One project (one title) of an account. Names are value names ("Amberfield", "Simulation").
struct ProjectRecord {
    int64_t id = 0;
    int64_t accountId = 0;
    std::string name;
    std::string brand = "Amberfield";
    std::string category = "Action";
    std::string downloadLink;
    bool testAds = false;
    bool showAds = true;
    bool showCrossPromo = false;
    bool enableLog = false;
    int32_t campaignType = 0;
    int32_t campaignOverride = 0;
};

struct PlacementRow {
    std::string placement;     // PlacementNames value name
    std::string placementType; // PlacementTypes value name
    int32_t use = 0;
};

struct IntervalConfig {
    int32_t interval = 0;
    int32_t impressionThreshold = 0;
    int32_t intervalAfterThreshold = 0;
};

struct BannerRow {
    std::string platform;
    int32_t bannerSize = 0;
    int32_t bannerPosition = 0;
    double adTimer = 0;
};

struct AdIdRow {
    std::string platform;
    std::string network;
    std::string adKey;
};

struct PrivacyUrls {
    std::string privacyPolicy;
    std::string tos;
};

struct PromoTextRow {
    int64_t project = 0;
    std::string message;
};

struct CreativeRow {
    int64_t project = 0;
    int32_t adType = 0;
    std::string fileLink; // path inside the creative store
};

class Storage {
public:
    virtual ~Storage() = default;

    // Accounts.
    virtual std::optional<Account> accountByDigest(const SignatureDigest& digest) = 0;
    virtual std::optional<Account> accountByName(const std::string& name) = 0;
    /// False when the name is taken.
    virtual bool createAccount(const std::string& name, const SignatureDigest& digest) = 0;
    /// False when there is no such account.
    virtual bool setAccountDigest(const std::string& name, const SignatureDigest& digest) = 0;

    // Projects. Reads are by owner: another account's project reads as absent.
    virtual std::optional<ProjectRecord> project(int64_t accountId, int64_t projectId) = 0;
    /// Any owner; for administration only.
    virtual std::optional<ProjectRecord> projectAnyOwner(int64_t projectId) = 0;
    virtual void saveProject(const ProjectRecord& record) = 0;

    virtual std::vector<PlacementRow> placements(int64_t projectId, const std::string& platform) = 0;
    /// Adds the placement, or replaces the row of the same placement name.
    virtual void savePlacement(int64_t projectId, const std::string& platform, const PlacementRow& row) = 0;

    virtual std::optional<IntervalConfig> intervalConfig(int64_t projectId, const std::string& platform) = 0;
    virtual void saveIntervalConfig(int64_t projectId, const std::string& platform, const IntervalConfig& config) = 0;

    virtual std::vector<BannerRow> bannerRows(int64_t projectId) = 0;
    /// One row per platform: replaces that platform's row.
    virtual void saveBannerRow(int64_t projectId, const BannerRow& row) = 0;
    virtual std::vector<AdIdRow> adIds(int64_t projectId) = 0;
    /// One key per platform and network: replaces it.
    virtual void saveAdId(int64_t projectId, const AdIdRow& row) = 0;

    virtual std::optional<PrivacyUrls> privacyUrls(int64_t accountId, const std::string& brand) = 0;
    virtual void savePrivacyUrls(int64_t accountId, const std::string& brand, const PrivacyUrls& urls) = 0;
    virtual std::optional<std::string> baseUrl(int64_t accountId, const std::string& urlType) = 0;
    virtual void saveBaseUrl(int64_t accountId, const std::string& urlType, const std::string& url) = 0;

    /// Titles promoted inside `projectId`, in order.
    virtual std::vector<int64_t> crossPromoted(int64_t projectId) = 0;
    virtual void saveCrossPromoted(int64_t projectId, const std::vector<int64_t>& promoted) = 0;
    virtual std::vector<PromoTextRow> promoTexts(int64_t projectId) = 0;
    virtual void addPromoText(int64_t projectId, const std::string& message) = 0;
    /// Replaces every promo text of the project.
    virtual void replacePromoTexts(int64_t projectId, const std::vector<std::string>& messages) = 0;
    virtual std::vector<CreativeRow> creatives(int64_t projectId) = 0;
    /// Adds the creative, or does nothing when the same type and link are listed already.
    virtual void addCreative(const CreativeRow& row) = 0;

    // Administration: listings and removals; the request handlers never call them. Removals
    // return false when there was no such row.
    virtual std::vector<Account> accounts() = 0;
    /// Every project of every account, by id.
    virtual std::vector<ProjectRecord> projects() = 0;
    /// Only an account without projects (std::runtime_error otherwise, nothing removed); its
    /// privacy and base addresses go with it.
    virtual bool deleteAccount(int64_t accountId) = 0;
    /// The project and every row of it, and its place in other projects' cross-promotion.
    virtual bool deleteProject(int64_t projectId) = 0;
    virtual bool deletePlacement(int64_t projectId, const std::string& platform, const std::string& placement) = 0;
    virtual bool deleteIntervalConfig(int64_t projectId, const std::string& platform) = 0;
    virtual bool deleteBannerRow(int64_t projectId, const std::string& platform) = 0;
    virtual bool deleteAdId(int64_t projectId, const std::string& platform, const std::string& network) = 0;
    virtual bool deletePrivacyUrls(int64_t accountId, const std::string& brand) = 0;
    virtual bool deleteBaseUrl(int64_t accountId, const std::string& urlType) = 0;
    /// The row only; the file stays in the creative store.
    virtual bool deleteCreative(int64_t projectId, int32_t adType, const std::string& fileLink) = 0;
};

} // namespace server
