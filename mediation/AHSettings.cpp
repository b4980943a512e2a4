/*
 * Keeps one in-memory settings object behind the static getters and setters, loaded on the first
 * Instance() call and changed in place until ResetInstance() drops it. Server rows flow one way:
 * SetMediationDataFromServer sorts them by platform, SetMediationIDs derives the mediation, AdMob
 * and analytics keys, and SetBannerValues picks the running platform's banner row. The platform
 * has to be set before server data is applied, because the timer and banner values are chosen by
 * it.
 */
#include "mediation/AHSettings.h"

#include <cctype>

#include "engine/core/Log.h"
#include "engine/storage/DataFile.h"
#include "engine/storage/JsonRecord.h"
#include "framework/core/PBSettings.h"
#include "framework/save/SaveData.h"

namespace {

std::unique_ptr<AHSettings>& cached() {
    static std::unique_ptr<AHSettings> settings;
    return settings;
}

// Blank text gives an empty string. For " ab \n" first is 1 and last is 2, so two characters are
// kept.
std::string trimmed(std::string_view text) {
    const char* space = " \t\r\n\v\f";
    std::size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    std::size_t last = text.find_last_not_of(space);
    return std::string(text.substr(first, last - first + 1));
}

// The AdIds field a server network name stands for; nullptr for names that match none.
std::string* idField(AdIds& ids, std::string_view network) {
    std::string* found = nullptr;
    // Names are compared exactly, case included. The result points into ids, so it is valid only
    // while that record lives.
    ids.fields([&](std::string_view name, std::string& value) {
        if (name == network) found = &value;
    });
    return found;
}

void copyIds(const std::optional<AdIds>& source, std::optional<AHSettings::AdMobIDs>& target) {
    // Without an app id the whole record stays as it was, ad units included, so ids from the asset
    // survive a server answer that has none.
    if (!source || source->AdmobAppId.empty()) return;
    if (!target) target.emplace();
    target->AppID = trimmed(source->AdmobAppId);
    AdMobAdUnits& units = target->AdUnits;
    // A unit is replaced only by a non-empty id: a source with a banner id alone changes BannerId
    // and keeps the other five.
    auto copy = [](const std::string& from, std::string& to) {
        if (!from.empty()) to = from;
    };
    copy(source->AdmobBannerid, units.BannerId);
    copy(source->AdmobInterstitialid, units.InterstitialId);
    copy(source->AdmobRewardedid, units.RewardedVideoId);
    copy(source->AdmobAppOpenid, units.AppOpenId);
    copy(source->AdmobNativeid, units.NativeId);
    copy(source->AdmobMrecid, units.MrecId);
}

AHSettings::GameAnalyticsIDs analyticsIds(const std::optional<AdIds>& ids) {
    // Absent ids give a record of empty strings, so the optional it is assigned to still holds a
    // value. SetMediationIDs relies on that when it dereferences the results.
    if (!ids) return {};
    return AHSettings::GameAnalyticsIDs(trimmed(ids->GAGameKey), trimmed(ids->GASecretKey));
}

// Amazon shares the Google record. A platform without a case gets nullptr, which the two callers
// turn into an empty app id or no ad units.
const std::optional<AHSettings::AdMobIDs>* admobRecord(const AHSettings& s) {
    switch (s.Platform) {
    case Platforms::Google:
    case Platforms::Amazon: return &s.AdmobIDs_Google;
    case Platforms::Apple: return &s.AdmobIDs_Apple;
    default: return nullptr;
    }
}

} // namespace

std::unique_ptr<AHSettings> AHSettings::load() {
    auto settings = std::make_unique<AHSettings>();
    if (std::optional<nlohmann::json> json = engine::DataFile::load(AssetPath, "AHSettings", "using defaults")) {
        engine::readJson(*json, *settings);
        if (json->contains("UserSignature"))
            engine::Log::warning("AHSettings asset holds a user signature; it is ignored. "
                                 "Supply it through HASHROOM_USER_SIGNATURE or the user config file.");
    }
    // Set after readJson, and whether or not the asset loaded, so this source has the last word on
    // the signature.
    settings->UserSignature = PBSettings::LoadUserSignature();
    return settings;
}

