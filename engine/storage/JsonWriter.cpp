/*
 * Builds JSON by appending straight to the caller's string as calls arrive, with no tree in
 * between. Values, keys and opening brackets first pass through beforeValue, which picks the comma
 * and line break from two pieces of state: levels_, a stack with one count per open container, and
 * afterKey_, set by key. The nesting is up to the caller: each member needs key and then one
 * value, and each begin needs its end.
 */
#include "engine/storage/JsonWriter.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <type_traits>

namespace engine {

namespace {

// Length of the valid UTF-8 sequence starting at s[i], or 0 when the bytes there are not one.
// Same acceptance as the reader: no overlong forms, no surrogates, nothing past U+10FFFF.
std::size_t utf8Length(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    // The size test comes first, so a sequence cut off by the end of the text gives 0 instead of a
    // read past it.
    auto cont = [&](std::size_t k, unsigned lo, unsigned hi) { return k < s.size() && byte(k) >= lo && byte(k) <= hi; };
    unsigned c = byte(i);
    // Lead bytes 0xC0 and 0xC1 could only start overlong forms, so they fall through to 0, as do
    // stray continuation bytes.
    if (c >= 0xC2 && c <= 0xDF) return cont(i + 1, 0x80, 0xBF) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        // Only the second byte's range varies: E0 80 80 would be overlong, and ED A0 80 would be
        // the surrogate U+D800.
        unsigned lo = c == 0xE0 ? 0xA0 : 0x80;
        unsigned hi = c == 0xED ? 0x9F : 0xBF;
        return cont(i + 1, lo, hi) && cont(i + 2, 0x80, 0xBF) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        // F0 90 80 80 is U+10000, the first code point that needs four bytes, and F4 8F BF BF is
        // U+10FFFF, the last one there is.
        unsigned lo = c == 0xF0 ? 0x90 : 0x80;
        unsigned hi = c == 0xF4 ? 0x8F : 0xBF;
        return cont(i + 1, lo, hi) && cont(i + 2, 0x80, 0xBF) && cont(i + 3, 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

} // namespace

JsonWriter::JsonWriter(std::string& out, bool pretty) : out_(out), pretty_(pretty) { levels_.reserve(32); }

void JsonWriter::newline() {
    out_ += '\n';
    out_.append(levels_.size() * 4, ' ');
}

// A value that follows its key stays on the key's line and was counted when the key was written,
// so a member raises the count once, not twice.
void JsonWriter::beforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (levels_.empty()) return;
    // The old count is tested, so the first element sees 0 and gets no comma, the second sees 1
    // and gets one.
    if (levels_.back()++ > 0) out_ += ',';
    if (pretty_) newline();
}

void JsonWriter::open(char bracket) {
    beforeValue();
    out_ += bracket;
    // Pushed after beforeValue has counted the container in its parent; the new level starts at 0.
    levels_.push_back(0);
}

void JsonWriter::close(char bracket) {
    if (levels_.empty()) return;
    bool hadMembers = levels_.back() > 0;
    // Popped before newline so that the closing bracket is indented like the line that opened the
    // container.
    levels_.pop_back();
    if (pretty_ && hadMembers) newline();
    out_ += bracket;
}

void JsonWriter::beginObject() { open('{'); }
void JsonWriter::endObject() { close('}'); }
void JsonWriter::beginArray() { open('['); }
void JsonWriter::endArray() { close(']'); }

void JsonWriter::key(std::string_view name) {
    beforeValue();
    writeString(name);
    out_ += pretty_ ? ": " : ":";
    afterKey_ = true;
}

void JsonWriter::value(bool v) {
    beforeValue();
    out_ += v ? "true" : "false";
}

template <class I> void JsonWriter::writeInteger(I v) {
    beforeValue();
    // Room enough for 64 bits: -9223372036854775808 and 18446744073709551615 both take 20
    // characters.
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    out_.append(buffer, result.ptr);
}

void JsonWriter::value(int32_t v) { writeInteger(v); }
void JsonWriter::value(int64_t v) { writeInteger(v); }
void JsonWriter::value(uint32_t v) { writeInteger(v); }
void JsonWriter::value(uint64_t v) { writeInteger(v); }

template <class F> void JsonWriter::writeFloating(F v) {
    // These two cases return before beforeValue because the string overload calls it itself; a
    // second call would count the value twice and add a stray comma.
    if (std::isnan(v)) return value(std::string_view("NaN"));
    if (std::isinf(v)) return value(std::string_view(v > 0 ? "Infinity" : "-Infinity"));
    beforeValue();
    if (v == 0 && std::signbit(v)) {
        out_ += "-0.0";
        return;
    }
    // The longest shortest-form double, such as -2.2250738585072014e-308, takes 24 characters.
    char buffer[32];
    std::to_chars_result result;
    if constexpr (std::is_same_v<F, float>) {
        // Readers parse numbers as doubles. For one float magnitude alone, 7.038531e-26 (found by
        // checking all 2^32 floats), the shortest text rounds to the neighbouring float through a
        // double, so it is written with the exact double digits instead.
        if ((std::bit_cast<uint32_t>(v) & 0x7FFFFFFFu) == 0x15AE43FDu)
            result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(v));
        else result = std::to_chars(buffer, buffer + sizeof buffer, v);
    } else {
        result = std::to_chars(buffer, buffer + sizeof buffer, v);
    }
    out_.append(buffer, result.ptr);
}

void JsonWriter::value(float v) { writeFloating(v); }
void JsonWriter::value(double v) { writeFloating(v); }

void JsonWriter::value(std::string_view v) {
    beforeValue();
    writeString(v);
}

void JsonWriter::null() {
    beforeValue();
    out_ += "null";
}

void JsonWriter::writeString(std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    out_ += '"';
    std::size_t runStart = 0;
    std::size_t i = 0;
    // Copies the pending run of unchanged bytes in one append; runStart must then move past the
    // byte that ended the run, or it would be written again.
    auto flush = [&] { out_.append(s.data() + runStart, i - runStart); };
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            std::size_t n = utf8Length(s, i);
            if (n > 0) {
                i += n;
                continue;
            }
            flush();
            out_ += "\xEF\xBF\xBD";
            // Skips one byte only, so the next is judged afresh: E2 82 followed by "A" gives two
            // U+FFFD and then the "A".
            runStart = ++i;
            continue;
        }
        flush();
        switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        case '\b': out_ += "\\b"; break;
        case '\f': out_ += "\\f"; break;
        default:
            out_ += "\\u00";
            out_ += hex[c >> 4];
            out_ += hex[c & 15];
        }
        runStart = ++i;
    }
    flush();
    out_ += '"';
}

} // namespace engine
