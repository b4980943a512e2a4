/*
 * Draws what the test ad network and the test SDKs report: a full screen for the ad being shown
 * and placeholder plates for the banner and the medium rectangle. Create() builds the objects
 * once, all switched off, and update() then polls the network and both SDKs each frame and copies
 * their state to the screen. Control flows back in two places: the close button closes the
 * network's ad, and the watch time counted here can complete one. The SDKs never call the overlay.
 */
#include "mediation/TestAdOverlay.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/storage/JsonRecord.h"
#include "engine/time/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "mediation/AdServices.h"
#include "mediation/TestAdMobSdk.h"
#include "mediation/TestMediationSdk.h"

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

using engine::GameObject;
using engine::Handle;
using engine::Vec2;

namespace {

// Drawn above every screen of the game.
constexpr int kSortOrder = 1000;

std::map<std::string, std::string> loadTexts() {
    // String values from the asset replace these one by one, and values of other types are
    // skipped. The five keys are present whatever the asset holds, which the texts.at() calls in
    // Create() rely on.
    std::map<std::string, std::string> texts{{"Title", "Test Ad"},
                                             {"Close", "Close"},
                                             {"Banner", "Test Ad: banner"},
                                             {"Mrec", "Test Ad: medium rectangle"},
                                             {"Countdown", "Reward in {s} s"}};
    std::optional<std::string> text = engine::Resources::loadText(TestAdOverlay::TextsAsset);
    std::optional<nlohmann::json> j = text ? engine::parseJson(*text) : std::nullopt;
    if (!j || !j->is_object()) {
        engine::Log::warning(std::string("test ads: no texts at \"") + TestAdOverlay::TextsAsset + "\"; built-in words used");
        return texts;
    }
    for (const auto& [k, v] : j->items())
        if (v.is_string()) texts[k] = v.get<std::string>();
    return texts;
}

// With both anchors on one point, size is the object's own size. With anchors {0, 0} and {1, 1}, a
// size of {0, 0} fills the parent, which is how the ad screen and the plate labels are laid out.
Handle<GameObject> rect(const std::string& name, Handle<GameObject> parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
                        Vec2 position, Vec2 size) {
    Handle<GameObject> o = GameObject::create(name, parent);
    auto& rt = o->addComponent<engine::RectTransform>();
    rt.setAnchors(anchorMin, anchorMax);
    rt.setPivot(pivot);
    rt.setAnchoredPosition(position);
    rt.setSizeDelta(size);
    return o;
}

// Returns the Text rather than its object, so that Create() can keep it and update() can change
// the wording later.
Handle<engine::Text> label(const std::string& name, Handle<GameObject> parent, std::string text, int size, engine::Color color,
                           Vec2 anchorMin, Vec2 anchorMax, Vec2 position, Vec2 sizeDelta) {
    Handle<GameObject> o = rect(name, parent, anchorMin, anchorMax, {0.5f, 0.5f}, position, sizeDelta);
    auto& t = o->addComponent<engine::Text>(std::move(text));
    t.setFontSize(size);
    t.setColor(color);
    t.setCentred(true);
    return Handle<engine::Text>(&t);
}

// Anchor of an SDK position (0 top, 1 bottom, 2 top-left, 3 top-right, 4 bottom-left,
// 5 bottom-right, 6 centre).
Vec2 anchorOf(int position) {
    // Position 1 has no case of its own: it shares the default, bottom centre, with numbers
    // outside the list. In the anchors, y 1 is the top edge and y 0 the bottom.
    switch (position) {
    case 0: return {0.5f, 1};
    case 2: return {0, 1};
    case 3: return {1, 1};
    case 4: return {0, 0};
    case 5: return {1, 0};
    case 6: return {0.5f, 0.5f};
    default: return {0.5f, 0};
    }
}

// The pivot follows the anchor so that the view's own edge meets the parent's: at {1, 1} its
// top-right corner sits in the top-right corner, where a centred pivot would leave part of it
// outside. The object must have a RectTransform, as those made by rect() do.
void place(GameObject& o, Vec2 anchor) {
    auto* rt = o.getComponent<engine::RectTransform>();
    rt->setAnchors(anchor, anchor);
    rt->setPivot(anchor);
}

} // namespace

TestAdOverlay* TestAdOverlay::Find() {
    if (!engine::Engine::exists()) return nullptr;
    return engine::SceneManager::get().findObjectOfType<TestAdOverlay>(true);
}