AHSettings& AHSettings::Instance() {
    if (!cached()) cached() = load();
    return *cached();
}

// Drops server ids and setter changes along with the asset values. References obtained from
// Instance() before this call dangle afterwards.
void AHSettings::ResetInstance() { cached().reset(); }

std::string AHSettings::GetSignature() { return Instance().UserSignature; }
Brands AHSettings::GetBrand() { return Instance().Brand; }
Platforms AHSettings::GetPlatform() { return Instance().Platform; }
bool AHSettings::GetLogs() { return Instance().Logs; }
bool AHSettings::GetTestMode() { return Instance().TestMode; }
bool AHSettings::GetValidation() { return Instance().Validation; }
bool AHSettings::IsChildDirected() { return Instance().ChildDirected; }
float AHSettings::GetAdTimer() { return Instance().TimerValue; }
bool AHSettings::IsAdTimerEnabled() { return Instance().EnableTimer; }
float AHSettings::GetAdDelay() { return Instance().AdDelay; }

std::string AHSettings::GetMediationKey() {
    // Amazon and UDP use the Google key. The return after the switch covers a Platform number
    // outside the enumeration.
    switch (Instance().Platform) {
    case Platforms::Google:
    case Platforms::Amazon:
    case Platforms::UDP: return Instance().MEDKEY_Google;
    case Platforms::Apple: return Instance().MEDKEY_Apple;
    }
    return {};
}
std::string AHSettings::GetMediationKey_Google() { return Instance().MEDKEY_Google; }
std::string AHSettings::GetMediationKey_Apple() { return Instance().MEDKEY_Apple; }

std::string AHSettings::GetAdmobAppID() {
    const auto* record = admobRecord(Instance());
    return record && *record ? (*record)->AppID : std::string();
}

std::optional<AdMobAdUnits> AHSettings::GetAdmobAdUnits() {
    const auto* record = admobRecord(Instance());
    if (!record || !*record) return std::nullopt;
    return (*record)->AdUnits;
}

MediationBannerSize AHSettings::GetBannerSize() {
    // The smart size always adapts to the screen width.
    MediationBannerSize size;
    size.adaptive = true;
    switch (Instance().BannerSize) {
    case BannerSizes::LARGE: size.kind = MediationBannerSize::Kind::Large; break;
    case BannerSizes::RECTANGLE: size.kind = MediationBannerSize::Kind::Rectangle; break;
    case BannerSizes::BANNER: size.kind = MediationBannerSize::Kind::Banner; break;
    // Besides SMART this catches numbers outside the enumeration, which can arrive because
    // SetBannerValues casts the server's number straight to BannerSizes.
    default: size.kind = MediationBannerSize::Kind::Smart; break;
    }
    return size;
}

int32_t AHSettings::GetBannerPosition() { return Instance().BannerPosition; }
int32_t AHSettings::GetMRECBannerPosition() { return Instance().MrecBannerPosition; }
bool AHSettings::EnableIconAd() { return Instance().enableIconAd; }
bool AHSettings::EnableBannerAd() { return Instance().enableBannerAd; }
bool AHSettings::EnableInterstitialAd() { return Instance().enableInterstitialAd; }
bool AHSettings::EnableIntersitialVideoAd() { return Instance().enableIntersitialVideoAd; }
bool AHSettings::EnableVideoAd() { return Instance().enableVideoAd; }
bool AHSettings::EnableNativeAd() { return Instance().enableNativeAd; }
bool AHSettings::EnableNativeVideoAd() { return Instance().enableNativeVideoAd; }
bool AHSettings::IsAdvertisementsEnabled() { return PBSettings::IsAdvertisementsEnabled(); }
bool AHSettings::IsAdsRemoved() { return SaveData::Instance && SaveData::Instance->RemoveAds; }

