#pragma once
// The cross-promotion component on the mediation controller's object. Start-up asks the product
// server for the creative store's base address, the titles to promote with their promo lines and
// the creatives of each title; then every enabled kind prepares its first ad. Preparing a kind
// means having every file of its current title in the title's cache folder under the data folder
// (fresh for 168 hours); downloads are size-capped, time-limited and written whole or not at all.
// The show operations fill the seven views; each show prepares the kind's next ad.

#include "crosspromo/AdData.h"
#include "crosspromo/CrossPromoURL.h"
#include "crosspromo/PelworthAdsHost.h"
#include "crosspromo/PromoText.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/core/Texture.h"
#include "framework/core/SharedEnums.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Scene;
} // namespace engine
class PelworthAdsIcon;
class PelworthAdsBanner;
class PelworthAdsInterstitial;
class PelworthAdsInterstitialVideo;
class PelworthAdsNative;
class PelworthAdsNativeVideo;
class PelworthAdsVideo;

class PelworthAds : public engine::Component {
public:
    inline static engine::Event<> OnAdsInitialized;
    inline static engine::Event<> OnAdRequestInitCompleted;
    inline static engine::Event<> OnVideoAdReady;
    inline static engine::Event<> OnNativeIconLoaded;
    inline static engine::Event<> OnAdsInitializeFailed;
    inline static engine::Event<AdTypes> OnAdDisplayed;

    /// Resource folder of the view templates; the orientation's name and the kind follow.
    static constexpr const char* kTemplateRoot = "PelworthStudio/AdHarbor/PelworthAds/Prefabs/";
    /// Limits of one creative download.
    inline static std::size_t DownloadMaxBytes = std::size_t{8} << 20;
    inline static double DownloadDeadlineSeconds = 60;
    inline static double DownloadStallSeconds = 15;
    /// Limits of the server's answers.
    inline static std::size_t AnswerMaxBytes = std::size_t{1} << 20;
    /// Largest picture a creative may decode to, and largest image file read.
    static constexpr int kMaxImageSide = 4096;
    static constexpr std::size_t kMaxImageBytes = std::size_t{16} << 20;

    int32_t currentIcon = 0, currentBanner = 0, currentInterstitial = 0, currentInterstitialVideo = 0, currentVideo = 0,
            currentNative = 0, currentNativeVideo = 0;
    int32_t seedValue = -1;
    bool isIconAdReady = false, isBannerAdReady = false, isInterstitialAdReady = false, isInterstitialVideoAdReady = false,
         isVideoAdReady = false, isNativeAdReady = false, isNativeVideoAdReady = false;
    std::vector<int32_t> IconAds, BannerAds, InterstitialAds, InterstitialVideoAds, VideoAds, NativeAds, NativeVideoAds;
    std::vector<int32_t> projects;
    std::vector<AdData> adData;
    std::shared_ptr<engine::Texture> icon, bannerIcon, interstitialIcon, interstitialAdImage, nativeIcon, nativeAdImage;
    engine::Handle<PelworthAdsIcon> iconView;
    engine::Handle<PelworthAdsBanner> bannerView;
    engine::Handle<PelworthAdsInterstitial> interstitialView;
    engine::Handle<PelworthAdsInterstitialVideo> interstitialVideoView;
    engine::Handle<PelworthAdsNative> nativeView;
    engine::Handle<PelworthAdsNativeVideo> nativeVideoView;
    engine::Handle<PelworthAdsVideo> videoView;
    bool startInitialized = false;
    bool isInitialized = false;
    std::vector<std::function<void()>> RequestQueues;
    int32_t requestIndex = -1;
    bool InitRequest = false;
    int32_t iconFilesCounter = 0, bannerFilesCounter = 0, interstitialFilesCounter = 0, interstitialVideoFilesCounter = 0,
            videoFilesCounter = 0, nativeFilesCounter = 0, nativeVideoFilesCounter = 0;

    /// Who gates interstitials and hears displays and clicks (the mediation controller).
    void SetHost(std::shared_ptr<PelworthAdsHost> host) { host_ = std::move(host); }
    PelworthAdsHost& Host();

