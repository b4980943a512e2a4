/*
 * Builds the ad views' node trees in code and registers them as resource templates. Register reads
 * the labels once and stores a factory for each view and orientation; a factory carries its own
 * copy of the texts and builds when it is called with a parent. It makes a canvas root at design
 * size, adds the view component, points the view's handles at the nodes it creates and scales the
 * whole tree last. The labels for a title's name, promo line and rating start empty because the
 * view writes them when its ad is created.
 */
#include "crosspromo/PelworthAdsTemplates.h"

#include "crosspromo/PelworthAds.h"
#include "crosspromo/PelworthAdsBanner.h"
#include "crosspromo/PelworthAdsIcon.h"
#include "crosspromo/PelworthAdsInterstitial.h"
#include "crosspromo/PelworthAdsInterstitialVideo.h"
#include "crosspromo/PelworthAdsNative.h"
#include "crosspromo/PelworthAdsNativeVideo.h"
#include "crosspromo/PelworthAdsVideo.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/storage/JsonRecord.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/video/VideoPlayer.h"
#include "framework/audio/PB_SFXController.h"

#include <string>

namespace {

using engine::GameObject;
using engine::Handle;
using engine::Vec2;

// The initial values stand when the asset can't be used. fields pairs each member with its key in
// the asset, so a new member is read from there only once it has a line in it.
struct Texts {
    std::string Download = "Play now";
    std::string Replay = "Replay";
    std::string Loading = "Loading";
    std::string Close = "X";
    float IconTime = 12;
    template <class F> void fields(F&& f) {
        f("Download", Download);
        f("Replay", Replay);
        f("Loading", Loading);
        f("Close", Close);
        f("IconTime", IconTime);
    }
};

// A missing asset, text that doesn't parse and JSON that isn't an object all end in the same
// warning, with the built-in values kept.
Texts loadTexts() {
    Texts texts;
    std::optional<std::string> text = engine::Resources::loadText(PelworthAdsTemplates::TextsPath);
    std::optional<nlohmann::json> json = text ? engine::parseJson(*text) : std::nullopt;
    if (json && json->is_object()) engine::readJson(*json, texts);
    else engine::Log::warning("Cross-promotion view texts not found or unreadable; using the built-in labels");
    // The range is tested in negated form so that NaN, which fails every such comparison, is
    // replaced too. 0.5 and 7200 become 12, while 1 and 3600 pass.
    if (!(texts.IconTime >= 1 && texts.IconTime <= 3600)) texts.IconTime = 12; // a refresh storm or never
    return texts;
}

// Takes position and size in design units, so it has to be called before fitToScreen, which
// converts them.
Handle<GameObject> node(const std::string& name, Handle<GameObject> parent, Vec2 pos, Vec2 size) {
    Handle<GameObject> obj = GameObject::create(name, parent);
    auto& rect = obj->addComponent<engine::RectTransform>();
    rect.setAnchoredPosition(pos);
    rect.setSizeDelta(size);
    return obj;
}

Handle<engine::Text> label(const std::string& name, const std::string& text, Handle<GameObject> parent, Vec2 pos, Vec2 size) {
    return node(name, parent, pos, size)->addComponent<engine::Text>(text).handleAs<engine::Text>();
}

Handle<engine::RawImage> picture(const std::string& name, Handle<GameObject> parent, Vec2 pos, Vec2 size) {
    return node(name, parent, pos, size)->addComponent<engine::RawImage>().handleAs<engine::RawImage>();
}

// The Filled type lets the image be shown in part, for the rating stars and CloseFill.
Handle<engine::Image> fill(const std::string& name, Handle<GameObject> parent, Vec2 pos, Vec2 size) {
    auto& image = node(name, parent, pos, size)->addComponent<engine::Image>();
    image.setType(engine::Image::Type::Filled);
    return image.handleAs<engine::Image>();
}

// The caption is a child node as large as the button, so it moves with the button; the handle
// returned is the button's, not the caption's.
Handle<engine::Button> button(const std::string& name, const std::string& text, Handle<GameObject> parent, Vec2 pos, Vec2 size) {
    Handle<GameObject> obj = node(name, parent, pos, size);
    auto& b = obj->addComponent<engine::Button>();
    label("Text", text, obj, {0, 0}, size);
    return b.handleAs<engine::Button>();
}

// The views are drawn at 1920 x 1080 (1080 x 1920 upright); the UI lays out on a canvas 720
// units high, so each view is scaled down to it once built.
constexpr float kScreenUnits = 720;

// The order layers the ad views: 800 for the native ones, 850 for the video, 900 for icon and
// banner and 950 for the interstitials, which therefore lie above the others.
Handle<GameObject> canvasRoot(const std::string& name, Handle<GameObject> parent, bool landscape, int order) {
    Handle<GameObject> root = GameObject::create(name, parent);
    auto& canvas = root->addComponent<engine::Canvas>();
    canvas.setSortOrder(order);
    canvas.setSize(landscape ? Vec2{1920, 1080} : Vec2{1080, 1920});
    return root;
}

Handle<GameObject> fitToScreen(Handle<GameObject> root) {
    engine::Canvas* canvas = root->getComponent<engine::Canvas>();
    const Vec2 design = canvas->size();
    const float k = kScreenUnits / design.y;
    canvas->setSize({design.x * k, design.y * k});
    // Position and size shrink by the same factor, which keeps the proportions: the 90-unit close
    // button becomes 60 in landscape. Nodes are changed in place, so the handles already stored in
    // the view still point at them.
    root->forEachInHierarchy([k](GameObject& o) {
        if (auto* rect = o.getComponent<engine::RectTransform>()) {
            const Vec2 p = rect->anchoredPosition(), s = rect->sizeDelta();
            rect->setAnchoredPosition({p.x * k, p.y * k});
            rect->setSizeDelta({s.x * k, s.y * k});
        }
    });
    return root;
}

// The player draws into its own texture, which the view's video surface shows; its sound goes
// through the effects group of the game's mixer when there is one.
Handle<engine::VideoPlayer> videoSurface(Handle<GameObject> owner, Handle<engine::RawImage> surface, int w, int h) {
    auto& sound = owner->addComponent<engine::AudioSource>();
    sound.setPlayOnAwake(false);
    // With no controller or no mixer the source simply keeps its default output.
    if (PB_SFXController* sfx = PB_SFXController::Instance(); sfx && sfx->SoundMixer)
        sound.setOutputAudioMixerGroup(sfx->SoundMixer->group("SFX"));
    auto& player = owner->addComponent<engine::VideoPlayer>();
    player.setAudioOutput(sound.handleAs<engine::AudioSource>());
    // The address of the video is not known until the view's ad is created, so nothing may start
    // playing here.
    player.setPlayOnAwake(false);
    // This one texture joins the two sides: the player draws into it and the surface shows it. w
    // and h are its own pixels, which fitToScreen does not scale.
    auto target = std::make_shared<engine::Texture>();
    target->width = w;
    target->height = h;
    target->name = "VideoTarget";
    player.setTargetTexture(target);
    if (engine::RawImage* s = surface.get()) s->setTexture(target);
    return player.handleAs<engine::VideoPlayer>();
}

// The value sits directly right of the stars: the 200-wide fill ends 100 units right of pos, and
// the 120-wide label centred at 160 begins there.
void stars(PelworthAdData& c, Handle<GameObject> root, Vec2 pos) {
    c.RateStarsFill = fill("RateStars", root, pos, {200, 36});
    c.RateStarsValue = label("RateStarsValue", "", root, {pos.x + 160, pos.y}, {120, 36});
}

engine::Resources::Template icon(bool landscape, Texts t) {
    return [landscape, t](Handle<GameObject> parent) {
        Handle<GameObject> root = canvasRoot("PelworthIconAd", parent, landscape, 900);
        // Both positions leave 30 units between the 220-wide panel and the left screen edge: -820
        // - 110 = -930 against -960 in landscape, -400 - 110 = -510 against -540 upright.
        Handle<GameObject> panel = node("Panel", root, landscape ? Vec2{-820, 380} : Vec2{-400, 780}, {220, 300});
        auto& view = root->addComponent<PelworthAdsIcon>();
        view.IconTime = t.IconTime;
        // The whole card is the button; what it shows sits on its face, so a click anywhere on
        // the card goes through.
        Handle<GameObject> card = node("DownloadBtn", panel, {0, 0}, {220, 300});
        view.Components.DownloadBtn = card->addComponent<engine::Button>().handleAs<engine::Button>();
        view.Components.Icon = picture("Icon", card, {0, 40}, {180, 180});
        view.Components.Name = label("Name", "", card, {0, -70}, {220, 40});
        view.Components.RateStarsFill = fill("RateStars", card, {0, -110}, {160, 30});
        view.Components.RateStarsValue = label("RateStarsValue", "", card, {0, -140}, {160, 30});
        return fitToScreen(root);
    };
}

engine::Resources::Template banner(bool landscape, Texts t) {
    return [landscape, t](Handle<GameObject> parent) {
        Handle<GameObject> root = canvasRoot("PelworthBannerAd", parent, landscape, 900);
        const float w = landscape ? 1280.0f : 1080.0f;
        Handle<GameObject> strip = node("Strip", root, {0, landscape ? -480.0f : -880.0f}, {w, 140});
        auto& view = root->addComponent<PelworthAdsBanner>();
        PelworthAdData& c = view.Components;
        // The contents are placed from the strip's ends by w / 2, so the same offsets serve both
        // widths: the icon's centre is at -560 for 1280 and at -460 for 1080.
        c.Icon = picture("Icon", strip, {-w / 2 + 80, 0}, {120, 120});
        c.Name = label("Name", "", strip, {-w / 2 + 360, 30}, {400, 50});
        // Positions are centres, so the wider promo line needs a larger x to share the name's left
        // edge: 360 - 200 and 460 - 300 both give 160 from the strip's end. Changing a width means
        // moving x by half the difference.
        c.PromoText = label("PromoText", "", strip, {-w / 2 + 460, -30}, {600, 50});
        stars(c, strip, {w / 2 - 520, 30});
        c.DownloadBtn = button("DownloadBtn", t.Download, strip, {w / 2 - 200, 0}, {240, 100});
        c.CloseBtn = button("CloseBtn", t.Close, strip, {w / 2 - 40, 50}, {50, 50});
        Handle<PelworthAdsBanner> self = view.handleAs<PelworthAdsBanner>();
        // The click handler holds a handle instead of a reference and resolves it on each click,
        // so it does nothing once the view is gone.
        c.CloseBtn->onClick.subscribe(
            [self] {
                if (PelworthAdsBanner* b = self.get()) b->CloseInterstitial();
            },
            &view);
        return fitToScreen(root);
    };
}

// Shared by both interstitials. It fills the same Components fields for each, and the video one
// relies on AdImage and AdBG being there when it returns.
void fullScreen(PelworthAdData& c, Handle<GameObject> root, bool landscape, const Texts& t) {
    const Vec2 size = landscape ? Vec2{1920, 1080} : Vec2{1080, 1920};
    c.AdBG = picture("AdBG", root, {0, 0}, size);
    c.AdImage = picture("AdImage", root, {0, landscape ? 80.0f : 200.0f}, landscape ? Vec2{1280, 720} : Vec2{1000, 1333});
    const float bottom = landscape ? -420.0f : -800.0f;
    c.Icon = picture("Icon", root, {-size.x / 2 + 160, bottom}, {160, 160});
    c.Name = label("Name", "", root, {-size.x / 2 + 520, bottom + 40}, {500, 60});
    c.PromoText = label("PromoText", "", root, {-size.x / 2 + 620, bottom - 40}, {700, 60});
    stars(c, root, {size.x / 2 - 700, bottom + 40});
    c.DownloadBtn = button("DownloadBtn", t.Download, root, {size.x / 2 - 220, bottom}, {320, 120});
    // Measured from the top right corner: in landscape the centre is at (880, 460), which leaves
    // 35 units between the 90-wide button and each of the two edges.
    c.CloseBtn = button("CloseBtn", t.Close, root, {size.x / 2 - 80, size.y / 2 - 80}, {90, 90});
    // A child of the close button with the same size, so it covers the button exactly; the button
    // has to be created first.
    c.CloseFill = fill("CloseFill", c.CloseBtn->gameObject().handle(), {0, 0}, {90, 90});
}

engine::Resources::Template interstitial(bool landscape, Texts t) {
    return [landscape, t](Handle<GameObject> parent) {
        Handle<GameObject> root = canvasRoot("PelworthInterstitialAd", parent, landscape, 950);
        auto& view = root->addComponent<PelworthAdsInterstitial>();
        fullScreen(view.Components, root, landscape, t);
        return fitToScreen(root);
    };
}

engine::Resources::Template interstitialVideo(bool landscape, Texts t) {
    return [landscape, t](Handle<GameObject> parent) {
        Handle<GameObject> root = canvasRoot("PelworthInterstitialVideoAd", parent, landscape, 950);
        auto& view = root->addComponent<PelworthAdsInterstitialVideo>();
        fullScreen(view.Components, root, landscape, t);
        // Must follow fullScreen, which creates the AdImage that serves as the video's surface.
        view.player = videoSurface(root, view.Components.AdImage, 1280, 720);
        // The background shows the player's texture as well, so one player feeds both pictures.
        if (engine::RawImage* bg = view.Components.AdBG.get()) bg->setTexture(view.player->targetTexture());
        view.VideoTimer = label("VideoTimer", "", root, {landscape ? -860.0f : -440.0f, landscape ? 460.0f : 880.0f}, {120, 60});
        Handle<GameObject> loader = node("LoaderPanel", root, {0, 0}, {400, 120});
        label("Text", t.Loading, loader, {0, 0}, {400, 120});
        view.LoaderPanel = loader;
        Handle<engine::Button> replay = button("ReplayButton", t.Replay, root, {0, 0}, {260, 120});
        // Kept as the object rather than the button, so that the view can switch it on and off
        // together with its caption.
        view.ReplayButton = replay->gameObject().handle();
        Handle<PelworthAdsInterstitialVideo> self = view.handleAs<PelworthAdsInterstitialVideo>();
        replay->onClick.subscribe(
            [self] {
                if (PelworthAdsInterstitialVideo* v = self.get()) v->ReplayVideo();
            },
            &view);
        return fitToScreen(root);
    };
}

engine::Resources::Template native(bool landscape, Texts t) {
    return [landscape, t](Handle<GameObject> parent) {
        Handle<GameObject> root = canvasRoot("PelworthNativeAd", parent, landscape, 800);
        Handle<GameObject> card = node("NativeObject", root, {0, 0}, {960, 720});
        auto& view = root->addComponent<PelworthAdsNative>();
        // The view sits on the root but moves only this card; everything the ad shows is a child
        // of the card and goes with it.
        view.NativeObject = card->getComponent<engine::RectTransform>()->handleAs<engine::RectTransform>();
        // AdBG, CloseBtn and CloseFill stay unset in this view, so code that works on its
        // Components must expect empty handles there.
        PelworthAdData& c = view.Components;
        c.AdImage = picture("AdImage", card, {0, 90}, {960, 540});
        c.Icon = picture("Icon", card, {-400, -270}, {120, 120});
        c.Name = label("Name", "", card, {-100, -240}, {400, 50});
        c.PromoText = label("PromoText", "", card, {-40, -300}, {520, 50});
        stars(c, card, {-100, -340});
        c.DownloadBtn = button("DownloadBtn", t.Download, card, {350, -280}, {240, 100});
        return fitToScreen(root);
    };
}

engine::Resources::Template nativeVideo(bool landscape, Texts t) {
    return [landscape, t](Handle<GameObject> parent) {
        Handle<GameObject> root = canvasRoot("PelworthNativeVideoAd", parent, landscape, 800);
        Handle<GameObject> card = node("NativeObject", root, {0, 0}, {960, 720});
        auto& view = root->addComponent<PelworthAdsNativeVideo>();
        view.NativeObject = card->getComponent<engine::RectTransform>()->handleAs<engine::RectTransform>();
        PelworthAdData& c = view.Components;
        c.AdImage = picture("AdImage", card, {0, 90}, {960, 540});
        // AdImage must exist by now, because it becomes the surface. The texture matches its 960 x
        // 540 design size.
        view.player = videoSurface(root, c.AdImage, 960, 540);
        c.Icon = picture("Icon", card, {-400, -270}, {120, 120});
        c.Name = label("Name", "", card, {-100, -240}, {400, 50});
        c.PromoText = label("PromoText", "", card, {-40, -300}, {520, 50});
        stars(c, card, {-100, -340});
        c.DownloadBtn = button("DownloadBtn", t.Download, card, {350, -280}, {240, 100});
        // Centred on the picture at the same (0, 90), so the loading text lies over the video's
        // place until the view hides it.
        Handle<GameObject> loader = node("LoaderPanel", card, {0, 90}, {400, 120});
        label("Text", t.Loading, loader, {0, 0}, {400, 120});
        view.LoaderPanel = loader;
        return fitToScreen(root);
    };
}

engine::Resources::Template video(bool landscape, Texts t) {
    return [landscape, t](Handle<GameObject> parent) {
        Handle<GameObject> root = canvasRoot("PelworthVideoAd", parent, landscape, 850);
        // In the corner beside the menu's column, which reaches 345 units (230 on screen) right of
        // the centre: the frame starts to its right with a little air.
        const Vec2 size{560, 350};
        // In landscape the left edge is at 650 - 280 = 370, which is 25 units clear of the menu's
        // column.
        Handle<GameObject> frame = node("VideoObject", root, landscape ? Vec2{650, -330} : Vec2{0, -600}, size);
        auto& view = root->addComponent<PelworthAdsVideo>();
        view.VideoObject = frame->getComponent<engine::RectTransform>()->handleAs<engine::RectTransform>();
        // The frame is the button; the picture sits on its face, and a strip under it names the
        // title on the left with the call to action on the right.
        Handle<GameObject> face = node("DownloadBtn", frame, {0, 0}, size);
        // No field of the view keeps this button; PelworthAdsVideo::DownloadButton finds it by
        // searching the children, so another button in this tree could be picked instead.
        face->addComponent<engine::Button>();
        // The strip takes the lowest 35 of 350 units, with its centre at -175 + 17.5 = -157.5. The
        // picture gets the other 315, moved up by 17.5, and 560 x 315 has the same 16:9 shape as
        // the 640 x 360 texture.
        const float strip = 35, stripY = -size.y / 2 + strip / 2;
        label("Text", t.Download, face, {size.x / 2 - 100, stripY}, {180, strip});
        Handle<engine::RawImage> surface = picture("Surface", face, {0, strip / 2}, {size.x, size.y - strip});
        view.player = videoSurface(root, surface, 640, 360);
        view.AppName = label("AppName", "", face, {-100, stripY}, {size.x - 220, strip});
        return fitToScreen(root);
    };
}

} // namespace

