/*
 * Records what the game asks of the device instead of doing it. Shares, opened links and review
 * requests are complete when the call returns, while alerts queue with their callbacks until
 * answer() presses a button on the oldest one.
 */
#include "engine/native/HeadlessPlatform.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cctype>

namespace engine {

namespace {

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// The buttons "Yes" and "No" give "[Yes|No]"; an empty list gives "[]".
std::string buttonList(const std::vector<std::string>& buttons) {
    std::string out = "[";
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (i) out += '|';
        out += buttons[i];
    }
    return out + "]";
}

// Sizes are compared first because this form of std::equal would read past a shorter `b`. The
// casts are needed since std::tolower is undefined for negative char values.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

void HeadlessPlatform::showAlert(NativeAlert alert, AlertCallback onPressed) {
    // answer() closes an alert only through a label it has, so each queued alert needs at least
    // one button.
    if (alert.buttons.empty()) alert.buttons.push_back("Ok");
    Log::info("native: alert " + quoted(alert.title) + " " + quoted(alert.message) + " " + buttonList(alert.buttons));
    pending_.push_back({std::move(alert), std::move(onPressed)});
}

void HeadlessPlatform::share(ShareContent content, ShareCallback onFinished) {
    Log::info("native: share " + quoted(content.text) + " " + quoted(content.subject) + " " + quoted(content.url) + " -> " +
              std::string(shareResultName(shareResult_)));
    // Stored before the callback runs, so the callback already finds this share in shares().
    shares_.push_back(std::move(content));
    if (onFinished) onFinished(shareResult_);
}

void HeadlessPlatform::requestReview() {
    ++reviewRequests_;
    Log::info("native: review prompt");
}

void HeadlessPlatform::openUrl(std::string_view url) {
    if (url.empty()) {
        Log::warning("native: open without an address ignored");
        return;
    }
    Log::info("native: open " + quoted(url));
    openedUrls_.emplace_back(url);
}

// The pointer survives newer alerts being appended to the deque, but not the answer that removes
// the front one.
const NativeAlert* HeadlessPlatform::pendingDialog() const { return pending_.empty() ? nullptr : &pending_.front().alert; }

bool HeadlessPlatform::answer(std::string_view buttonLabel) {
    if (pending_.empty()) {
        Log::error("native: no dialogue waits for an answer (answer " + quoted(buttonLabel) + ")");
        return false;
    }
    const auto& buttons = pending_.front().alert.buttons;
    // An exact label wins: with buttons "ok" and "OK", the answer "OK" picks index 1. Only without
    // one does letter case stop mattering, and then the first match counts.
    auto it = std::find(buttons.begin(), buttons.end(), buttonLabel);
    if (it == buttons.end())
        it = std::find_if(buttons.begin(), buttons.end(), [&](const std::string& b) { return sameIgnoringCase(b, buttonLabel); });
    if (it == buttons.end()) {
        Log::error("native: dialogue " + quoted(pending_.front().alert.title) + " has no button " + quoted(buttonLabel) + " " +
                   buttonList(buttons));
        return false;
    }
    // Taken as an index now, because the iterator points into the alert that is moved out next.
    const int index = static_cast<int>(it - buttons.begin());
    Pending answered = std::move(pending_.front());
    pending_.pop_front();
    const std::string& label = answered.alert.buttons[static_cast<std::size_t>(index)];
    Log::info("native: answered " + quoted(answered.alert.title) + " with " + quoted(label));
    // Answering "no" to [Yes|No] passes index 1 and the button's own spelling, "No".
    if (answered.onPressed) answered.onPressed(index, label);
    return true;
}

} // namespace engine