void AHSettings::SetBrand(Brands brand) { Instance().Brand = brand; }
void AHSettings::SetPlatform(Platforms platform) { Instance().Platform = platform; }
void AHSettings::SetLogs(bool logs) { Instance().Logs = logs; }
void AHSettings::SetTestMode(bool test) { Instance().TestMode = test; }

void AHSettings::SetMediationDataFromServer(const std::vector<BannerData>& bannerData, const std::vector<AdIdData>& adIdData) {
    AHSettings& s = Instance();
    // Cleared first, so a platform the answer leaves out ends with default banner values instead
    // of those from an earlier answer. When a platform occurs twice, the later row wins.
    s.banner_Google = BannerData();
    s.banner_Apple = BannerData();
    s.banner_Amazon = BannerData();
    for (const BannerData& row : bannerData) {
        int index = -1;
        if (row.Platform == "Google") {
            s.banner_Google = row;
            index = 0;
        } else if (row.Platform == "Apple") {
            s.banner_Apple = row;
            index = 1;
        } else if (row.Platform == "Amazon") {
            s.banner_Amazon = row;
            index = 2;
        }
        // A row for another platform still switches the timer on. With Apple running, rows of 30
        // for Google and 45 for Apple leave TimerValue at 45.
        if (index >= 0) SetAdTimer(row.AdTimer, index);
    }

    // Fresh records drop the ids of an earlier answer and give each optional a value, which the
    // dereference of target below needs.
    s.Google_IDs = AdIds();
    s.Amazon_IDs = AdIds();
    s.Apple_IDs = AdIds();
    for (const AdIdData& row : adIdData) {
        std::optional<AdIds>* target = nullptr;
        if (row.Platform == "Google") target = &s.Google_IDs;
        else if (row.Platform == "Apple") target = &s.Apple_IDs;
        else if (row.Platform == "Amazon" || row.Platform == "UDP") target = &s.Amazon_IDs;
        if (!target) continue;
        if (std::string* field = idField(**target, row.Network)) *field = row.AdKey;
    }
    SetMediationIDs();
}

void AHSettings::SetAdTimer(float timer, int platform) {
    AHSettings& s = Instance();
    s.EnableTimer = true;
    if (platform == static_cast<int>(s.Platform)) s.TimerValue = timer;
}

// Derives the keys from the three id records. Mediation keys are replaced even by an empty string,
// whereas copyIds keeps the old AdMob values when no app id came.
void AHSettings::SetMediationIDs() {
    AHSettings& s = Instance();
    s.MEDKEY_Google = s.Google_IDs ? trimmed(s.Google_IDs->ISKey) : std::string();
    s.MEDKEY_Amazon = s.Amazon_IDs ? trimmed(s.Amazon_IDs->ISKey) : std::string();
    s.MEDKEY_Apple = s.Apple_IDs ? trimmed(s.Apple_IDs->ISKey) : std::string();

    copyIds(s.Google_IDs, s.AdmobIDs_Google);
    copyIds(s.Amazon_IDs, s.AdmobIDs_Amazon);
    copyIds(s.Apple_IDs, s.AdmobIDs_Apple);

    s.GameAnalyticsIDs_Google = analyticsIds(s.Google_IDs);
    s.GameAnalyticsIDs_Amazon = analyticsIds(s.Amazon_IDs);
    s.GameAnalyticsIDs_Apple = analyticsIds(s.Apple_IDs);

    // The analytics SDK's settings: Android in slot 0, iOS in slot 1; Amazon keys are not passed on.
    s.GASettingsBasicView = true;
    // Emptied first because this method can run more than once, and a second run would otherwise
    // append two more rows.
    s.GASettingsPlatforms.clear();
    s.GASettingsPlatforms.push_back({"Android", s.GameAnalyticsIDs_Google->GameKey, s.GameAnalyticsIDs_Google->SecretKey});
    s.GASettingsPlatforms.push_back({"iOS", s.GameAnalyticsIDs_Apple->GameKey, s.GameAnalyticsIDs_Apple->SecretKey});
    s.GABuildFromPlayerSettings = true;

    SetBannerValues();
}

