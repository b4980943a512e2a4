/*
 * Fetches promoted titles from a server, keeps their creatives in a disk cache and shows them as
 * ad views. Start-up is a chain of coroutines: base address, project list, creative rows, then
 * FinishConfiguration, which fills adData and the per-kind lists and starts the first requests. A
 * request picks the current title and, for its files, counts a fresh cached one at once or
 * downloads it; when the count reaches the total, the kind is ready. Show methods need that flag,
 * build a view from the cached files and then request again.
 */
#include "crosspromo/PelworthAds.h"

#include "crosspromo/CrossPromoId.h"
#include "crosspromo/PelworthAdsBanner.h"
#include "crosspromo/PelworthAdsIcon.h"
#include "crosspromo/PelworthAdsInterstitial.h"
#include "crosspromo/PelworthAdsInterstitialVideo.h"
#include "crosspromo/PelworthAdsNative.h"
#include "crosspromo/PelworthAdsNativeVideo.h"
#include "crosspromo/PelworthAdsTemplates.h"
#include "crosspromo/PelworthAdsVideo.h"
#include "crosspromo/PelworthCache.h"
#include "crosspromo/PelworthImage.h"
#include "crosspromo/PelworthURLs.h"
#include "crosspromo/PelworthUtils.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/http/HttpRequest.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Files.h"
#include "framework/core/JsonHelper.h"
#include "framework/core/PBSettings.h"
#include "framework/core/SharedUtils.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr double kConnectSeconds = 10;
constexpr std::size_t kMaxBaseLength = 2048;

// Keeps the per-kind lists free of duplicates: a title with three interstitial rows is still
// listed once, so it gets one turn per round and not three.
void addOnce(std::vector<int32_t>& list, int32_t i) {
    if (std::find(list.begin(), list.end(), i) == list.end()) list.push_back(i);
}

// One step of a file counter: on to the next file, back to the first after the last.
void advance(int32_t& counter, std::size_t count) {
    // Counters start at -1, so the first step lands on file 0. With three files the values run -1,
    // 0, 1, 2, 0; with no files the counter settles at 0, which linkAt then answers with an empty
    // link.
    ++counter;
    if (counter < 0 || static_cast<std::size_t>(counter) >= count) counter = 0;
}

// The link at `counter`; empty when there is none (a title without files of that sort).
std::string linkAt(const std::vector<std::string>& links, int32_t counter) {
    if (counter < 0 || static_cast<std::size_t>(counter) >= links.size()) return {};
    return links[static_cast<std::size_t>(counter)];
}

// Gives an empty list once the engine is gone, so destroyAll and DestroyAd can run late in
// shutdown without touching the scene manager.
template <class V> std::vector<V*> liveViews() {
    if (!engine::Engine::exists()) return {};
    return engine::SceneManager::get().findObjectsOfType<V>(true);
}

// Every live view of the kind, also those the component no longer holds.
template <class V> void destroyAll() {
    for (V* v : liveViews<V>()) engine::GameObject::destroy(v->gameObject().handle());
}

// The player stops before its pixels are dropped. clear() alone would keep the buffer's capacity,
// so shrink_to_fit() follows to ask for the memory back.
void releaseTarget(engine::VideoPlayer* p) {
    if (!p) return;
    p->stop();
    if (auto target = p->targetTexture()) {
        target->rgba.clear();
        target->rgba.shrink_to_fit();
    }
}

} // namespace

// Callers need no null check: without a host they get one default-built PelworthAdsHost, created
// on first use and shared by all PelworthAds objects.
PelworthAdsHost& PelworthAds::Host() {
    static PelworthAdsHost fallback;
    return host_ ? *host_ : fallback;
}

// ---- start-up ----

void PelworthAds::Initialize() {
    // startInitialized is set before any work, so a second call, for example from RequestKind
    // while the answers are still on their way, does not start a second chain of fetches.
    if (startInitialized) return;
    startInitialized = true;
    if (isInitialized) return;
    PelworthAdsTemplates::RegisterIfMissing();
    // Only a provisional address: FetchBaseURLS overwrites AD_BASE when the server names another
    // base. A value set beforehand is kept until then.
    if (PelworthURLs::AD_BASE.empty()) PelworthURLs::AD_BASE = Host().ServerBaseURL() + "pelworthads/ads/";
    startRoutine(FetchBaseURLS());
    sceneSubscription_ = engine::SceneManager::get().activeSceneChanged.subscribe(
        [this](const engine::Scene& current, const engine::Scene& next) { OnSceneChanged(current, next); }, this);
}

// Joins template root, orientation name and kind. The orientation is read at the call, so a view
// made after a change of orientation comes from the other template, while a kept view stays as it
// was built.
std::string PelworthAds::TemplatePath(const char* kind) const {
    return std::string(kTemplateRoot) + std::string(EnumName(SharedUtils::GameOrientation)) + kind;
}

// Turns the server's plain-text answer into a base address that ends in "/", or returns none and
// puts the reason into why, which may be null. The checks run from cheap to detailed, and the
// first that fails decides the message.
std::optional<std::string> PelworthAds::ParseBaseAnswer(std::string_view answer, std::string* why) {
    auto refuse = [&](std::string reason) -> std::optional<std::string> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r' || answer.back() == ' ')) answer.remove_suffix(1);
    while (!answer.empty() && answer.front() == ' ') answer.remove_prefix(1);
    if (answer.empty()) return refuse("empty answer");
    if (answer.size() > kMaxBaseLength) return refuse("answer longer than " + std::to_string(kMaxBaseLength) + " characters");
    if (SharedUtils::HasError_AH(answer)) return refuse("server refused: " + std::string(answer.substr(0, 200)));
    if (!answer.starts_with("http://") && !answer.starts_with("https://")) return refuse("answer is no http(s) address");
    // Goes byte by byte as unsigned char, so bytes from 0x80 up are refused instead of turning
    // negative and slipping under the comparison. Refusing '?' and '#' matters because a path is
    // appended: after either of them it would no longer be part of the path.
    for (unsigned char c : answer)
        if (c <= 0x20 || c >= 0x7f || c == '"' || c == '\\' || c == '<' || c == '>' || c == '?' || c == '#')
            return refuse("answer holds characters no base address has");
    std::string base(answer);
    // Callers append relative paths directly, so the slash must be there exactly where the base
    // ends; an answer that already has one is left alone.
    if (base.back() != '/') base += '/';
    return base;
}