TestAdOverlay& TestAdOverlay::Create() {
    // Calling this again returns the overlay already there, so there is no second set of plates
    // and no second watch count.
    if (TestAdOverlay* existing = Find()) return *existing;
    const auto texts = loadTexts();
    const engine::Color ink{0.1f, 0.1f, 0.12f, 1};
    Handle<GameObject> root = GameObject::create("TestAdOverlay");
    root->addComponent<engine::Canvas>().setSortOrder(kSortOrder);
    // Ads can outlast a scene change, so the overlay has to as well.
    root->dontDestroyOnLoad();
    auto& overlay = root->addComponent<TestAdOverlay>();
    overlay.countdownFormat_ = texts.at("Countdown");

    // Placeholders: a light plate with its label, where the SDK put the view.
    auto placeholder = [&](const char* name, const std::string& text, Vec2 size) {
        // The bottom-centre anchor is only a starting value; update() places a plate anew while
        // its view is visible.
        Handle<GameObject> o = rect(name, root, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 0}, size);
        o->addComponent<engine::Image>().setColor({0.93f, 0.9f, 0.72f, 1});
        label("Label", o, text, 16, ink, {0, 0}, {1, 1}, {0, 0}, {0, 0});
        o->setActive(false);
        return o;
    };
    overlay.Banner = placeholder("TestAdBanner", texts.at("Banner"), {468, 60});
    overlay.Mrec = placeholder("TestAdMrec", texts.at("Mrec"), {300, 250});

    Handle<GameObject> screen = rect("TestAdScreen", root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    screen->addComponent<engine::Image>().setColor({0.97f, 0.95f, 0.85f, 1});
    label("TestAdTitle", screen, texts.at("Title"), 48, ink, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 80}, {600, 70});
    overlay.Kind = label("TestAdKind", screen, "", 24, ink, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 20}, {600, 36});
    overlay.Countdown = label("TestAdCountdown", screen, "", 22, ink, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -30}, {600, 34});
    Handle<GameObject> close = rect("TestAdCloseBtn", screen, {1, 1}, {1, 1}, {1, 1}, {-20, -20}, {140, 44});
    close->addComponent<engine::Image>();
    auto& button = close->addComponent<engine::Button>();
    label("Label", close, texts.at("Close"), 18, ink, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    Handle<TestAdOverlay> self(&overlay);
    // The handler holds a handle instead of the reference, and does nothing once the handle no
    // longer leads to an overlay.
    button.onClick.subscribe([self] {
        if (TestAdOverlay* o = self.get()) o->Close();
    });
    overlay.Screen = screen;
    overlay.CloseBtn = close;
    screen->setActive(false);
    return overlay;
}

void TestAdOverlay::Close() { AdServices::current().network().close(); }

void TestAdOverlay::update() {
    // The services are fetched anew each frame rather than kept, so the overlay follows whichever
    // are current.
    AdServices& ads = AdServices::current();
    TestAdNetwork& net = ads.network();
    const bool showing = net.isShowing();
    // The active state is set only when it differs, here and for both plates, which spares a call
    // in every unchanged frame.
    if (Screen && Screen->activeSelf() != showing) Screen->setActive(showing);
    if (showing) {
        // A new ad starts its own count (one closed and another shown between two frames too).
        if (net.shownCount() != shownSeen_) {
            shownSeen_ = net.shownCount();
            watched_ = 0;
            if (Kind) Kind->setText(net.showingKind());
        }
        // The video runs on real time: pausing the game does not stop it.
        watched_ += engine::Time::unscaledDeltaTime();
        const bool rewarded = net.showingKind() == "rewarded video";
        if (Countdown) {
            // Stays empty for an ad without a countdown, which also wipes the text the previous ad
            // left.
            std::string text;
            if (rewarded) {
                text = countdownFormat_;
                // Rounded up, so the count reaches 0 only when the time is used up: with
                // rewardSeconds at 5 and 2.7 s watched, 2.3 s remain and "3" is shown. The lower
                // bound of 0 keeps a late frame from showing a negative number.
                const std::string left = std::to_string(static_cast<int>(std::ceil(std::max(0.0, rewardSeconds - watched_))));
                // Only the first "{s}" is replaced, and a text without one is shown as it stands.
                if (auto at = text.find("{s}"); at != std::string::npos) text.replace(at, 3, left);
            }
            Countdown->setText(text);
        }
        // complete() gives the reward and then closes the ad. The screen object stays on until the
        // next update(), because showing was read before this.
        if (rewarded && watched_ >= rewardSeconds) net.complete();
    }
    // Without a test mediation SDK the banner plate is left as it is; the same holds for the Mrec
    // plate and the test AdMob SDK below.
    if (TestMediationSdk* mediation = ads.testMediation(); mediation && Banner) {
        const bool on = mediation->bannerVisible();
        // The two numberings differ: mediation counts 1 as top and 2 as bottom, anchorOf() 0 as
        // top and 1 as bottom. So 1 becomes 0, and other values become 1.
        if (on) place(*Banner, anchorOf(mediation->lastBannerPosition() == 1 ? 0 : 1));
        if (Banner->activeSelf() != on) Banner->setActive(on);
    }
    if (TestAdMobSdk* admob = ads.testAdMob(); admob && Mrec) {
        const auto at = admob->visibleAt(AdMobFormat::Mrec);
        // No conversion here: the enum's numbers go straight to anchorOf(), so the two lists have
        // to stay in step.
        if (at) place(*Mrec, anchorOf(static_cast<int>(*at)));
        if (Mrec->activeSelf() != at.has_value()) Mrec->setActive(at.has_value());
    }
}