void AHSettings::SetBannerValues() {
    AHSettings& s = Instance();
    const BannerData* picked = nullptr;
    switch (s.Platform) {
    case Platforms::Google: picked = &s.banner_Google; break;
    case Platforms::Apple: picked = &s.banner_Apple; break;
    case Platforms::Amazon: picked = &s.banner_Amazon; break;
    case Platforms::UDP: return;
    }
    if (!picked) return;
    s.BannerSize = static_cast<BannerSizes>(picked->BannerSize);
    s.BannerPosition = picked->BannerPosition;
}

// Works on the derived keys alone, so it must run after SetMediationIDs, which would overwrite the
// override. Platforms without a row keep their key.
void AHSettings::OverrideMediationKeys(const std::vector<MediationData>& data) {
    AHSettings& s = Instance();
    for (const MediationData& row : data) {
        if (row.Platform == "Google") s.MEDKEY_Google = row.MediationKey;
        else if (row.Platform == "Amazon") s.MEDKEY_Amazon = row.MediationKey;
        else if (row.Platform == "Apple") s.MEDKEY_Apple = row.MediationKey;
    }
}

void AHSettings::SetBuildTimeParameters(std::string signature, Brands brand, Platforms platform, std::string_view buildStage) {
    AHSettings& s = Instance();
    s.UserSignature = std::move(signature);
    s.Brand = brand;
    s.Platform = platform;
    // A stage name other than these two leaves the three flags as they were.
    if (buildStage == "testing") s.Logs = s.Validation = s.TestMode = true;
    else if (buildStage == "production") s.Logs = s.Validation = s.TestMode = false;
}

bool AHSettings::ValidateSignature(std::string_view, std::string& errorMessage) const {
    if (UserSignature.empty()) {
        errorMessage = "Please provide your user signature !";
        return false;
    }
    // Both ends are inclusive: 35 and 55 characters pass, 34 and 56 do not.
    if (UserSignature.size() < 35 || UserSignature.size() > 55) {
        errorMessage = "Please provide a valid user signature !";
        return false;
    }
    return true;
}

// Looks for the lower-cased brand name inside BundleIdentifier, which has to spell it in lower
// case to match. Two brands also accept a second name. An empty identifier or a Brand outside the
// enumeration fails without setting a message.
bool AHSettings::ValidateBrand(Brands, std::string& errorMessage) const {
    if (BundleIdentifier.empty()) return false;
    std::string_view name = EnumName(Brand);
    if (name.empty()) return false; // outside the enumeration
    std::string lower(name);
    // The cast to unsigned char is needed because tolower is undefined for negative char values
    // other than EOF.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool passes = BundleIdentifier.find(lower) != std::string::npos;
    if (Brand == Brands::Amberfield) passes = passes || BundleIdentifier.find("plumwhistle") != std::string::npos;
    if (Brand == Brands::Glintmoor) passes = passes || BundleIdentifier.find("orchardlane") != std::string::npos;
    if (!passes) errorMessage = "Please choose corret Brand for this project !";
    return passes;
}

bool AHSettings::CanGetIDs() {
    std::string message;
    // Both checks run before they are combined, so error is refreshed from the brand check even
    // when the signature has the wrong length; a passing brand clears it.
    bool signatureOk = UserSignature.size() >= 35 && UserSignature.size() <= 55;
    bool brandOk = ValidateBrand(Brand, message);
    error = message;
    return signatureOk && brandOk;
}

bool AHSettings::CanSyncMediationKey() const { return !MEDKEY_Google.empty() || !MEDKEY_Amazon.empty() || !MEDKEY_Apple.empty(); }
