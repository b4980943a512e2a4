/*
 * Shows an interstitial at timed intervals during the gameplay scene. start() launches
 * Initialize(), which waits and then fetches the timing from the server; until that succeeds,
 * scene loads are ignored. From then on, loading GamePlay starts IntervalRoutine() and loading
 * another scene stops the routines. A round either reschedules itself, ends because ads are
 * blocked, or shows an ad and leaves the next round to OnInterstitialClose().
 */
#include "framework/ads/PB_IntervalAd.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/http/HttpRequest.h"
#include "engine/storage/JsonRecord.h"
#include "engine/ui/Button.h"
#include "framework/core/PBSettings.h"
#include "framework/core/SharedUtils.h"
#include "framework/save/SaveData.h"
#include "mediation/AdHarbor.h"

engine::Handle<engine::GameObject> PB_IntervalAd::Create() {
    engine::Handle<engine::GameObject> root = engine::GameObject::create("PB_IntervalAd");
    PB_IntervalAd& ad = root->addComponent<PB_IntervalAd>();
    ad.LoadingPanel = engine::GameObject::create("LoadingPanel", root);
    ad.CloseButton = engine::GameObject::create("CloseButton", root);
    engine::Handle<PB_IntervalAd> self = ad.handleAs<PB_IntervalAd>();
    // The handler captures a handle instead of a pointer, so a click after the component is gone
    // does nothing.
    ad.CloseButton->addComponent<engine::Button>().onClick.subscribe([self] {
        if (PB_IntervalAd* a = self.get()) a->CloseAdPanel();
    });
    ad.LoadingPanel->setActive(false);
    ad.CloseButton->setActive(false);
    return root;
}

std::optional<PB_IntervalAd::ConfigData> PB_IntervalAd::ParseConfig(std::string_view body) {
    auto json = engine::parseJson(body);
    // Valid JSON that is not an object, such as [], is refused just like malformed text.
    if (!json || !json->is_object()) return std::nullopt;
    ConfigData config;
    engine::readJson(*json, config);
    return config;
}

bool PB_IntervalAd::adsBlocked() {
    return (SaveData::Instance && SaveData::Instance->RemoveAds) || !PBSettings::IsAdvertisementsEnabled();
}

void PB_IntervalAd::show(engine::Handle<engine::GameObject>& object, bool visible) {
    if (object) object->setActive(visible);
}

void PB_IntervalAd::start() {
    startRoutine(Initialize());
    // Registered with this as the owner, the key by which onDestroy() removes it.
    engine::Engine::get().scenes().sceneLoaded.subscribe([this](const engine::Scene& scene) { OnSceneLoaded(scene); }, this);
}

void PB_IntervalAd::onDestroy() {
    // The ad event is static and can outlive this object, so it is always released; the scene
    // event is reached through the engine and is touched only while that is running.
    AdHarbor::OnInterstitialAdClosed.unsubscribeAll(this);
    if (engine::Engine::exists() && !engine::Engine::get().shuttingDown())
        engine::Engine::get().scenes().sceneLoaded.unsubscribeAll(this);
}

engine::Routine PB_IntervalAd::Initialize() {
    gameObject().dontDestroyOnLoad();
    co_await engine::WaitSeconds{5};
    show(LoadingPanel, false);
    show(CloseButton, false);
    // Tested once, after the wait: if ads are blocked at this moment, no config is fetched and
    // Initialized stays false.
    if (!adsBlocked()) co_await FetchConfig();
}

engine::Routine PB_IntervalAd::FetchConfig() {
    if (PBSettings::GetProjectID() == -1) {
        SharedUtils::ShowError_PB("Project Id hasn't been assigned. Please sync this project !");
        co_return;
    }
    const std::string signature = PBSettings::GetSignature();
    if (signature.empty()) {
        SharedUtils::ShowError_PB("No signature present is PB Settings !");
        co_return;
    }
    const std::string url = adConfigURL.empty() ? PBSettings::GetServerBaseURL() + "pelworthads/scripts/adconfig.php"
                                                : adConfigURL;
    const std::string platform(EnumName(PBSettings::GetPlatform()));
    engine::HttpRequest request = engine::HttpRequest::post(
        url, {{"ProjectId", std::to_string(PBSettings::GetProjectID())}, {"Signature", signature}, {"Platform", platform}});
    // 64 << 10 is 65536 bytes.
    request.setMaxBytes(std::size_t{64} << 10);
    co_await engine::waitFor(request);

    engine::Log::info(request.text());
    if (request.result() != engine::HttpResult::Success) {
        SharedUtils::ShowError_PB(request.error());
        co_return;
    }
    // Taken out first because the request is reset on the next line, while the text is still
    // needed for the error check and parsing.
    const std::string body = request.text();
    request = {};
    if (SharedUtils::HasError_PB(body, false)) {
        SharedUtils::ShowError_PB("No Interval Ad config present on server for Project ID: " +
                                  std::to_string(PBSettings::GetProjectID()) + " - Platform: " + platform);
        // The delayed call keeps a handle, as the object may already be gone when the 2 s are
        // over.
        engine::Handle<engine::GameObject> object = gameObject().handle();
        invoke(
            "destroy", 2.0f, [object] { engine::GameObject::destroy(object); }, true);
        co_return;
    }
    std::optional<ConfigData> config = ParseConfig(body);
    if (!config) {
        // Without timing every wait would be 0 s: stay unconfigured instead.
        SharedUtils::ShowError_PB("Interval Ad config from server is not a JSON object");
        co_return;
    }
    Config = *config;
    // Opens the gate in OnSceneLoaded(). A GamePlay scene loaded before this point started no
    // round, so the first one comes with the next load.
    Initialized = true;
    adInterval = static_cast<float>(Config.Interval);
}

