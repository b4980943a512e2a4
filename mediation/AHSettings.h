#pragma once
// The mediation layer's settings. Loaded once from the data asset
// "PelworthStudio/AdHarbor/AHSettings" (constructor defaults when it is missing or unreadable),
// changed in memory by the server ids; nothing here writes the asset back.
//
// The user signature is a credential and never lives in the asset: it is read the way the
// framework reads its own (PBSettings::LoadUserSignature) and never logged.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/MediationData.h"
#include "framework/core/SharedEnums.h"
#include "mediation/AdIdData.h"
#include "mediation/AdIds.h"
#include "mediation/AdMobAdUnits.h"
#include "mediation/AnalyticsSdk.h"
#include "mediation/BannerData.h"
#include "mediation/BannerSizes.h"
#include "mediation/MediationSdk.h"

class AHSettings {
public:
    class AdMobIDs {
    public:
        std::string AppID;
        AdMobAdUnits AdUnits;
        AdMobIDs() = default;
        explicit AdMobIDs(std::string appId) : AppID(std::move(appId)) {}
        template <class F> void fields(F&& f) {
            f("AppID", AppID);
            f("AdUnits", AdUnits);
        }
    };
    class GameAnalyticsIDs {
    public:
        std::string GameKey;
        std::string SecretKey;
        GameAnalyticsIDs() = default;
        GameAnalyticsIDs(std::string gameKey, std::string secretKey)
            : GameKey(std::move(gameKey)), SecretKey(std::move(secretKey)) {}
        template <class F> void fields(F&& f) {
            f("GameKey", GameKey);
            f("SecretKey", SecretKey);
        }
    };

    bool EnablePlugin = false;
    static constexpr std::string_view AHSettingsAssetName = "AHSettings";
    static constexpr std::string_view AHSettingsPath = "Resources/PelworthStudio/AdHarbor";
    static constexpr std::string_view AHSettingsAssetExtension = ".asset";
    std::string UserSignature; ///< credential; see the header note
    std::string BundleIdentifier;
    Brands Brand = Brands::Amberfield;
    Platforms Platform = Platforms::Google;
    float AdDelay = 1.0f;
    bool EnableTimer = true;
    float TimerValue = 20.0f;
    std::string MEDKEY_Google;
    std::string MEDKEY_Amazon;
    std::string MEDKEY_Apple;
    std::optional<AdMobIDs> AdmobIDs_Google = AdMobIDs();
    std::optional<AdMobIDs> AdmobIDs_Amazon = AdMobIDs();
    std::optional<AdMobIDs> AdmobIDs_Apple = AdMobIDs();
    std::optional<GameAnalyticsIDs> GameAnalyticsIDs_Google;
    std::optional<GameAnalyticsIDs> GameAnalyticsIDs_Amazon;
    std::optional<GameAnalyticsIDs> GameAnalyticsIDs_Apple;
    std::optional<AdIds> Google_IDs;
    std::optional<AdIds> Amazon_IDs;
    std::optional<AdIds> Apple_IDs;
    BannerData banner_Google;
    BannerData banner_Apple;
    BannerData banner_Amazon;
    std::string error;
    std::vector<std::string> SKAdNetworkIDs;
    BannerSizes BannerSize = BannerSizes::SMART;
    int32_t BannerPosition = 2;
    int32_t MrecBannerPosition = 4;
    bool enableIconAd = false;
    bool enableBannerAd = false;
    bool enableInterstitialAd = false;
    bool enableIntersitialVideoAd = false;
    bool enableVideoAd = true;
    bool enableNativeAd = false;
    bool enableNativeVideoAd = true;
    bool ChildDirected = false;
    bool Logs = false;
    bool Validation = false;
    bool TestMode = false;

    // Where the layer's requests go, and the fixed test values; settings, not program text.
    std::string ServerBaseURL = "http://127.0.0.1:8080/"; ///< product server, ends with "/"
    std::string EEAStatusURL = "http://127.0.0.1:8080";   ///< host of the EEA status endpoint
    std::string TestAppKey_Google;                        ///< test-mode mediation key (Google, Amazon, UDP)
    std::string TestAppKey_Apple;
    AdMobAdUnits TestAdUnits_Google; ///< published test units: MrecId (banner) and AppOpenId
    AdMobAdUnits TestAdUnits_Apple;

    // The analytics SDK's own settings, written by SetMediationIDs.
    std::vector<GAPlatformKeys> GASettingsPlatforms;
    bool GABuildFromPlayerSettings = false;
    bool GASettingsBasicView = false;

    static constexpr std::string_view AssetPath = "PelworthStudio/AdHarbor/AHSettings";

