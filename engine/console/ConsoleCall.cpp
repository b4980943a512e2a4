/*
 * Holds the words of one command and collects what its handler asks for. Number readers accept a
 * word only as a whole and give nullopt otherwise, so handlers can test before they act. Wait
 * requests build up in a ConsoleResult that the console hands on after the handler succeeds.
 */
#include "engine/console/ConsoleCall.h"

#include <charconv>
#include <cmath>

namespace engine {

namespace {

// Where the number's text starts: past one optional '+', which another sign may not follow.
const char* numberStart(const std::string& s) {
    // std::from_chars takes a minus but no plus, so the plus is skipped here: "+5" is read as "5".
    // "+-5" gives null, as it would otherwise pass as -5.
    if (s.empty() || s[0] != '+') return s.data();
    return s.size() > 1 && s[1] == '-' ? nullptr : s.data() + 1;
}

} // namespace

ConsoleCall::ConsoleCall(std::string name, std::vector<std::string> args, int lineNumber)
    : name_(std::move(name)), args_(std::move(args)), lineNumber_(lineNumber) {}

const std::string& ConsoleCall::operator[](std::size_t i) const {
    // Static, so the reference returned for a missing word stays valid.
    static const std::string empty;
    return i < args_.size() ? args_[i] : empty;
}

std::optional<int> ConsoleCall::intArg(std::size_t i) const {
    if (i >= args_.size()) return std::nullopt;
    const std::string& s = args_[i];
    const char* first = numberStart(s);
    if (!first) return std::nullopt;
    int value = 0;
    auto [end, ec] = std::from_chars(first, s.data() + s.size(), value);
    // Out-of-range values, trailing characters ("5x") and a lone "+" all fail here.
    if (ec != std::errc() || end != s.data() + s.size() || first == s.data() + s.size()) return std::nullopt;
    return value;
}

std::optional<float> ConsoleCall::floatArg(std::size_t i) const {
    if (i >= args_.size()) return std::nullopt;
    const std::string& s = args_[i];
    const char* first = numberStart(s);
    if (!first) return std::nullopt;
    float value = 0;
    auto [end, ec] = std::from_chars(first, s.data() + s.size(), value, std::chars_format::general);
    // The finite check is needed because from_chars also reads "inf" and "nan".
    if (ec != std::errc() || end != s.data() + s.size() || first == s.data() + s.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool ConsoleCall::fail(std::string reason) {
    failure_ = std::move(reason);
    return false;
}

void ConsoleCall::waitFrames(int n) {
    // Requests add up: 1 and then 2 give 3 frames. Zero and negative counts are ignored.
    if (n > 0) result_.frames += n;
}

void ConsoleCall::waitRealSeconds(double seconds) {
    if (seconds > 0) result_.realSeconds += seconds;
}

void ConsoleCall::waitUntil(std::function<bool()> cond, std::string failure, double timeout) {
    // Unlike the waits above, a second call replaces the first condition.
    result_.until = std::move(cond);
    result_.untilFailure = std::move(failure);
    result_.untilTimeout = timeout;
}

void ConsoleCall::quit() { result_.status = ConsoleResult::Status::Quit; }

} // namespace engine
