#pragma once
// Platform services without a device: every request becomes an information line, alerts wait
// until a script or the console answers them ("answer Yes"), and the share sheet finishes at once
// with a configurable result.

#include "engine/native/NativePlatform.h"

#include <deque>
#include <string>
#include <vector>

namespace engine {

class HeadlessPlatform : public NativePlatform {
public:
    /// Logs "native: alert 'Title' 'Message' [Yes|No]" and keeps the alert until answered.
    /// An alert without buttons gets a single "Ok".
    void showAlert(NativeAlert alert, AlertCallback onPressed) override;
    /// Logs the share and reports shareResult() at once.
    void share(ShareContent content, ShareCallback onFinished) override;
    /// Logs "native: review prompt".
    void requestReview() override;
    /// Logs "native: open 'url'".
    void openUrl(std::string_view url) override;

    /// The oldest unanswered alert, or nullptr.
    const NativeAlert* pendingDialog() const override;
    /// Presses the pending alert's button with that label (exact, else ignoring letter case);
    /// the alert is closed before its callback runs, so the callback may show another one.
    bool answer(std::string_view buttonLabel) override;
    /// Number of unanswered alerts.
    std::size_t pendingCount() const { return pending_.size(); }

    /// Result every share reports (default Done).
    void setShareResult(ShareResult result) { shareResult_ = result; }
    ShareResult shareResult() const { return shareResult_; }

    /// What was asked for so far, for scripts and tests.
    const std::vector<ShareContent>& shares() const { return shares_; }
    const std::vector<std::string>& openedUrls() const { return openedUrls_; }
    int reviewRequests() const { return reviewRequests_; }

private:
    struct Pending {
        NativeAlert alert;
        AlertCallback onPressed;
    };
    std::deque<Pending> pending_;
    ShareResult shareResult_ = ShareResult::Done;
    std::vector<ShareContent> shares_;
    std::vector<std::string> openedUrls_;
    int reviewRequests_ = 0;
};

} // namespace engine
