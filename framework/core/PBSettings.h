#pragma once
// The framework's project settings. Loaded once from the data asset
// "PelworthStudio/Playbase/PBSettings" (defaults when it is missing or unreadable) and changed in
// memory only by the project sync; nothing here writes the asset back.
//
// The user signature is a credential: it never lives in the asset. It is read from the
// environment variable HASHROOM_USER_SIGNATURE, else from the file
// $XDG_CONFIG_HOME/hashroom/user-signature (default ~/.config/hashroom/user-signature), and is
// never logged.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Texture.h"
#include "framework/core/AdPlacements.h"
#include "framework/core/ProjectInfo.h"
#include "framework/core/SharedEnums.h"
#include "framework/core/SocialMediaLinks.h"

class PBSettings {
public:
    std::string UserSignature; ///< credential; see the header note
    int32_t ProjectID = 0;     ///< -1: the project was never created on the product server
    Platforms Platform = Platforms::Google;
    Orientation ProjectOrientation = Orientation::Landscape;
    ProjectInfo ProjectData_Google;
    ProjectInfo ProjectData_Apple;
    ProjectInfo ProjectData_Amazon;
    ProjectInfo ProjectData_UDP;
    std::string AppleID;
    std::shared_ptr<engine::Texture> Icon; ///< asset key "Icon": a texture resource path
    bool EnableAdvertisements = false;
    bool EnableTestAds = false;
    bool EnableCrossPromo = false;
    ::CampaignType CampaignType = ::CampaignType::LocalCampaign;
    ::CampaignType ReceiveUniversalAds = ::CampaignType::UniversalCampaign;
    bool EnableLogs = false;
    std::string RateUs_Google = "Not Fetched";
    std::string RateUs_Amazon = "Not Fetched";
    std::string RateUs_Apple = "Not Fetched";
    std::string MoreGames_Google = "Not Fetched";
    std::string MoreGames_Amazon = "Not Fetched";
    std::string MoreGames_Apple = "Not Fetched";
    SocialMediaLinks SocialMedia_Google;
    SocialMediaLinks SocialMedia_Apple;
    SocialMediaLinks SocialMedia_Amazon;
    std::string PromoText_1;
    std::string PromoText_2;
    std::string PromoText_3;
    std::vector<std::shared_ptr<engine::Texture>> InterstitialAds; ///< asset key: texture resource paths
    std::vector<std::string> InterstitialVideoAds;                 ///< local video clip files
    std::vector<std::string> VideoAds;                             ///< local video clip files
    bool FadeTransition = true;
    float FadeSpeed = 1.5f;
    float DefaultTimeScale = 1.0f;
    float PauseTimeScale = 0.01f;
    bool LockLevels = true;
    int32_t PlayableLevels = 10;
    bool LockPlayers = true;
    int32_t TotalPlayers = 3;
    std::vector<AdPlacements> AdPlacement;
    std::string ProjectName;
    std::string GitURL;
    std::string BuildPath;
    Stage ProjectStage = Stage::TESTING;
    BuildLocations BuildLocation = BuildLocations::REMOTE;
    BuildTypes BuildType = BuildTypes::AppBundle;
    std::string ServerBaseURL = "http://127.0.0.1:8080/";          ///< product server; the paths are appended to it
    std::string ConnectivityProbeURL = "https://www.example.com/"; ///< site the connectivity probe asks

    /// Resource path of the settings asset.
    static constexpr std::string_view AssetPath = "PelworthStudio/Playbase/PBSettings";

    /// The settings, loaded on first use and cached.
    static PBSettings& Instance();
    /// Drops the cached settings so the next Instance() loads the asset again (tests, tools).
    static void ResetInstance();
    /// The user signature from the environment or the user's config file; empty when neither has one.
    static std::string LoadUserSignature();

    static int32_t GetProjectID();
    static std::string GetSignature();
    static Platforms GetPlatform();
    static Stage GetProjectStage();
    static bool IsAdvertisementsEnabled();
    static bool IsCrossPromoEnabled();
    static bool GetLockLevels();
    static int32_t GetPlayableLevels();
    static bool GetLockPlayers();
    static int32_t GetTotalPlayers();
    static float GetDefaultTimeScale();
    static float GetPauseTimeScale();
    /// FadeTransition.
    static bool EnableFadeTransition();
    static float GetFadeSpeed();
    static void SetTotalPlayers(int32_t count);
    /// ServerBaseURL, always ending in "/".
    static std::string GetServerBaseURL();
    /// Points the game at another product server (the --server option); in memory only.
    static void SetServerBaseURL(std::string url);

    /// Identity of the current Platform; an empty one for a value outside the four platforms.
    static ProjectInfo GetProjectInfo();
    /// Identity of `platform`; an empty one for a value outside the four platforms.
    static ProjectInfo GetProjectInfoExplicit(Platforms platform);
    /// Brand of the current platform's identity; Dunmarsh outside the four platforms.
    static Brands GetBrand();
    /// Brand of `platform`'s identity; Dunmarsh outside the four platforms.
    static Brands GetBrandExplicit(Platforms platform);
    /// "<Version>_<BuildCode>" of `platform`.
    static std::string GetProjectVersionAndBundle(Platforms platform);