// First link of the start-up chain. The projects are requested only after a usable base has
// arrived; on any failure the error is reported and the chain ends here, with isInitialized still
// false.
engine::Routine PelworthAds::FetchBaseURLS() {
    engine::HttpRequest request = engine::HttpRequest::post(Host().ServerBaseURL() + "utilities/fetchBaseURLs.php",
                                                            {{"Signature", SharedUtils::Signature}, {"UrlType", "PelworthAds"}});
    request.setMaxBytes(AnswerMaxBytes).setTimeouts(kConnectSeconds, DownloadStallSeconds).setDeadline(DownloadDeadlineSeconds);
    co_await engine::waitFor(request);
    if (request.result() == engine::HttpResult::ConnectionError) {
        SharedUtils::ShowError_AH("Failed to fetch URL: " + request.error());
        co_return;
    }
    // An error page or a refusal would otherwise become the address of every creative.
    std::string why;
    // ParseBaseAnswer sees the text only if the request succeeded. Otherwise base stays empty and
    // the next line takes the reason from the request, so both kinds of failure leave through the
    // same branch.
    std::optional<std::string> base = request.succeeded() ? ParseBaseAnswer(request.text(), &why) : std::optional<std::string>();
    if (!request.succeeded()) why = request.error();
    if (!base) {
        SharedUtils::ShowError_AH("Failed to fetch URL: " + why);
        co_return;
    }
    PelworthURLs::AD_BASE = *base + "pelworthads/ads/";
    startRoutine(FetchProjectsMeta());
}

// Expects two lines: a JSON list of titles and a JSON list of promo texts. Without a newline there
// is no second line and the result is none; anything after a second newline is ignored.
std::optional<PelworthAds::ProjectAnswer> PelworthAds::ParseProjectAnswer(std::string_view answer) {
    const std::size_t newline = answer.find('\n');
    if (newline == std::string_view::npos) return std::nullopt;
    std::string first(answer.substr(0, newline));
    std::string_view rest = answer.substr(newline + 1);
    std::string_view second = rest.substr(0, rest.find('\n'));
    // CrossPromoId reads the key "Project", so the key is renamed in the text before parsing:
    // {"Id":5} becomes {"Project":5}. The search resumes at + 7, the length of "Project", just
    // behind the inserted word. Every "Id" in the first line is replaced, not only keys.
    for (std::size_t at = first.find("Id"); at != std::string::npos; at = first.find("Id", at + 7))
        first.replace(at, 2, "Project");
    ProjectAnswer out;
    std::vector<CrossPromoId> ids = JsonHelper::FromJson<CrossPromoId>(first);
    // Both lists are cut to a fixed maximum, so an oversized answer cannot make the form in
    // ConfigureBaseAds or the row loops grow without limit. Entries past the limit are dropped
    // silently.
    if (ids.size() > kMaxProjects) ids.resize(kMaxProjects);
    for (const CrossPromoId& id : ids) out.projects.push_back(id.Project);
    out.promoTexts = JsonHelper::FromJson<PromoText>(second);
    if (out.promoTexts.size() > kMaxRows) out.promoTexts.resize(kMaxRows);
    return out;
}

engine::Routine PelworthAds::FetchProjectsMeta() {
    // -1 marks a project without an id. The server needs the id to choose titles, so the chain
    // stops before anything is sent.
    if (SharedUtils::ProjectID == -1) {
        SharedUtils::ShowError_AH("Project Id Not Created. Sync Project First");
        co_return;
    }
    engine::HttpRequest request = engine::HttpRequest::post(Host().ServerBaseURL() + "pelworthads/scripts/fetchcpproject.php",
                                                            {{"ProjectId", std::to_string(SharedUtils::ProjectID)},
                                                             {"Signature", SharedUtils::Signature},
                                                             {"Platform", std::string(EnumName(SharedUtils::Platform))},
                                                             {"Brand", std::string(EnumName(SharedUtils::Brand))},
                                                             {"Category", std::string(EnumName(SharedUtils::Category))}});
    request.setMaxBytes(AnswerMaxBytes).setTimeouts(kConnectSeconds, DownloadStallSeconds).setDeadline(DownloadDeadlineSeconds);
    co_await engine::waitFor(request);
    if (!request.succeeded()) {
        SharedUtils::ShowError_AH(request.error());
        co_return;
    }
    // A reference into the request, which lives in the coroutine frame; it stays valid until this
    // routine ends.
    const std::string& text = request.text();
    if (SharedUtils::HasError_AH(text)) co_return;
    if (text.find("No Promo Message Synced") != std::string::npos) co_return;
    std::optional<ProjectAnswer> answer = ParseProjectAnswer(text);
    if (!answer) {
        SharedUtils::ShowError_AH("Cross-promotion project answer has no promo line: " + text.substr(0, 200));
        co_return;
    }
    // The member copy is what CleanExtraAds later compares the cache folders with, so it must be
    // set before the configuration finishes. The promo texts are needed only by the next routine
    // and are moved.
    projects = answer->projects;
    startRoutine(ConfigureBaseAds(answer->projects, std::move(answer->promoTexts)));
}

std::optional<std::vector<CrossPromoURL>> PelworthAds::ParseCreativeAnswer(std::string_view answer) {
    std::vector<CrossPromoURL> rows = JsonHelper::FromJson<CrossPromoURL>(answer);
    if (rows.size() > kMaxRows) rows.resize(kMaxRows);
    return rows;
}

// Both lists are taken by value because the routine suspends while it waits for the server, and
// its caller has ended by then. References would dangle after the first wait.
engine::Routine PelworthAds::ConfigureBaseAds(std::vector<int32_t> projectIds, std::vector<PromoText> promoTxt) {
    if (projectIds.empty()) {
        // Nothing to ask the server for (it refuses a count of 0), but the stale folders must go.
        FinishConfiguration(projectIds, promoTxt, {});
        co_return;
    }
    engine::HttpRequest::Form form;
    // The fields are numbered from 1 and Count tells how many there are: for titles 12 and 30 the
    // form holds ProjectId1=12, ProjectId2=30 and Count=2.
    for (std::size_t i = 0; i < projectIds.size(); ++i)
        form.emplace_back("ProjectId" + std::to_string(i + 1), std::to_string(projectIds[i]));
    form.emplace_back("Signature", SharedUtils::Signature);
    form.emplace_back("Platform", std::string(EnumName(SharedUtils::Platform)));
    form.emplace_back("Count", std::to_string(projectIds.size()));
    engine::HttpRequest request = engine::HttpRequest::post(Host().ServerBaseURL() + "pelworthads/scripts/fetchcpadurl.php",
                                                            form);
    request.setMaxBytes(AnswerMaxBytes).setTimeouts(kConnectSeconds, DownloadStallSeconds).setDeadline(DownloadDeadlineSeconds);
    co_await engine::waitFor(request);
    if (!request.succeeded()) {
        SharedUtils::ShowError_AH(request.error());
        co_return;
    }
    const std::string& text = request.text();
    if (SharedUtils::HasError_AH(text)) {
        SharedUtils::ShowError_AH(text);
        co_return;
    }
    FinishConfiguration(projectIds, promoTxt, ParseCreativeAnswer(text).value_or(std::vector<CrossPromoURL>{}));
}

