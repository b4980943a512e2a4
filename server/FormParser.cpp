/*
 * Splits a form body at "&" and then at the first "=", and only then decodes names and values, so
 * an escaped "%26" or "%3D" stays part of its field. Any failure returns no value at all, and the
 * fields read so far are discarded.
 */
#include "server/FormParser.h"

namespace server {

namespace {
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

std::optional<std::string> FormParser::decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%') {
            // "%41" at i = 0 has size 3, so 2 >= 3 is false and it decodes to 4 * 16 + 1 = 65,
            // "A"; "%4" has size 2 and is refused.
            if (i + 2 >= text.size()) return std::nullopt;
            int hi = hexValue(text[i + 1]);
            int lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::optional<FormParser::Fields> FormParser::parse(std::string_view body) {
    Fields fields;
    if (body.empty()) return fields;
    std::size_t start = 0;
    // "<=" gives a trailing "&" one more round: "a=1&" reaches start = 4 with an empty pair, which
    // is refused.
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        std::string_view pair = body.substr(start, end - start);
        std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos || eq == 0) return std::nullopt;
        if (fields.size() == kMaxFields) return std::nullopt;
        auto name = decode(pair.substr(0, eq));
        auto value = decode(pair.substr(eq + 1));
        if (!name || !value || name->size() > kMaxNameBytes) return std::nullopt;
        fields.emplace_back(std::move(*name), std::move(*value));
        if (end == body.size()) break;
        start = end + 1;
    }
    return fields;
}

const std::string* FormParser::find(const Fields& fields, std::string_view name) {
    for (const auto& [key, value] : fields)
        if (key == name) return &value;
    return nullptr;
}

} // namespace server
