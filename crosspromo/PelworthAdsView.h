#pragma once
// What every cross-promotion view shares: the title it shows, the star rating and the click
// through to the title's store page, reported to the mediation controller.

#include "crosspromo/PelworthAds.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "framework/core/SharedEnums.h"

#include <memory>
#include <string>
#include <string_view>

class PelworthAdsView : public engine::Component {
public:
    std::string appURL;
    std::string appName;
    engine::Handle<PelworthAds> _pelworthAds;

    /// Opens the store page and reports the click; an address that is no web page is refused.
    void OpenURL();
    /// True for an http(s) address of printable characters.
    static bool IsStoreAddress(std::string_view url);
    /// Presses the view's download button as a player would (scripts, tests).
    bool PressDownload();

protected:
    /// The kind this view reports.
    virtual AdTypes Kind() const = 0;
    virtual engine::Handle<engine::Button> DownloadButton() const = 0;
    /// Fills the star bar and the review count.
    static void SetAppRating(engine::Handle<engine::Image> fill, engine::Handle<engine::Text> value);
    /// Binds the download button once, however often the view is rebuilt.
    void BindDownload();
    void ReportDisplay();
    static void SetText(engine::Handle<engine::Text> label, const std::string& text);
    static void SetTexture(engine::Handle<engine::RawImage> image, std::shared_ptr<engine::Texture> texture);
    PelworthAdsHost& Host();

private:
    bool downloadBound_ = false;
    PelworthAdsHost fallbackHost_;
};