// The order matters. The lists must be filled before they are shuffled, and isInitialized must be
// true before the first request, because RequestKind otherwise goes back to Initialize and
// requests nothing. The clean-up comes before the empty check so that it also runs when the server
// names no title.
void PelworthAds::FinishConfiguration(const std::vector<int32_t>& projectIds, const std::vector<PromoText>& promoTxt,
                                      const std::vector<CrossPromoURL>& rows) {
    ConfigureAdData(projectIds, promoTxt, rows);

    isInitialized = true;
    ShuffleAdCounters();
    CleanExtraAds();
    if (adData.empty()) {
        SharedUtils::ShowWarning_AH("No Ids Fetched. Please check the server");
        return;
    }
    // Raised before the first ad requests go out, so listeners hear that the titles are known, not
    // that an ad is ready to show.
    OnAdsInitialized.raise();

    PelworthAdsHost& host = Host();
    RequestQueues.clear();
    // The queued steps hold a handle instead of this, so a step that runs after the component is
    // gone finds null and does nothing.
    engine::Handle<PelworthAds> self = handleAs<PelworthAds>();
    // Disabled kinds are left out of the queue altogether. The calls below therefore fix the order
    // of the start-up requests, not their number.
    auto queue = [&](AdTypes kind, void (PelworthAds::*request)()) {
        if (host.IsAdEnabled(kind))
            RequestQueues.emplace_back([self, request] {
                if (PelworthAds* a = self.get()) (a->*request)();
            });
    };
    queue(AdTypes::ICON, &PelworthAds::RequestIconAd);
    queue(AdTypes::BANNER, &PelworthAds::RequestBanneAd);
    queue(AdTypes::INTERSTITIAL, &PelworthAds::RequestInterstitialAd);
    queue(AdTypes::INTERSTITIALVIDEO, &PelworthAds::RequestInterstitialVideoAd);
    queue(AdTypes::VIDEO, &PelworthAds::RequestVideoAd);
    queue(AdTypes::NATIVE, &PelworthAds::RequestNativeAd);
    queue(AdTypes::NATIVEVIDEO, &PelworthAds::RequestNativeVideoAd);
    RequestAdsInit();
}

// Builds one AdData per project id, also for a title without rows, so that the position in
// projectIds and the index in adData agree. The per-kind lists store that index and not the
// project id; this holds as long as adData is empty on entry.
void PelworthAds::ConfigureAdData(const std::vector<int32_t>& projectIds, const std::vector<PromoText>& promoTxt,
                                  const std::vector<CrossPromoURL>& rows) {
    for (std::size_t pos = 0; pos < projectIds.size(); ++pos) {
        const int32_t project = projectIds[pos];
        const int32_t i = static_cast<int32_t>(pos);
        AdData data;
        data.project = project;
        bool first = true;
        for (const CrossPromoURL& row : rows) {
            if (row.Project != project) continue;
            // The values that belong to the whole title are taken once, from its first row.
            // GetLinks scans all rows itself, so repeating it for each row would only build the
            // same lists again.
            if (first) {
                first = false;
                data.name = row.Name;
                data.downloadLink = row.DownloadLink;
                data.promoMessage = GetPromoMessages(project, promoTxt);
                data.interstitialFileLink = GetLinks(project, static_cast<int32_t>(AdTypes::INTERSTITIAL), rows);
                data.videoFileLink = GetLinks(project, static_cast<int32_t>(AdTypes::VIDEO), rows);
                data.interstitialVideoLink = GetLinks(project, static_cast<int32_t>(AdTypes::INTERSTITIALVIDEO), rows);
            }
            // A row without a file must not put the title into rotation, since there would be
            // nothing to download or show for it.
            const bool has = !row.FileLink.empty();
            switch (row.AdType) {
            case static_cast<int32_t>(AdTypes::ICON):
                data.iconFileLink = row.FileLink;
                // One icon file serves both icon and banner ads, so the title joins both lists. If
                // a title has several icon rows, the last one supplies the link.
                if (has) addOnce(IconAds, i), addOnce(BannerAds, i);
                break;
            case static_cast<int32_t>(AdTypes::INTERSTITIAL):
                // Interstitial images are used for native ads as well, hence the two lists. The
                // links themselves were already gathered by GetLinks at the title's first row.
                if (has) addOnce(InterstitialAds, i), addOnce(NativeAds, i);
                break;
            case static_cast<int32_t>(AdTypes::VIDEO):
                if (has) addOnce(VideoAds, i);
                break;
            case static_cast<int32_t>(AdTypes::INTERSTITIALVIDEO):
                // The entries made here in NativeVideoAds last only until ShuffleAdCounters, which
                // replaces that list with a copy of VideoAds.
                if (has) addOnce(InterstitialVideoAds, i), addOnce(NativeVideoAds, i);
                break;
            default: break;
            }
        }
        adData.push_back(std::move(data));
    }
}

// Keeps the order of the rows, and that order is what the per-title file counters step through.
// Rows with an empty link are kept too and take up a position.
std::vector<std::string> PelworthAds::GetLinks(int32_t project, int32_t adType, const std::vector<CrossPromoURL>& url) {
    std::vector<std::string> links;
    for (const CrossPromoURL& row : url)
        if (row.AdType == adType && row.Project == project) links.push_back(row.FileLink);
    return links;
}

// None, rather than an empty list, stands for a title without lines; GetPromoText accepts both and
// returns an empty text.
std::optional<std::vector<std::string>> PelworthAds::GetPromoMessages(int32_t project, const std::vector<PromoText>& promoText) {
    std::vector<std::string> lines;
    for (const PromoText& t : promoText)
        if (t.Project == project) lines.push_back(t.PromoMessage);
    if (lines.empty()) return std::nullopt;
    return lines;
}

// Runs the queued start-up requests one after another. The first call subscribes this method to
// OnAdRequestInitCompleted, which AdRequestCompleted raises while InitRequest is set, so a
// finished file triggers the next step. With two queued kinds requestIndex goes 0, 1, then 2,
// which is past the end and leads to the reset below.
void PelworthAds::RequestAdsInit() {
    if (RequestQueues.empty()) return;
    if (requestIndex == -1 && !initSubscription_)
        initSubscription_ = OnAdRequestInitCompleted.subscribe([this] { RequestAdsInit(); }, this);
    InitRequest = true;
    ++requestIndex;
    if (requestIndex >= 0 && static_cast<std::size_t>(requestIndex) < RequestQueues.size()) {
        // Copy: the request may run the rest of the sequence (and empty the queue) before it returns.
        std::function<void()> step = RequestQueues[static_cast<std::size_t>(requestIndex)];
        step();
        return;
    }
    // End of the sequence. InitRequest goes false first, so later completions no longer raise the
    // event; index, queue and subscription return to their initial state, which lets a new
    // sequence begin from -1.
    InitRequest = false;
    requestIndex = -1;
    RequestQueues.clear();
    if (initSubscription_) OnAdRequestInitCompleted.unsubscribe(initSubscription_);
    initSubscription_ = 0;
}

// ---- selection, download and cache ----