    /// Starts the system once.
    void Initialize();
    void RequestAdsInit();
    static std::vector<std::string> GetLinks(int32_t project, int32_t adType, const std::vector<CrossPromoURL>& url);
    static std::optional<std::vector<std::string>> GetPromoMessages(int32_t project, const std::vector<PromoText>& promoText);
    /// The project list and the promo lines of a project answer; none when it holds no two lines.
    struct ProjectAnswer {
        std::vector<int32_t> projects;
        std::vector<PromoText> promoTexts;
    };
    static std::optional<ProjectAnswer> ParseProjectAnswer(std::string_view answer);
    /// The creative rows of a creative answer, at most kMaxRows; none when it is no such list.
    static std::optional<std::vector<CrossPromoURL>> ParseCreativeAnswer(std::string_view answer);
    /// The creative store's base address from a base-address answer ("http(s)://…/"); none, with
    /// the reason in `why`, for anything else.
    static std::optional<std::string> ParseBaseAnswer(std::string_view answer, std::string* why = nullptr);
    /// Most titles and creative rows taken from one answer.
    static constexpr std::size_t kMaxProjects = 64;
    static constexpr std::size_t kMaxRows = 4096;
    /// Builds adData and the kind lists from the projects and the creative rows.
    void ConfigureAdData(const std::vector<int32_t>& projectIds, const std::vector<PromoText>& promoTxt,
                         const std::vector<CrossPromoURL>& rows);

    void RequestIconAd();
    void RequestBanneAd();
    void RequestInterstitialAd();
    void RequestInterstitialVideoAd();
    void RequestVideoAd();
    void RequestNativeAd();
    void RequestNativeVideoAd();
    void AdRequestHandler(AdTypes adType);
    engine::Routine AdDownloadHandler(std::string downloadURL, std::filesystem::path saveURL, AdTypes adType, int32_t totalFiles,
                                      bool subscribe);
    void AdRequestCompleted(AdTypes adType, int32_t TotalFiles);
    static bool IsFileFresh(double hours);
    static bool FileExists(const std::filesystem::path& path);
    void SetNextAdCounter(AdTypes adType);
    void ShuffleAdCounters();
    std::string GetPromoText(int32_t adIndex);
    void CleanExtraAds();

    void ShowIconAd();
    void ShowBannerAd();
    bool ShowInterstitialAd();
    bool ShowInterstitialVideoAd();
    void ShowVideoAd();
    void ShowVideoWithPosition(float PosX, float PosY);
    bool ShowNativeAd();
    bool ShowNativeAdWithPosition(float PosX, float PosY);
    bool ShowNativeVideoAd();
    void DestroyAd(AdTypes adType);
    void OnNativeIconDownloaded();
    void OnSceneChanged(const engine::Scene& current, const engine::Scene& next);

    /// The cache file of `link` for the title at adData index `adIndex` (none when refused).
    std::optional<std::filesystem::path> CachePath(int32_t adIndex, const std::string& link, std::string* why = nullptr) const;
    /// Decodes a cached image, refusing one beyond kMaxImageSide; nullptr when unreadable.
    static std::shared_ptr<engine::Texture> DecodeImage(const std::filesystem::path& path, int width, int height);
    /// adData index of the kind's current title; none when the kind has none.
    std::optional<int32_t> CurrentTitle(AdTypes adType) const;

protected:
    void onDestroy() override;

private:
    engine::Routine FetchBaseURLS();
    engine::Routine FetchProjectsMeta();
    engine::Routine ConfigureBaseAds(std::vector<int32_t> projectIds, std::vector<PromoText> promoTxt);

    void FinishConfiguration(const std::vector<int32_t>& projectIds, const std::vector<PromoText>& promoTxt,
                             const std::vector<CrossPromoURL>& rows);
    const std::vector<int32_t>* KindList(AdTypes adType) const;
    void RequestKind(AdTypes adType);
    void ShowVideo(bool positioned, float PosX, float PosY);
    bool ShowNative(bool positioned, float PosX, float PosY);
    // The kept view, or a new one from the kind's template; nullptr when the template is missing.
    template <class V> V* KeptOrNew(engine::Handle<V>& kept, const char* kind);
    bool* ReadyFlag(AdTypes adType);
    int32_t* FilesCounter(AdTypes adType);
    std::string TemplatePath(const char* kind) const;
    void StopVideoDeferral();
    void StopNativeIconDeferral();
    // Loads the cached image `link` of title `adIndex`; nullptr when missing or refused.
    std::shared_ptr<engine::Texture> LoadImage(int32_t adIndex, const std::string& link, int width, int height);
    std::optional<std::filesystem::path> ExistingFile(int32_t adIndex, const std::string& link) const;

    std::shared_ptr<PelworthAdsHost> host_;
    uint64_t sceneSubscription_ = 0;
    uint64_t initSubscription_ = 0;
    uint64_t videoReadySubscription_ = 0;
    uint64_t nativeIconSubscription_ = 0;
};
