/*
 * Sends each line through Log::write, which cuts overlong text, passes it to the tee if one is
 * set, then to either the sink or the stream. These outputs are function-local statics, so logging
 * works even from other static initialisers. LogCapture puts its own sink in place while it lives
 * and hands the old one back at its end.
 */
#include "engine/core/Log.h"

namespace engine {
namespace {

std::FILE*& stream() {
    static std::FILE* s = stderr;
    return s;
}

Log::Sink& sink() {
    static Log::Sink s;
    return s;
}

Log::Sink& tee() {
    static Log::Sink s;
    return s;
}

// "[level] text" and a line break.
void printLine(std::FILE* out, LogLevel level, std::string_view text) {
    std::string_view name = logLevelName(level);
    std::fprintf(out, "[%.*s] %.*s\n", static_cast<int>(name.size()), name.data(), static_cast<int>(text.size()), text.data());
}

} // namespace

std::string_view logLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::info(std::string_view text) { write(LogLevel::Info, text); }
void Log::warning(std::string_view text) { write(LogLevel::Warning, text); }
void Log::error(std::string_view text) { write(LogLevel::Error, text); }

// For example, "aéb" is 4 bytes; with maxBytes 2 the cut falls inside é, backs off to 1 and gives
// "a ... (3 more bytes)". The note comes on top of maxBytes.
std::string Log::excerpt(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    std::size_t cut = maxBytes;
    // Back off continuation bytes so no UTF-8 character is split.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + " ... (" + std::to_string(text.size() - cut) + " more bytes)";
}

void Log::write(LogLevel level, std::string_view whole) {
    // Owns the shortened text, since the view would dangle if it pointed at excerpt's temporary.
    std::string cut;
    std::string_view text = whole;
    if (whole.size() > kMaxLineBytes) text = cut = excerpt(whole);
    if (tee()) tee()(level, text);
    if (sink()) {
        sink()(level, text);
        return;
    }
    printLine(stream(), level, text);
    std::fflush(stream());
}

void Log::setStream(std::FILE* s) { stream() = s ? s : stderr; }

Log::Sink Log::setSink(Sink s) {
    Sink previous = std::move(sink());
    // A moved-from std::function has an unspecified state, so the slot must be assigned here even
    // when s is empty.
    sink() = std::move(s);
    return previous;
}

Log::Sink Log::setTee(Sink s) {
    Sink previous = std::move(tee());
    tee() = std::move(s);
    return previous;
}

LogCapture::LogCapture(bool echo) : echo_(echo) {
    // The sink holds this, so a capture can't be copied and nested ones must end in reverse order.
    previous_ = Log::setSink([this](LogLevel level, std::string_view text) {
        lines_.push_back({level, std::string(text)});
        if (echo_) {
            if (previous_) previous_(level, text);
            else printLine(stderr, level, text);
        }
    });
}

LogCapture::~LogCapture() { Log::setSink(std::move(previous_)); }

bool LogCapture::contains(std::string_view text) const {
    for (const Line& l : lines_)
        if (l.text.find(text) != std::string::npos) return true;
    return false;
}

bool LogCapture::contains(LogLevel level, std::string_view text) const {
    for (const Line& l : lines_)
        if (l.level == level && l.text.find(text) != std::string::npos) return true;
    return false;
}

std::size_t LogCapture::count(LogLevel level) const {
    std::size_t n = 0;
    for (const Line& l : lines_)
        if (l.level == level) ++n;
    return n;
}

} // namespace engine