const std::vector<int32_t>* PelworthAds::KindList(AdTypes adType) const {
    switch (adType) {
    case AdTypes::ICON: return &IconAds;
    case AdTypes::BANNER: return &BannerAds;
    case AdTypes::INTERSTITIAL: return &InterstitialAds;
    case AdTypes::INTERSTITIALVIDEO: return &InterstitialVideoAds;
    case AdTypes::VIDEO: return &VideoAds;
    case AdTypes::NATIVE: return &NativeAds;
    case AdTypes::NATIVEVIDEO: return &NativeVideoAds;
    default: return nullptr;
    }
}

// Goes through two indexes: the position of the kind selects an entry in its list, and that entry
// is the index in adData. With IconAds = {2, 0, 1} and currentIcon = 1 the result is 0. Both steps
// are range-checked, so a returned value can be used on adData directly.
std::optional<int32_t> PelworthAds::CurrentTitle(AdTypes adType) const {
    const std::vector<int32_t>* list = KindList(adType);
    if (!list || list->empty()) return std::nullopt;
    int32_t position = 0;
    switch (adType) {
    case AdTypes::ICON: position = currentIcon; break;
    case AdTypes::BANNER: position = currentBanner; break;
    case AdTypes::INTERSTITIAL: position = currentInterstitial; break;
    case AdTypes::INTERSTITIALVIDEO: position = currentInterstitialVideo; break;
    case AdTypes::NATIVE: position = currentNative; break;
    case AdTypes::VIDEO:
    // Works because NativeVideoAds is a copy of VideoAds in the same order, so one position means
    // the same title in both lists. Showing either kind therefore moves the other one on as well.
    case AdTypes::NATIVEVIDEO: position = currentVideo; break; // native video shares the video position
    default: return std::nullopt;
    }
    if (position < 0 || static_cast<std::size_t>(position) >= list->size()) return std::nullopt;
    const int32_t index = (*list)[static_cast<std::size_t>(position)];
    if (index < 0 || static_cast<std::size_t>(index) >= adData.size()) return std::nullopt;
    return index;
}

bool* PelworthAds::ReadyFlag(AdTypes adType) {
    switch (adType) {
    case AdTypes::ICON: return &isIconAdReady;
    case AdTypes::BANNER: return &isBannerAdReady;
    case AdTypes::INTERSTITIAL: return &isInterstitialAdReady;
    case AdTypes::INTERSTITIALVIDEO: return &isInterstitialVideoAdReady;
    case AdTypes::VIDEO: return &isVideoAdReady;
    case AdTypes::NATIVE: return &isNativeAdReady;
    case AdTypes::NATIVEVIDEO: return &isNativeVideoAdReady;
    default: return nullptr;
    }
}

// Counts the finished files of the request under way. It is separate from the counters in AdData,
// which choose the file of a title to use next.
int32_t* PelworthAds::FilesCounter(AdTypes adType) {
    switch (adType) {
    case AdTypes::ICON: return &iconFilesCounter;
    case AdTypes::BANNER: return &bannerFilesCounter;
    case AdTypes::INTERSTITIAL: return &interstitialFilesCounter;
    case AdTypes::INTERSTITIALVIDEO: return &interstitialVideoFilesCounter;
    case AdTypes::VIDEO: return &videoFilesCounter;
    case AdTypes::NATIVE: return &nativeFilesCounter;
    case AdTypes::NATIVEVIDEO: return &nativeVideoFilesCounter;
    default: return nullptr;
    }
}

// Common entry of the request methods. The ready flag is cleared before the handler starts,
// because fresh cached files can complete inside that call and set it again; clearing it
// afterwards would lose that result. KindList and ReadyFlag know the same kinds, so the flag
// pointer is not null after the check.
void PelworthAds::RequestKind(AdTypes adType) {
    const std::vector<int32_t>* list = KindList(adType);
    if (!isInitialized || !list || list->empty()) {
        Initialize();
        return;
    }
    *ReadyFlag(adType) = false;
    AdRequestHandler(adType);
}

void PelworthAds::RequestIconAd() { RequestKind(AdTypes::ICON); }
void PelworthAds::RequestBanneAd() { RequestKind(AdTypes::BANNER); }
void PelworthAds::RequestInterstitialAd() { RequestKind(AdTypes::INTERSTITIAL); }
void PelworthAds::RequestInterstitialVideoAd() { RequestKind(AdTypes::INTERSTITIALVIDEO); }
void PelworthAds::RequestVideoAd() { RequestKind(AdTypes::VIDEO); }
void PelworthAds::RequestNativeAd() { RequestKind(AdTypes::NATIVE); }
void PelworthAds::RequestNativeVideoAd() { RequestKind(AdTypes::NATIVEVIDEO); }

// Chooses the files the current title needs and gets each from the cache or the server. The
// counters it advances stay in AdData, and the show methods read them again to find the same
// files. A title whose kind has two files, such as image and icon, is ready only after two
// completions.
void PelworthAds::AdRequestHandler(AdTypes adType) {
    std::optional<int32_t> title = CurrentTitle(adType);
    if (!title) return;
    AdData& a = adData[static_cast<std::size_t>(*title)];
    std::vector<std::string> links;
    switch (adType) {
    case AdTypes::ICON:
    case AdTypes::BANNER: links = {a.iconFileLink}; break;
    case AdTypes::INTERSTITIAL:
    case AdTypes::NATIVE:
        // Interstitial and native ads step the same image counter of a title, and interstitial
        // video steps it too. That is why the show methods look up the file at the counter's
        // present value and check that it exists.
        advance(a.interstitialFileCounter, a.interstitialFileLink.size());
        links = {linkAt(a.interstitialFileLink, a.interstitialFileCounter), a.iconFileLink};
        break;
    case AdTypes::VIDEO:
        advance(a.videoFileCounter, a.videoFileLink.size());
        links = {linkAt(a.videoFileLink, a.videoFileCounter)};
        break;
    case AdTypes::INTERSTITIALVIDEO:
        // Video and image rotate independently. With two videos and three images the pairs run
        // 0/0, 1/1, 0/2, 1/0 and so on.
        advance(a.interstitialVideoCounter, a.interstitialVideoLink.size());
        advance(a.interstitialFileCounter, a.interstitialFileLink.size());
        links = {linkAt(a.interstitialVideoLink, a.interstitialVideoCounter),
                 linkAt(a.interstitialFileLink, a.interstitialFileCounter), a.iconFileLink};
        break;
    case AdTypes::NATIVEVIDEO:
        advance(a.videoFileCounter, a.videoFileLink.size());
        links = {linkAt(a.videoFileLink, a.videoFileCounter), a.iconFileLink};
        break;
    default: return;
    }
    // Refused links are part of the total although they never complete.
    const int32_t total = static_cast<int32_t>(links.size());
    // Plan every file first: a cached file completes at once and may run other requests.
    struct Planned {
        std::string url;
        fs::path path;
        bool cached;
    };
    std::vector<Planned> plan;
    for (const std::string& link : links) {
        std::string why;
        std::optional<fs::path> path = CachePath(*title, link, &why);
        if (!path) {
            // A link we refuse never completes, so the kind stays not ready.
            SharedUtils::ShowWarning_AH("Ads download Failed.Refused creative link \"" + link.substr(0, 120) + "\": " + why);
            plan.push_back({{}, {}, false});
            continue;
        }
        const std::optional<double> age = PelworthCache::AgeHours(*path);
        // Missing age information counts as not cached, so the file is downloaded. The link is
        // kept relative for the cache path and gets the server base only here, for the download.
        plan.push_back({PelworthURLs::AD_BASE + link, *path, age && IsFileFresh(*age)});
    }
    for (Planned& p : plan) {
        // An empty path marks a link refused above. Its entry stays in the plan but is neither
        // counted nor downloaded.
        if (p.path.empty()) continue;
        if (p.cached) AdRequestCompleted(adType, total);
        else startRoutine(AdDownloadHandler(p.url, p.path, adType, total, false));
    }
}