void PB_IntervalAd::OnSceneLoaded(const engine::Scene& scene) {
    if (!Initialized) return;
    if (scene.name() == EnumName(Scenes::GamePlay)) {
        Reschedule();
    } else {
        stopAllRoutines();
        SharedUtils::ShowMessage_PB("Stopping Interval Ad Behaviour !");
    }
}

void PB_IntervalAd::Reschedule() {
    if (!adsBlocked()) startRoutine(IntervalRoutine());
}

// One round. With adInterval at 60, the panel appears after 60 s, the interstitial is requested at
// 62 s and the close button comes at 65 s.
engine::Routine PB_IntervalAd::IntervalRoutine() {
    SharedUtils::ShowMessage_PB("Starting Interval Ad Behaviour !");
    co_await engine::WaitRealSeconds{adInterval};

    // Without a state callback the state is None, which does not hold the ad back.
    const GameState state = CurrentGameState ? CurrentGameState() : GameState::None;
    if (state == GameState::GamePaused || state == GameState::GameWin || state == GameState::GameLoose) {
        SharedUtils::ShowMessage_PB("Unable to show Interval Ad because game was either paused aur level was ended!");
        // Waits a whole interval again; resuming the game does not bring the ad forward.
        Reschedule();
        co_return;
    }
    // Ads may have been removed during the wait. There is no reschedule here, so the rounds end.
    if (adsBlocked()) {
        SharedUtils::ShowMessage_PB("Unable to show Interval Ad because advertisements are disabled!");
        co_return;
    }
    AdHarbor* ah = AdHarbor::Instance();
    if (ah == nullptr || !ah->IsInterstitialAvailable()) {
        SharedUtils::ShowMessage_PB("Unable to show Interval Ad due to unavailability !");
        Reschedule();
        co_return;
    }
    SharedUtils::ShowMessage_PB("Showing Interval Ad !");
    show(CloseButton, false);
    // Drops a subscription left by an earlier round, so that one closed ad does not start two new
    // rounds.
    AdHarbor::OnInterstitialAdClosed.unsubscribe(closeSubscription_);
    closeSubscription_ = AdHarbor::OnInterstitialAdClosed.subscribe([this] { OnInterstitialClose(); }, this);
    show(LoadingPanel, true);
    co_await engine::WaitRealSeconds{2};

    // The controller may have gone during the wait.
    if ((ah = AdHarbor::Instance()) != nullptr) {
        ah->ShowInterstitial(true);
        // Takes effect from the next round: with a threshold of 3 and an IntervalAfterThreshold of
        // 90, a count of 3 makes the following wait 90 s.
        if (ah->ImpressionCount >= Config.ImpressionThreshold) adInterval = static_cast<float>(Config.IntervalAfterThreshold);
    }
    co_await engine::WaitRealSeconds{3};
    // Reached even when the controller was gone and nothing was requested, so the panel can still
    // be dismissed by hand.
    show(CloseButton, true);
}

// Unsubscribes before rescheduling, so each shown ad leads to one new round. The next interval is
// counted from the close, not from the moment the ad appeared.
void PB_IntervalAd::OnInterstitialClose() {
    AdHarbor::OnInterstitialAdClosed.unsubscribe(closeSubscription_);
    closeSubscription_ = 0;
    CloseAdPanel();
    Reschedule();
}

// Hides the panel without scheduling anything, so pressing the close button does not start a round
// by itself.
void PB_IntervalAd::CloseAdPanel() {
    show(LoadingPanel, false);
    show(CloseButton, false);
}
