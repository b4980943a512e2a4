/*
 * Bakes one TrueType face into a square bitmap and lays text out from it. A successful load fills
 * the pixels and the table of glyph boxes; glyph turns one entry into a quad and moves the pen,
 * and measure repeats that over a string decoded by nextCodepoint. Load first: glyph and measure
 * read that table.
 */
#include "engine/gl/FontAtlas.h"

#include "engine/core/Log.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

#include <fstream>
#include <iterator>

namespace engine {

bool FontAtlas::load(const std::filesystem::path& ttf) {
    std::ifstream in(ttf, std::ios::binary);
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.empty()) {
        Log::error("font: cannot read \"" + ttf.string() + "\"");
        return false;
    }
    // Built in locals and moved into the members last, so a failed load keeps the previous atlas.
    std::vector<uint8_t> pixels(kSize * kSize, 0);
    std::vector<stbtt_bakedchar> baked(kCount);
    // The last row and column stay free for the white corner.
    if (stbtt_BakeFontBitmap(data.data(), 0, kBakedPixels, pixels.data(), kSize, kSize - 2, kFirst, kCount, baked.data()) <= 0) {
        Log::error("font: \"" + ttf.string() + "\" did not fit its atlas");
        return false;
    }
    // A 2x2 block, since whiteS() at 511/512 falls on the border of texels 510 and 511: a linearly
    // filtered read there blends white only.
    for (int y = kSize - 2; y < kSize; ++y)
        for (int x = kSize - 2; x < kSize; ++x) pixels[static_cast<std::size_t>(y * kSize + x)] = 255;
    chars_.clear();
    for (const stbtt_bakedchar& b : baked)
        chars_.push_back({static_cast<float>(b.x0), static_cast<float>(b.y0), static_cast<float>(b.x1), static_cast<float>(b.y1),
                          b.xoff, b.yoff, b.xadvance});
    pixels_ = std::move(pixels);
    return true;
}

bool FontAtlas::glyph(uint32_t cp, float& penX, GlyphQuad& q) const {
    if (cp < kFirst || cp >= kFirst + kCount || chars_.empty()) cp = '?';
    const auto& c = chars_[cp - kFirst];
    q.x0 = penX + c[4];
    q.y0 = c[5];
    q.x1 = q.x0 + (c[2] - c[0]);
    q.y1 = q.y0 + (c[3] - c[1]);
    q.s0 = c[0] / kSize;
    q.t0 = c[1] / kSize;
    q.s1 = c[2] / kSize;
    q.t1 = c[3] / kSize;
    penX += c[6];
    return true;
}

float FontAtlas::measure(std::string_view s, float pixels) const {
    float pen = 0;
    GlyphQuad q{};
    for (std::size_t i = 0; i < s.size();) glyph(nextCodepoint(s, i), pen, q);
    // The pen runs in baked 32-pixel units: an advance of 48 at 16 pixels gives 24.
    return pen * pixels / kBakedPixels;
}

uint32_t FontAtlas::nextCodepoint(std::string_view s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) return '?';
    // Keeps the lead byte's payload bits: for C3 A9, 0xC3 & 0x1F = 3, then 3 << 6 | 0x29 = 0xE9.
    uint32_t cp = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The byte that breaks a sequence is not consumed; the next call starts on it.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return '?';
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

} // namespace engine