// The folder is named by the project id and not by the index, so cached files are found again in a
// later session in which the server lists the titles in another order.
std::optional<fs::path> PelworthAds::CachePath(int32_t adIndex, const std::string& link, std::string* why) const {
    if (adIndex < 0 || static_cast<std::size_t>(adIndex) >= adData.size()) {
        if (why) *why = "no such title";
        return std::nullopt;
    }
    return PelworthCache::Resolve(engine::DataFolder::path(), adData[static_cast<std::size_t>(adIndex)].project, link, why);
}

// Downloads one file into the cache and then reports it to AdRequestCompleted. Strings and path
// are taken by value because they are used after the wait. Any failure ends the routine without a
// completion, so the kind stays not ready. With subscribe set, the listener waiting for the native
// icon is served as well.
engine::Routine PelworthAds::AdDownloadHandler(std::string downloadURL, fs::path saveURL, AdTypes adType, int32_t totalFiles,
                                               bool subscribe) {
    const fs::path root = engine::DataFolder::path();
    std::optional<int32_t> title = CurrentTitle(adType);
    std::error_code ec;
    if (title) {
        const fs::path folder = root / std::to_string(adData[static_cast<std::size_t>(*title)].project);
        // symlink_status looks at the entry itself and not at what it points to. A linked project
        // folder is left as it is here, and the check after the download then refuses to write
        // through it.
        if (!fs::is_symlink(fs::symlink_status(folder, ec))) fs::create_directories(folder, ec);
    }
    engine::HttpRequest request = engine::HttpRequest::get(downloadURL);
    request.setMaxBytes(DownloadMaxBytes).setTimeouts(kConnectSeconds, DownloadStallSeconds).setDeadline(DownloadDeadlineSeconds);
    co_await engine::waitFor(request);
    if (!request.succeeded()) {
        SharedUtils::ShowWarning_AH("Ads download Failed." + request.error());
        co_return;
    }
    // The folders may have changed while we waited: check the target again right before writing.
    const fs::path parent = saveURL.parent_path();
    // Takes the first part of the path below the root: for root/42/img/a.png the relative path is
    // 42/img/a.png and the result is root/42. Working from saveURL instead of CurrentTitle
    // matters, since the rotation may have moved on during the download.
    const fs::path projectFolder = [&] {
        fs::path rel = saveURL.lexically_relative(root);
        return rel.empty() ? fs::path() : root / *rel.begin();
    }();
    if (projectFolder.empty() || fs::is_symlink(fs::symlink_status(projectFolder, ec)) ||
        !PelworthCache::IsInside(projectFolder, saveURL)) {
        SharedUtils::ShowWarning_AH("Ads download Failed.The cache path left the title's folder");
        co_return;
    }
    // Links may contain subfolders, so the parent can be deeper than the project folder. An error
    // code is not checked here; a folder that could not be made shows up as a failed write below.
    fs::create_directories(parent, ec);
    engine::removeStaleTempFiles(saveURL); // left by a write that died half-way; never read as cached
    std::string error;
    // The path is checked once more because create_directories has just changed the tree. If that
    // check fails, nothing is written and error stays empty, which is how the message tells a
    // refused path from a failed write.
    if (!PelworthCache::IsInside(projectFolder, saveURL) || !engine::writeFileAtomic(saveURL, request.text(), &error)) {
        SharedUtils::ShowWarning_AH("Ads download Failed." + (error.empty() ? std::string("cache path refused") : error));
        co_return;
    }
    // Completion is put off to the end of the frame, so a downloaded file is never reported while
    // the frame's other work is half done.
    co_await engine::EndOfFrame{};
    if (subscribe) {
        OnNativeIconLoaded.raise();
        // The subscription serves one icon only. Without its removal, each later icon download of
        // this sort would show the ad again.
        if (nativeIconSubscription_) OnNativeIconLoaded.unsubscribe(nativeIconSubscription_);
        nativeIconSubscription_ = 0;
    }
    AdRequestCompleted(adType, totalFiles);
    SharedUtils::ShowWarning_AH("Ads download Complete.");
}

// Counts one finished file. For an interstitial with two files the counter goes 1, then 2, which
// equals the total, so the flag is set and the counter returns to 0 for the next request.
void PelworthAds::AdRequestCompleted(AdTypes adType, int32_t TotalFiles) {
    if (int32_t* counter = FilesCounter(adType)) {
        ++*counter;
        if (*counter == TotalFiles) {
            *ReadyFlag(adType) = true;
            *counter = 0;
            // Comes after the flag and the counter are set, because a waiting ShowVideoAd runs
            // inside this call, tests the flag and at once requests the next video.
            if (adType == AdTypes::VIDEO) OnVideoAdReady.raise();
        }
    }
    // Raised for each finished file, not for each finished kind, while the start-up sequence is
    // running.
    if (InitRequest) OnAdRequestInitCompleted.raise();
}

// The limit itself is too old: a file aged exactly kFreshHours is downloaded again.
bool PelworthAds::IsFileFresh(double hours) { return hours < PelworthCache::kFreshHours; }

