/*
 * Loads a TrueType file through stb_truetype and sums glyph advances to measure text. load must
 * succeed before measure gives anything but 0. wrappedLines needs no font: it takes the width
 * function from its caller, which can pass one built on measure.
 */
#include "engine/ui/FontMetrics.h"

#include "engine/core/Log.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace engine {

// info keeps a pointer into data, so both live together on the heap; moving a FontMetrics moves
// only the pointer to them and leaves the bytes in place.
struct FontMetrics::Impl {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
};

// Defined here because unique_ptr needs the complete Impl to destroy it.
FontMetrics::FontMetrics() = default;
FontMetrics::~FontMetrics() = default;
FontMetrics::FontMetrics(FontMetrics&&) noexcept = default;
FontMetrics& FontMetrics::operator=(FontMetrics&&) noexcept = default;

bool FontMetrics::load(const std::filesystem::path& ttf) {
    auto impl = std::make_unique<Impl>();
    std::ifstream in(ttf, std::ios::binary);
    impl->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A missing file leaves the stream unreadable and data empty, so it ends here too. Failure
    // also drops a font loaded earlier.
    if (impl->data.empty() ||
        !stbtt_InitFont(&impl->info, impl->data.data(), stbtt_GetFontOffsetForIndex(impl->data.data(), 0))) {
        Log::error("font metrics: cannot read \"" + ttf.string() + "\" as a font");
        impl_.reset();
        return false;
    }
    impl_ = std::move(impl);
    return true;
}

namespace {

// One code point from UTF-8; a broken sequence reads as '?'.
int nextCodepoint(std::string_view s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0) return '?';
    // Keeps the payload bits of the lead byte: 5, 4 or 3 of them for 1, 2 or 3 continuation bytes.
    int cp = b & (0x3F >> extra);
    for (; extra > 0; --extra) {
        // The offending byte is not consumed, so the next call reads it as the start of a new
        // character.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return '?';
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

} // namespace

float FontMetrics::measure(std::string_view text, float pixels) const {
    if (!impl_) return 0;
    const float scale = stbtt_ScaleForPixelHeight(&impl_->info, pixels);
    float width = 0;
    for (std::size_t i = 0; i < text.size();) {
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&impl_->info, nextCodepoint(text, i), &advance, &bearing);
        // Only advances are added; kerning between pairs is not applied.
        width += static_cast<float>(advance) * scale;
    }
    return width;
}

int FontMetrics::wrappedLines(std::string_view s, float width, const std::function<float(std::string_view)>& measure,
                              float* widest) {
    int lines = 0;
    std::string line;
    if (widest) *widest = 0;
    std::size_t i = 0;
    // The bound includes s.size(), so an empty text or one ending in a separator gets a last pass
    // with an empty word.
    while (i <= s.size()) {
        std::size_t end = s.find_first_of(" \n", i);
        if (end == std::string_view::npos) end = s.size();
        const std::string word(s.substr(i, end - i));
        if (widest) *widest = std::max(*widest, measure(word));
        const std::string trial = line.empty() ? word : line + " " + word;
        // With width 5 and one unit per character, "aa bb cc" keeps "aa bb" (5 is not over 5) and
        // moves "cc" down, giving 2 lines. A word wider than the box is not split; it takes a line
        // of its own.
        if (!line.empty() && measure(trial) > width) {
            ++lines;
            line = word;
        } else {
            line = trial;
        }
        if (end < s.size() && s[end] == '\n') {
            ++lines;
            line.clear();
        }
        i = end + 1;
    }
    // An unfinished line counts as one more; empty text gives 0, and a final '\n' adds no extra
    // line.
    return lines + (line.empty() ? 0 : 1);
}

} // namespace engine