void PelworthAdsTemplates::Register() {
    // Read once for all factories, so a later change to the asset has no effect until Register
    // runs again.
    const Texts t = loadTexts();
    for (bool landscape : {true, false}) {
        // No separator is added after the root, so kTemplateRoot has to bring its own; the names
        // after base must match the paths that PelworthAds loads.
        const std::string base = std::string(PelworthAds::kTemplateRoot) + (landscape ? "Landscape" : "Portrait");
        engine::Resources::registerTemplate(base + "/IconAd", icon(landscape, t));
        engine::Resources::registerTemplate(base + "/BannerAd", banner(landscape, t));
        engine::Resources::registerTemplate(base + "/InterstitialAd", interstitial(landscape, t));
        engine::Resources::registerTemplate(base + "/InterstitialVideoAd", interstitialVideo(landscape, t));
        engine::Resources::registerTemplate(base + "/NativeAd", native(landscape, t));
        engine::Resources::registerTemplate(base + "/NativeVideoAd", nativeVideo(landscape, t));
        engine::Resources::registerTemplate(base + "/VideoAd", video(landscape, t));
    }
}

// Only the landscape icon is looked up, and it stands for the whole set: whoever brings that one
// template must bring the others too.
void PelworthAdsTemplates::RegisterIfMissing() {
    if (!engine::Resources::hasTemplate(std::string(PelworthAds::kTemplateRoot) + "Landscape/IconAd")) Register();
}
