/*
 * Handles copying, sharing, rating and opening links on the desktop, with alerts as the dialogs.
 * The browser and clipboard are functions in the options, which the constructor fills with SDL
 * versions where they are empty. Button presses come back through alert callbacks, which lead on
 * to copy or openUrl. Those callbacks capture `this`, so the platform has to outlive an alert that
 * can still call back.
 */
#include "engine/desktop/DesktopPlatform.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"

#include <SDL2/SDL.h>

#include <memory>

namespace engine {

namespace {

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Success means that SDL handed the address over, not that a page was shown. `error` may be null.
bool sdlBrowser(const std::string& url, std::string* error) {
    if (SDL_OpenURL(url.c_str()) == 0) return true;
    if (error) *error = SDL_GetError();
    return false;
}

// Reads the clipboard back after writing, so that copy can compare what it holds with what was
// asked. SDL allocates the returned text, hence SDL_free.
std::string sdlClipboard(const std::string& text) {
    if (SDL_SetClipboardText(text.c_str()) != 0) return {};
    char* held = SDL_GetClipboardText();
    std::string out = held ? held : "";
    SDL_free(held);
    return out;
}

} // namespace

DesktopPlatform::DesktopPlatform(Options options) : options_(std::move(options)) {
    // After this the other methods call both functions without checking for empty ones.
    if (!options_.browser) options_.browser = sdlBrowser;
    if (!options_.clipboard) options_.clipboard = sdlClipboard;
}

void DesktopPlatform::copy(const std::string& text) {
    const std::string held = options_.clipboard(text);
    if (held == text) Log::info("native: copied " + quoted(text) + " to the clipboard");
    else Log::warning("native: the clipboard did not take " + quoted(text));
}

void DesktopPlatform::share(ShareContent content, ShareCallback onFinished) {
    Log::info("native: share " + quoted(content.text) + " " + quoted(content.subject) + " " + quoted(content.url));
    std::string message = content.subject.empty() ? content.text : content.subject + "\n" + content.text;
    if (!content.url.empty()) message += "\n" + content.url;
    // A link takes precedence: with a url only the url is copied, although the alert also shows
    // the subject and text. The button label follows the same choice.
    const std::string copied = content.url.empty() ? content.text : content.url;
    const std::string copyLabel = content.url.empty() ? "Copy text" : "Copy link";
    // Held by shared_ptr so that copies of the alert's callback refer to the same ShareCallback.
    auto finished = std::make_shared<ShareCallback>(std::move(onFinished));
    showAlert({"Share", message, {copyLabel, "Close"}}, [this, copied, finished](int index, const std::string&) {
        // Index 0 is the copy button; any other index counts as cancelled. The caller's callback
        // may be empty and runs after the copy.
        const ShareResult result = index == 0 ? ShareResult::Done : ShareResult::Cancelled;
        if (result == ShareResult::Done) copy(copied);
        Log::info("native: share -> " + std::string(shareResultName(result)));
        if (*finished) (*finished)(result);
    });
}

void DesktopPlatform::requestReview() {
    // The base class is told of the request whether or not there is a store page.
    HeadlessPlatform::requestReview();
    const std::string page = options_.storePage ? options_.storePage() : std::string();
    const std::string title = "Rate " + Application::productName();
    if (page.empty()) {
        showAlert({title, "This build has no store page to rate it on.", {"Ok"}}, {});
        return;
    }
    showAlert({title, "A rating on the store page helps the game:\n" + page, {"Open store page", "Not now"}},
              [this, page](int index, const std::string&) {
                  // Going through openUrl gives the store page the same logging, and the same
                  // offer to copy the address when no browser opens.
                  if (index == 0) openUrl(page);
              });
}

void DesktopPlatform::openUrl(std::string_view url) {
    HeadlessPlatform::openUrl(url);
    if (url.empty()) {
        showAlert({"Nothing to open", "This link has no address.", {"Ok"}}, {});
        return;
    }
    // An owned copy, because the callback below can run after the memory behind `url` is gone.
    const std::string address(url);
    std::string error;
    // Both alerts below put "Copy link" first, so one callback serves success and failure.
    auto copyOnFirst = [this, address](int index, const std::string&) {
        if (index == 0) copy(address);
    };
    if (options_.browser(address, &error)) {
        Log::info("native: the browser took " + quoted(address));
        showAlert({"Opened in your browser", address, {"Copy link", "Ok"}}, copyOnFirst);
        return;
    }
    // The reason is added in brackets only when the browser function supplied one.
    Log::warning("native: no browser opened " + quoted(address) + (error.empty() ? "" : " (" + error + ")"));
    showAlert({"Could not open the link", "No browser opened it. Copy the address into one:\n" + address, {"Copy link", "Close"}},
              copyOnFirst);
}

} // namespace engine