// Only a regular file counts, so a folder of the same name is no cached creative. An error while
// asking is treated as not found.
bool PelworthAds::FileExists(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Moves a kind to its next title. After the last one most lists are shuffled anew with a changed
// seed, so the next round has its own order: in a list of three, position 2 becomes 3, which
// triggers the shuffle and restarts at 0.
void PelworthAds::SetNextAdCounter(AdTypes adType) {
    auto step = [this](int32_t& position, std::vector<int32_t>& list) {
        ++position;
        if (static_cast<std::size_t>(position) >= list.size()) {
            ++seedValue;
            PelworthUtils::Shuffle(list, seedValue);
            position = 0;
        }
    };
    switch (adType) {
    case AdTypes::ICON: step(currentIcon, IconAds); break;
    case AdTypes::BANNER: step(currentBanner, BannerAds); break;
    case AdTypes::INTERSTITIAL: step(currentInterstitial, InterstitialAds); break;
    case AdTypes::NATIVE: step(currentNative, NativeAds); break;
    case AdTypes::INTERSTITIALVIDEO: step(currentInterstitialVideo, InterstitialVideoAds); break;
    case AdTypes::VIDEO:
    case AdTypes::NATIVEVIDEO:
        // The two video lists wrap round without a new shuffle. They must keep the same order,
        // since CurrentTitle uses currentVideo for both; shuffling one of them alone would make
        // the shared position mean different titles.
        ++currentVideo;
        if (static_cast<std::size_t>(currentVideo) >= VideoAds.size()) currentVideo = 0;
        ++currentNativeVideo;
        if (static_cast<std::size_t>(currentNativeVideo) >= NativeVideoAds.size()) currentNativeVideo = 0;
        break;
    default: break;
    }
}

// Each list gets its own seed, the random base plus 1 to 6: with r = 4 icons use 5 and banners 6.
// Must run after the lists are filled, and the copy must come after VideoAds is shuffled so that
// both have the same order.
void PelworthAds::ShuffleAdCounters() {
    const int32_t r = engine::Random::range(0, 10);
    PelworthUtils::Shuffle(IconAds, r + 1);
    PelworthUtils::Shuffle(BannerAds, r + 2);
    PelworthUtils::Shuffle(InterstitialAds, r + 3);
    PelworthUtils::Shuffle(InterstitialVideoAds, r + 4);
    PelworthUtils::Shuffle(VideoAds, r + 5);
    PelworthUtils::Shuffle(NativeAds, r + 6);
    // Native-video ads draw from the titles that have videos.
    NativeVideoAds = VideoAds;
}

std::string PelworthAds::GetPromoText(int32_t adIndex) {
    if (adIndex < 0 || static_cast<std::size_t>(adIndex) >= adData.size()) return {};
    const auto& lines = adData[static_cast<std::size_t>(adIndex)].promoMessage;
    if (!lines || lines->empty()) return {}; // a title without promo lines shows none
    // The size is passed as an upper bound that must not come up itself: with three lines the
    // index has to be 0, 1 or 2.
    return (*lines)[static_cast<std::size_t>(engine::Random::range(0, static_cast<int>(lines->size())))];
}

// Removes the cache folders of titles the server no longer lists. With an empty project list that
// means every folder whose name parses as a project id; other names are ignored. Needs projects to
// be set first.
void PelworthAds::CleanExtraAds() {
    const fs::path root = engine::DataFolder::path();
    std::error_code ec;
    std::vector<std::string> stale;
    // The names are collected first and the folders removed afterwards, because deleting entries
    // during the walk leaves it open what the iterator reports next. A root that cannot be read
    // sets ec and the loop does not start.
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::optional<int32_t> id = PelworthCache::ParseProjectFolder(name);
        if (!id || std::find(projects.begin(), projects.end(), *id) != projects.end()) continue;
        std::error_code sec;
        // Asks about the entry itself, so a symbolic link is seen as a link even if it points to a
        // folder, and is handed to RemoveProjectFolder by name.
        const fs::file_status st = it->symlink_status(sec);
        if (sec || !(fs::is_directory(st) || fs::is_symlink(st))) continue; // files are left alone
        stale.push_back(name);
    }
    for (const std::string& name : stale) {
        std::string why;
        if (!PelworthCache::RemoveProjectFolder(root, name, &why))
            SharedUtils::ShowWarning_AH("Old cross-promotion folder \"" + name + "\" not removed: " + why);
    }
}

// ---- show and hide ----

std::optional<fs::path> PelworthAds::ExistingFile(int32_t adIndex, const std::string& link) const {
    std::optional<fs::path> path = CachePath(adIndex, link);
    if (!path || !FileExists(*path)) return std::nullopt;
    return path;
}

// Limits the file size while reading and the side length while decoding, so a huge creative is
// turned down with a warning. Null means that no image is available; callers then give up the ad
// before they create a view.
std::shared_ptr<engine::Texture> PelworthAds::DecodeImage(const fs::path& path, int, int) {
    std::string error;
    std::optional<std::string> bytes = engine::readFile(path, &error, kMaxImageBytes);
    if (!bytes) {
        SharedUtils::ShowWarning_AH("Creative \"" + path.filename().string() + "\" unreadable: " + error);
        return nullptr;
    }
    std::string why;
    std::shared_ptr<engine::Texture> tex = PelworthImage::Decode(*bytes, kMaxImageSide, path.filename().string(), &why);
    if (!tex) SharedUtils::ShowWarning_AH("Creative \"" + path.filename().string() + "\" refused: " + why);
    return tex;
}

std::shared_ptr<engine::Texture> PelworthAds::LoadImage(int32_t adIndex, const std::string& link, int width, int height) {
    std::optional<fs::path> path = ExistingFile(adIndex, link);
    return path ? DecodeImage(*path, width, height) : nullptr;
}

// Returns the live view behind the handle or builds one from the template and stores it there. A
// caller that wants a new view, as the interstitials do, clears the handle first. Null means the
// template is missing or lacks the component.
template <class V> V* PelworthAds::KeptOrNew(engine::Handle<V>& kept, const char* kind) {
    if (V* v = kept.get()) return v;
    engine::Handle<engine::GameObject> obj = engine::Resources::instantiate(TemplatePath(kind));
    V* view = obj ? obj->getComponent<V>() : nullptr;
    if (!view) {
        // The template was instantiated but has no such component; without this the useless object
        // would stay in the scene.
        if (obj) engine::GameObject::destroy(obj);
        SharedUtils::ShowError_AH("Cross-promotion view template " + TemplatePath(kind) + " is missing");
        kept = {};
        return nullptr;
    }
    // The word template is required because view has a dependent type; otherwise the compiler
    // would read the < as a comparison.
    kept = view->template handleAs<V>();
    return view;
}

void PelworthAds::ShowIconAd() {
    if (!Host().IsAdEnabled(AdTypes::ICON) || !isIconAdReady) {
        SharedUtils::ShowWarning_AH("Icon Ad either not enabled or not ready!");
        return;
    }
    std::optional<int32_t> t = CurrentTitle(AdTypes::ICON);
    if (!t) return;
    const AdData& a = adData[static_cast<std::size_t>(*t)];
    // Checked before the old texture is dropped, so a missing file leaves the current icon in
    // place.
    if (!ExistingFile(*t, a.iconFileLink)) return;
    icon.reset();
    icon = LoadImage(*t, a.iconFileLink, 256, 256);
    if (!icon) return;
    PelworthAdsIcon* view = KeptOrNew(iconView, "/IconAd");
    if (!view) return;
    view->CreateAd(*this, a.name, a.downloadLink);
    // Requests the next file only after the view has its data. RequestIconAd clears the ready
    // flag, but a fresh cached icon sets it again before this call returns.
    RequestIconAd();
}

void PelworthAds::ShowBannerAd() {
    if (!Host().IsAdEnabled(AdTypes::BANNER) || !isBannerAdReady) {
        SharedUtils::ShowWarning_AH("Banner Ad either not enabled or not ready!");
        return;
    }
    bannerIcon.reset();
    std::optional<int32_t> t = CurrentTitle(AdTypes::BANNER);
    if (!t) return;
    const AdData& a = adData[static_cast<std::size_t>(*t)];
    bannerIcon = LoadImage(*t, a.iconFileLink, 256, 256);
    if (!bannerIcon) return;
    PelworthAdsBanner* view = KeptOrNew(bannerView, "/BannerAd");
    if (!view) return;
    // The view gets its handle to this object before CreateAd runs, so CreateAd can already use
    // it.
    view->_pelworthAds = handleAs<PelworthAds>();
    view->CreateAd(bannerIcon, a.name, GetPromoText(*t), a.downloadLink);
    RequestBanneAd();
}