    /// The settings, loaded on first use and cached.
    static AHSettings& Instance();
    /// Drops the cached settings so the next Instance() loads the asset again (tests, tools).
    static void ResetInstance();

    static std::string GetSignature();
    static Brands GetBrand();
    static Platforms GetPlatform();
    static bool GetLogs();
    static bool GetTestMode();
    static bool GetValidation();
    static bool IsChildDirected();
    static float GetAdTimer();
    static bool IsAdTimerEnabled();
    static float GetAdDelay();
    static std::string GetMediationKey();
    static std::string GetMediationKey_Google();
    static std::string GetMediationKey_Apple();
    static std::string GetAdmobAppID();
    static std::optional<AdMobAdUnits> GetAdmobAdUnits();
    static MediationBannerSize GetBannerSize();
    static int32_t GetBannerPosition();
    static int32_t GetMRECBannerPosition();
    static bool EnableIconAd();
    static bool EnableBannerAd();
    static bool EnableInterstitialAd();
    static bool EnableIntersitialVideoAd();
    static bool EnableVideoAd();
    static bool EnableNativeAd();
    static bool EnableNativeVideoAd();
    static bool IsAdvertisementsEnabled();
    /// The save record's RemoveAds flag (false before the record exists).
    static bool IsAdsRemoved();

    static void SetBrand(Brands brand);
    static void SetPlatform(Platforms platform);
    static void SetLogs(bool logs);
    static void SetTestMode(bool test);

    /// Applies the server's banner and id rows (see the steps below).
    static void SetMediationDataFromServer(const std::vector<BannerData>& bannerData, const std::vector<AdIdData>& adIdData);
    /// Switches the timer on; takes `timer` only for the running platform (index 0 Google, 1 Apple, 2 Amazon).
    static void SetAdTimer(float timer, int platform);
    static void SetMediationIDs();
    static void SetBannerValues();
    static void OverrideMediationKeys(const std::vector<MediationData>& data);

    // Build-time and editor operations.
    static void SetBuildTimeParameters(std::string signature, Brands brand, Platforms platform, std::string_view buildStage);
    bool ValidateSignature(std::string_view signature, std::string& errorMessage) const;
    bool ValidateBrand(Brands brand, std::string& errorMessage) const;
    bool CanGetIDs();
    bool CanSyncMediationKey() const;
    void DisablePlugin() { EnablePlugin = false; }
    static void TogglePluginState() {}
    static void FetchMediationDataFromServer(bool) {}

    /// Visits the fields the asset stores (not the signature).
    template <class F> void fields(F&& f) {
        f("EnablePlugin", EnablePlugin);
        f("BundleIdentifier", BundleIdentifier);
        f("Brand", Brand);
        f("Platform", Platform);
        f("AdDelay", AdDelay);
        f("EnableTimer", EnableTimer);
        f("TimerValue", TimerValue);
        f("MEDKEY_Google", MEDKEY_Google);
        f("MEDKEY_Amazon", MEDKEY_Amazon);
        f("MEDKEY_Apple", MEDKEY_Apple);
        f("AdmobIDs_Google", AdmobIDs_Google);
        f("AdmobIDs_Amazon", AdmobIDs_Amazon);
        f("AdmobIDs_Apple", AdmobIDs_Apple);
        f("GameAnalyticsIDs_Google", GameAnalyticsIDs_Google);
        f("GameAnalyticsIDs_Amazon", GameAnalyticsIDs_Amazon);
        f("GameAnalyticsIDs_Apple", GameAnalyticsIDs_Apple);
        f("SKAdNetworkIDs", SKAdNetworkIDs);
        f("BannerSize", BannerSize);
        f("BannerPosition", BannerPosition);
        f("MrecBannerPosition", MrecBannerPosition);
        f("enableIconAd", enableIconAd);
        f("enableBannerAd", enableBannerAd);
        f("enableInterstitialAd", enableInterstitialAd);
        f("enableIntersitialVideoAd", enableIntersitialVideoAd);
        f("enableVideoAd", enableVideoAd);
        f("enableNativeAd", enableNativeAd);
        f("enableNativeVideoAd", enableNativeVideoAd);
        f("ChildDirected", ChildDirected);
        f("Logs", Logs);
        f("Validation", Validation);
        f("TestMode", TestMode);
        f("ServerBaseURL", ServerBaseURL);
        f("EEAStatusURL", EEAStatusURL);
        f("TestAppKey_Google", TestAppKey_Google);
        f("TestAppKey_Apple", TestAppKey_Apple);
        f("TestAdUnits_Google", TestAdUnits_Google);
        f("TestAdUnits_Apple", TestAdUnits_Apple);
    }

private:
    static std::unique_ptr<AHSettings> load();
};