    /// Rate-us link of the current platform; "UPD RateUs" on UDP.
    static std::optional<std::string> GetRateUsURL();
    /// More-games link of the current platform; none on UDP.
    static std::optional<std::string> GetMoreGamesURL();
    /// Social links of the current platform; none on UDP.
    static std::optional<std::string> GetFacebookURL();
    static std::optional<std::string> GetInstagramURL();
    static std::optional<std::string> GetYoutubeURL();

    /// Texture "PelworthStudio/BrandLogo/<brand name>"; nullptr when missing.
    static std::shared_ptr<engine::Texture> GetBrandLogo();
    /// First placement with that name, or none.
    static std::optional<AdPlacements> GetPlacementByName(PlacementNames placementName);

    /// Receiver of the values OverrideSharedData hands to the mediation settings. The mediation
    /// library installs it when it starts; until then those values go nowhere.
    struct MediationSettingsHook {
        std::function<void(Platforms)> SetPlatform;
        std::function<void(bool)> SetLogs;
        std::function<void(Brands)> SetBrand;
    };
    /// Installs (or, with an empty hook, removes) the mediation receiver.
    static void SetMediationSettingsHook(MediationSettingsHook hook);

    /// Copies the settings into SharedUtils (UDP builds share Google's platform there) and passes
    /// the unmapped platform, the log switch and the brand to the mediation settings.
    static void OverrideSharedData();
    /// Run-time switches from the project sync; in memory only.
    static void OverrideProjectSettings(bool enableTestAds, bool enableAdvertismenets, bool enableCrosspromo, bool enableLogs,
                                        ::CampaignType campaignType, ::CampaignType campaignOverride);
    /// Replaces the placement list; in memory only.
    static void OverridePlacements(std::vector<AdPlacements> placements);

    // Build-tool maintenance, not used by the running game.
    /// Every platform identity becomes empty (Amberfield, Action); AppleID cleared.
    static void ResetAllSettings();
    /// Clears the icon and the local creatives.
    static void ResetAdvertisementsData();
    /// The current non-Google platform takes Google's name, brand, category and bundle id.
    static void CopyGoogleSettingstoOthers();
    /// True for 35 to 55 characters; otherwise false with the reason in `errorMessage`.
    static bool ValidateSignature(std::string_view signature, std::string& errorMessage);
    /// Release checks of the current platform's identity: (passed, message).
    static std::pair<bool, std::string> BuildPrechecks();

    /// Visits the fields the asset stores as plain JSON (not the signature, textures).
    template <class F> void fields(F&& f) {
        f("ProjectID", ProjectID);
        f("Platform", Platform);
        f("ProjectOrientation", ProjectOrientation);
        f("ProjectData_Google", ProjectData_Google);
        f("ProjectData_Apple", ProjectData_Apple);
        f("ProjectData_Amazon", ProjectData_Amazon);
        f("ProjectData_UDP", ProjectData_UDP);
        f("AppleID", AppleID);
        f("EnableAdvertisements", EnableAdvertisements);
        f("EnableTestAds", EnableTestAds);
        f("EnableCrossPromo", EnableCrossPromo);
        f("CampaignType", CampaignType);
        f("ReceiveUniversalAds", ReceiveUniversalAds);
        f("EnableLogs", EnableLogs);
        f("RateUs_Google", RateUs_Google);
        f("RateUs_Amazon", RateUs_Amazon);
        f("RateUs_Apple", RateUs_Apple);
        f("MoreGames_Google", MoreGames_Google);
        f("MoreGames_Amazon", MoreGames_Amazon);
        f("MoreGames_Apple", MoreGames_Apple);
        f("SocialMedia_Google", SocialMedia_Google);
        f("SocialMedia_Apple", SocialMedia_Apple);
        f("SocialMedia_Amazon", SocialMedia_Amazon);
        f("PromoText_1", PromoText_1);
        f("PromoText_2", PromoText_2);
        f("PromoText_3", PromoText_3);
        f("InterstitialVideoAds", InterstitialVideoAds);
        f("VideoAds", VideoAds);
        f("FadeTransition", FadeTransition);
        f("FadeSpeed", FadeSpeed);
        f("DefaultTimeScale", DefaultTimeScale);
        f("PauseTimeScale", PauseTimeScale);
        f("LockLevels", LockLevels);
        f("PlayableLevels", PlayableLevels);
        f("LockPlayers", LockPlayers);
        f("TotalPlayers", TotalPlayers);
        f("AdPlacement", AdPlacement);
        f("ProjectName", ProjectName);
        f("GitURL", GitURL);
        f("BuildPath", BuildPath);
        f("ProjectStage", ProjectStage);
        f("BuildLocation", BuildLocation);
        f("BuildType", BuildType);
        f("ServerBaseURL", ServerBaseURL);
        f("ConnectivityProbeURL", ConnectivityProbeURL);
    }

private:
    const ProjectInfo* projectInfoOf(Platforms platform) const;
    ProjectInfo* projectInfoOf(Platforms platform);
    /// The current platform's `link`; none on UDP.
    static std::optional<std::string> socialLink(std::string SocialMediaLinks::*link);
    static std::unique_ptr<PBSettings> load();
};