// Returns true only if a view was really made, so a caller can carry on at once when it gets
// false. The host's time check comes first and has its own message, apart from a disabled or
// unready ad.
bool PelworthAds::ShowInterstitialAd() {
    if (!Host().CanShowAd()) {
        SharedUtils::ShowMessage_AH("Cannot show interstitial before 30 seconds !");
        return false;
    }
    if (!Host().IsAdEnabled(AdTypes::INTERSTITIAL) || !isInterstitialAdReady) {
        SharedUtils::ShowWarning_AH("Interstitial Ad either not enabled or not ready!");
        return false;
    }
    interstitialIcon.reset();
    interstitialAdImage.reset();
    std::optional<int32_t> t = CurrentTitle(AdTypes::INTERSTITIAL);
    if (!t) return false;
    const AdData& a = adData[static_cast<std::size_t>(*t)];
    // The link is fixed before the next request, since RequestInterstitialAd advances the counter
    // and linkAt would then give a different image.
    const std::string image = linkAt(a.interstitialFileLink, a.interstitialFileCounter);
    if (!ExistingFile(*t, a.iconFileLink) || !ExistingFile(*t, image)) return false;
    interstitialIcon = LoadImage(*t, a.iconFileLink, 256, 256);
    interstitialAdImage = LoadImage(*t, image, 1920, 1080);
    if (!interstitialIcon || !interstitialAdImage) return false;
    // Forgets the previous view without destroying it, so each interstitial is built from the
    // template; DestroyAd finds such views by type, not through this handle.
    interstitialView = {};
    PelworthAdsInterstitial* view = KeptOrNew(interstitialView, "/InterstitialAd");
    if (!view) return false;
    view->CreateAd(a.name, GetPromoText(*t), a.downloadLink, *this);
    RequestInterstitialAd();
    return true;
}

bool PelworthAds::ShowInterstitialVideoAd() {
    if (!Host().CanShowAd()) {
        SharedUtils::ShowMessage_AH("Cannot show interstitial before 30 seconds !");
        return false;
    }
    if (!Host().IsAdEnabled(AdTypes::INTERSTITIALVIDEO) || !isInterstitialVideoAdReady) {
        SharedUtils::ShowWarning_AH("Interstitial Video Ad either not enabled or not ready!");
        return false;
    }
    // Interstitial and interstitial video keep their textures in the same two members, so showing
    // one replaces what the other had loaded.
    interstitialIcon.reset();
    interstitialAdImage.reset();
    std::optional<int32_t> t = CurrentTitle(AdTypes::INTERSTITIALVIDEO);
    if (!t) return false;
    const AdData& a = adData[static_cast<std::size_t>(*t)];
    const std::string video = linkAt(a.interstitialVideoLink, a.interstitialVideoCounter);
    const std::string image = linkAt(a.interstitialFileLink, a.interstitialFileCounter);
    // The video is passed to the view as a path, while icon and image are decoded here. All three
    // files must exist before anything is loaded, otherwise the call returns false without a view.
    std::optional<fs::path> videoPath = ExistingFile(*t, video);
    if (!ExistingFile(*t, a.iconFileLink) || !videoPath || !ExistingFile(*t, image)) return false;
    interstitialIcon = LoadImage(*t, a.iconFileLink, 256, 256);
    interstitialAdImage = LoadImage(*t, image, 1600, 1200);
    if (!interstitialIcon || !interstitialAdImage) return false;
    interstitialVideoView = {};
    PelworthAdsInterstitialVideo* view = KeptOrNew(interstitialVideoView, "/InterstitialVideoAd");
    if (!view) return false;
    view->CreateAd(a.name, GetPromoText(*t), a.downloadLink, videoPath->string(), *this);
    RequestInterstitialVideoAd();
    return true;
}

void PelworthAds::ShowVideoAd() { ShowVideo(false, 0, 0); }

void PelworthAds::ShowVideoWithPosition(float PosX, float PosY) { ShowVideo(true, PosX, PosY); }

void PelworthAds::ShowVideo(bool positioned, float PosX, float PosY) {
    // Ensures that at most one deferred show is waiting. It also matters further down: with a
    // cached next video, RequestVideoAd raises OnVideoAdReady before it returns, and a leftover
    // subscription would show a second video at once.
    StopVideoDeferral();
    if (!Host().IsAdEnabled(AdTypes::VIDEO)) {
        SharedUtils::ShowWarning_AH(positioned ? "Video Ad not enabled !" : "Video Ad either not enabled or not ready!");
        return;
    }
    std::optional<int32_t> t = CurrentTitle(AdTypes::VIDEO);
    std::optional<fs::path> path;
    // The path stays empty if the flag is not set, no title is selected or the file is gone; all
    // three cases end in the deferred show below.
    if (isVideoAdReady && t) {
        const AdData& a = adData[static_cast<std::size_t>(*t)];
        path = ExistingFile(*t, linkAt(a.videoFileLink, a.videoFileCounter));
    }
    if (path) {
        const AdData& a = adData[static_cast<std::size_t>(*t)];
        PelworthAdsVideo* view = KeptOrNew(videoView, "/VideoAd");
        if (!view) return;
        view->_pelworthAds = handleAs<PelworthAds>();
        view->withPosition = false;
        if (positioned) view->CreateAdWithPosition(PosX, PosY, path->string(), a.name, a.downloadLink, *this);
        else view->BuildAd(path->string(), a.name, a.downloadLink);
        // Must come before the request, so that the files fetched are those of the next title and
        // not of the one just shown.
        SetNextAdCounter(AdTypes::VIDEO);
        RequestVideoAd();
        StopVideoDeferral();
        return;
    }
    // Shown as soon as the next video is ready, unless a scene change cancels it.
    engine::Handle<PelworthAds> self = handleAs<PelworthAds>();
    videoReadySubscription_ = OnVideoAdReady.subscribe(
        [self] {
            if (PelworthAds* a = self.get()) a->ShowVideoAd();
        },
        this);
    SharedUtils::ShowWarning_AH("Video Ad not ready yet!");
}

bool PelworthAds::ShowNativeAd() { return ShowNative(false, 0, 0); }

bool PelworthAds::ShowNativeAdWithPosition(float PosX, float PosY) { return ShowNative(true, PosX, PosY); }

