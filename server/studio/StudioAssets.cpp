/*
 * Finds compiled-in files by name and fills template slots. fill() copies the text before a slot,
 * then the first value whose key matches, and goes on after the closing braces. Inserted values
 * are not scanned again, so "{{x}}" inside a value stays as text.
 */
#include "server/studio/StudioAssets.h"

#include <stdexcept>

namespace server::studio {

const std::string_view* StudioAssets::find(std::string_view name) {
    for (const Entry& e : all())
        if (e.name == name) return &e.data;
    return nullptr;
}

std::string StudioAssets::fill(std::string_view name, const std::vector<std::pair<std::string, std::string>>& values) {
    const std::string_view* text = find(name);
    if (!text) throw std::runtime_error("no console template " + std::string(name));
    std::string out;
    out.reserve(text->size() + 1024);
    std::size_t at = 0;
    while (at < text->size()) {
        std::size_t open = text->find("{{", at);
        if (open == std::string_view::npos) break;
        std::size_t close = text->find("}}", open + 2);
        // An unclosed slot ends the loop, and the rest is copied as it stands.
        if (close == std::string_view::npos) break;
        out.append(text->substr(at, open - at));
        std::string_view key = text->substr(open + 2, close - open - 2);
        for (const auto& [k, v] : values)
            if (k == key) {
                out += v;
                break;
            }
        at = close + 2;
    }
    out.append(text->substr(at));
    return out;
}

} // namespace server::studio
