#pragma once
// The platform services of the desktop window. Alerts wait as headless ones do and DialogOverlay
// draws them; the share sheet, the review prompt and the browser answer with dialogues of their
// own: the shared text and link with a button that copies it, the store page to rate the game
// on, and what was opened in the browser (or, when none took it, the address to copy). Every
// request still logs its "native:" line, so scripts read a desktop run as they read a headless one.

#include "engine/native/HeadlessPlatform.h"

#include <functional>
#include <string>

namespace engine {

class DesktopPlatform : public HeadlessPlatform {
public:
    struct Options {
        /// The store page "Rate us" leads to ("" when this build has none); asked at each prompt.
        std::function<std::string()> storePage;
        /// Hands `url` to the system browser; false with the reason when nothing took it.
        /// Default: SDL_OpenURL.
        std::function<bool(const std::string& url, std::string* error)> browser;
        /// Puts `text` on the clipboard and returns what the clipboard holds afterwards.
        /// Default: SDL's clipboard.
        std::function<std::string(const std::string& text)> clipboard;
    };

    explicit DesktopPlatform(Options options = {});

    /// A dialogue with the text and the link: "Copy link" (or "Copy text" without a link) puts it
    /// on the clipboard and ends the share Done; "Close" ends it Cancelled.
    void share(ShareContent content, ShareCallback onFinished) override;
    /// The store page to rate the game on, opened by "Open store page"; without one, says so.
    void requestReview() override;
    /// Hands the address to the browser, then tells the player what was opened, or that nothing
    /// opened it, with "Copy link" either way.
    void openUrl(std::string_view url) override;

private:
    void copy(const std::string& text);

    Options options_;
};

} // namespace engine