bool PelworthAds::ShowNative(bool positioned, float PosX, float PosY) {
    if (!Host().IsAdEnabled(AdTypes::NATIVE) || !isNativeAdReady) {
        SharedUtils::ShowWarning_AH("Native Ad either not enabled or not ready!");
        return false;
    }
    // Native and native video share nativeIcon, so showing one replaces the icon held for the
    // other.
    nativeAdImage.reset();
    nativeIcon.reset();
    std::optional<int32_t> t = CurrentTitle(AdTypes::NATIVE);
    if (!t) return false;
    const AdData& a = adData[static_cast<std::size_t>(*t)];
    const std::string image = linkAt(a.interstitialFileLink, a.interstitialFileCounter);
    if (!ExistingFile(*t, a.iconFileLink) || !ExistingFile(*t, image)) return false;
    nativeIcon = LoadImage(*t, a.iconFileLink, 256, 256);
    nativeAdImage = LoadImage(*t, image, 960, 540);
    if (!nativeIcon || !nativeAdImage) return false;
    PelworthAdsNative* view = KeptOrNew(nativeView, "/NativeAd");
    if (!view) return false;
    view->_pelworthAds = handleAs<PelworthAds>();
    if (positioned) view->CreateAdWithPosition(*this, PosX, PosY, a.name, GetPromoText(*t), a.downloadLink);
    else view->BuildAd(a.name, GetPromoText(*t), a.downloadLink);
    RequestNativeAd();
    return true;
}

// Unlike the other kinds, a missing icon is fetched here and the show is tried again by
// OnNativeIconDownloaded. The call still returns false in that case, because nothing is on screen
// yet.
bool PelworthAds::ShowNativeVideoAd() {
    if (!Host().IsAdEnabled(AdTypes::NATIVEVIDEO) || !isNativeVideoAdReady) {
        SharedUtils::ShowWarning_AH("Native Video Ad either not enabled or not ready!");
        return false;
    }
    nativeIcon.reset();
    std::optional<int32_t> t = CurrentTitle(AdTypes::NATIVEVIDEO);
    if (!t) return false;
    const AdData& a = adData[static_cast<std::size_t>(*t)];
    if (!ExistingFile(*t, a.iconFileLink)) {
        std::optional<fs::path> iconPath = CachePath(*t, a.iconFileLink);
        if (!iconPath) return false;
        // Drops an earlier wait, so that repeated calls do not pile up listeners that would each
        // show the ad.
        StopNativeIconDeferral();
        engine::Handle<PelworthAds> self = handleAs<PelworthAds>();
        nativeIconSubscription_ = OnNativeIconLoaded.subscribe(
            [self] {
                if (PelworthAds* p = self.get()) p->OnNativeIconDownloaded();
            },
            this);
        // Fetches just the icon, so the total is 1, and the last argument makes the handler raise
        // OnNativeIconLoaded once the file is on disk.
        startRoutine(AdDownloadHandler(PelworthURLs::AD_BASE + a.iconFileLink, *iconPath, AdTypes::NATIVEVIDEO, 1, true));
        return false;
    }
    std::optional<fs::path> videoPath = ExistingFile(*t, linkAt(a.videoFileLink, a.videoFileCounter));
    if (!videoPath) return false;
    nativeIcon = LoadImage(*t, a.iconFileLink, 256, 256);
    if (!nativeIcon) return false;
    PelworthAdsNativeVideo* view = KeptOrNew(nativeVideoView, "/NativeVideoAd");
    if (!view) return false;
    view->_pelworthAds = handleAs<PelworthAds>();
    view->BuildAd(a.name, GetPromoText(*t), a.downloadLink, videoPath->string());
    // Steps the shared video position before the request, so the next video or native-video ad
    // uses the following title.
    SetNextAdCounter(AdTypes::NATIVEVIDEO);
    RequestNativeVideoAd();
    return true;
}

void PelworthAds::OnNativeIconDownloaded() { ShowNativeVideoAd(); }

// Destroys the views of one kind, clears the kept handle so the next show builds a new view, and
// drops the textures held here. Kinds that share textures lose them together: ending an
// interstitial also resets the icon and image of the interstitial video.
void PelworthAds::DestroyAd(AdTypes adType) {
    switch (adType) {
    case AdTypes::ICON:
        destroyAll<PelworthAdsIcon>();
        iconView = {};
        icon.reset();
        break;
    case AdTypes::BANNER:
        destroyAll<PelworthAdsBanner>();
        bannerView = {};
        bannerIcon.reset();
        break;
    case AdTypes::INTERSTITIAL:
        destroyAll<PelworthAdsInterstitial>();
        interstitialView = {};
        interstitialIcon.reset();
        interstitialAdImage.reset();
        break;
    case AdTypes::INTERSTITIALVIDEO:
        destroyAll<PelworthAdsInterstitialVideo>();
        interstitialVideoView = {};
        interstitialIcon.reset();
        interstitialAdImage.reset();
        break;
    case AdTypes::NATIVE:
        destroyAll<PelworthAdsNative>();
        nativeView = {};
        nativeIcon.reset();
        nativeAdImage.reset();
        break;
    case AdTypes::NATIVEVIDEO:
        // The players are reached through their views, so their targets have to be released before
        // the views are destroyed.
        for (PelworthAdsNativeVideo* v : liveViews<PelworthAdsNativeVideo>()) releaseTarget(v->player.get());
        destroyAll<PelworthAdsNativeVideo>();
        nativeVideoView = {};
        nativeIcon.reset();
        nativeAdImage.reset();
        break;
    case AdTypes::VIDEO:
        // Cancels a video still waiting to be shown; otherwise it would appear after its kind had
        // been taken down.
        StopVideoDeferral();
        for (PelworthAdsVideo* v : liveViews<PelworthAdsVideo>()) releaseTarget(v->player.get());
        destroyAll<PelworthAdsVideo>();
        videoView = {};
        break;
    default: break;
    }
}

// A token of 0 means not subscribed, so this can be called at any time and more than once.
void PelworthAds::StopVideoDeferral() {
    if (videoReadySubscription_) OnVideoAdReady.unsubscribe(videoReadySubscription_);
    videoReadySubscription_ = 0;
}

void PelworthAds::StopNativeIconDeferral() {
    if (nativeIconSubscription_) OnNativeIconLoaded.unsubscribe(nativeIconSubscription_);
    nativeIconSubscription_ = 0;
}

// A change to "MainMenu" leaves waiting video and native-video ads in place; a change to any other
// scene cancels them, so they do not pop up there.
void PelworthAds::OnSceneChanged(const engine::Scene&, const engine::Scene& next) {
    if (next.name() == "MainMenu") return;
    StopVideoDeferral();
    StopNativeIconDeferral();
}

// Ends the subscriptions whose callbacks capture this object. The scene manager is asked for only
// while the engine exists, whereas the other events are reached through this object and need no
// such check.
void PelworthAds::onDestroy() {
    if (sceneSubscription_ && engine::Engine::exists())
        engine::SceneManager::get().activeSceneChanged.unsubscribe(sceneSubscription_);
    sceneSubscription_ = 0;
    StopVideoDeferral();
    StopNativeIconDeferral();
    if (initSubscription_) OnAdRequestInitCompleted.unsubscribe(initSubscription_);
    initSubscription_ = 0;
}
