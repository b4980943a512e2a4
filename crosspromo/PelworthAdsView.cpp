/*
 * Turns a press of the download button into an opened store page and a click report, and fills the
 * widgets that a derived view hands over. Derived views supply the button and the ad kind through
 * virtual methods. Reports go to the host of the linked ads object, or to one held by the view
 * itself when that handle yields nothing. Widget handles are resolved at each use and skipped when
 * null.
 */
#include "crosspromo/PelworthAdsView.h"

#include "crosspromo/PelworthUtils.h"
#include "engine/native/NativeServices.h"
#include "framework/core/SharedUtils.h"

bool PelworthAdsView::IsStoreAddress(std::string_view url) {
    // The scheme test is case-sensitive, and an address of exactly 2048 bytes still passes.
    if (!(url.starts_with("https://") || url.starts_with("http://")) || url.size() > 2048) return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c >= 0x7f) return false;
    return true;
}

void PelworthAdsView::OpenURL() {
    // The address comes from the server: only web pages open, never another scheme or app.
    if (!IsStoreAddress(appURL)) {
        SharedUtils::ShowWarning_AH("Store address of " + appName + " refused: not an http(s) address");
        return;
    }
    engine::NativeServices::platform().openUrl(appURL);
    Host().CrossPromoAdClicked(Kind(), appName);
}

bool PelworthAdsView::PressDownload() {
    engine::Button* b = DownloadButton().get();
    return b && b->press();
}

void PelworthAdsView::SetAppRating(engine::Handle<engine::Image> fill, engine::Handle<engine::Text> value) {
    if (engine::Image* f = fill.get()) f->setFillAmount(PelworthUtils::GetAppRatingFill());
    SetText(value, PelworthUtils::GetAppRatingValue());
}

void PelworthAdsView::BindDownload() {
    // The flag is set only once a button was found and subscribed, so a call that comes too early
    // can be repeated later.
    if (downloadBound_) return;
    if (engine::Button* b = DownloadButton().get()) {
        b->onClick.subscribe([this] { OpenURL(); }, this);
        downloadBound_ = true;
    }
}

void PelworthAdsView::ReportDisplay() { Host().CrossPromoAdDisplayed(Kind(), appName); }

void PelworthAdsView::SetText(engine::Handle<engine::Text> label, const std::string& text) {
    if (engine::Text* t = label.get()) t->setText(text);
}

void PelworthAdsView::SetTexture(engine::Handle<engine::RawImage> image, std::shared_ptr<engine::Texture> texture) {
    if (engine::RawImage* i = image.get()) i->setTexture(std::move(texture));
}

PelworthAdsHost& PelworthAdsView::Host() {
    if (PelworthAds* ads = _pelworthAds.get()) return ads->Host();
    return fallbackHost_;
}
