#pragma once
// Device services the game asks the platform for: alert dialogues, the share sheet, the in-app
// review prompt and the system browser. Callbacks arrive on the main thread. Reach the active
// backend through NativeServices::platform().

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// A modal alert: title, message and its buttons in display order.
struct NativeAlert {
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
};

/// Called once with the pressed button's index and label.
using AlertCallback = std::function<void(int buttonIndex, const std::string& buttonLabel)>;

/// How a share sheet ended.
enum class ShareResult { Done, Cancelled, NoResult };

/// What a share sheet offers: a text, an optional subject and an optional link.
struct ShareContent {
    std::string text;
    std::string subject;
    std::string url;
};

using ShareCallback = std::function<void(ShareResult)>;

/// Name of a share result: "Done", "Cancelled", "NoResult".
std::string_view shareResultName(ShareResult result);

class NativePlatform {
public:
    virtual ~NativePlatform() = default;

    /// Shows `alert`; `onPressed` (may be empty) runs when a button is pressed.
    virtual void showAlert(NativeAlert alert, AlertCallback onPressed) = 0;
    /// Opens the share sheet; `onFinished` (may be empty) reports how it ended.
    virtual void share(ShareContent content, ShareCallback onFinished) = 0;
    /// Asks the platform to show its in-app review prompt (it may decide not to).
    virtual void requestReview() = 0;
    /// Opens `url` in the system browser.
    virtual void openUrl(std::string_view url) = 0;

    /// The dialogue waiting for an answer from a script or console, if the backend has one.
    virtual const NativeAlert* pendingDialog() const { return nullptr; }
    /// Presses `buttonLabel` on the pending dialogue; false (with an error line) when impossible.
    virtual bool answer(std::string_view buttonLabel);
};

} // namespace engine
