#pragma once
// One TrueType face baked into a single-channel atlas (printable ASCII and Latin-1), with
// a white corner the UI batcher uses for solid quads.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace engine {

struct GlyphQuad {
    float x0, y0, x1, y1; // pixels at the baked size, y down from the baseline
    float s0, t0, s1, t1;
};

class FontAtlas {
public:
    static constexpr int kSize = 512;
    static constexpr float kBakedPixels = 32;

    /// Bakes the font file; false (logged) when it cannot be read or baked.
    bool load(const std::filesystem::path& ttf);
    bool loaded() const { return !pixels_.empty(); }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    /// Texture coordinates of the white corner.
    float whiteS() const { return (kSize - 1.0f) / kSize; }
    float whiteT() const { return (kSize - 1.0f) / kSize; }

    /// Quad of one code point at pen x (advanced), baked size; false for unknown glyphs.
    bool glyph(uint32_t codepoint, float& penX, GlyphQuad& out) const;
    /// Advance width of the text at `pixels` height.
    float measure(std::string_view utf8, float pixels) const;
    /// Next code point of UTF-8 text at `i` (advanced); bad bytes read as '?'.
    static uint32_t nextCodepoint(std::string_view s, std::size_t& i);

private:
    static constexpr int kFirst = 32;
    static constexpr int kCount = 224; // 32..255
    std::vector<uint8_t> pixels_;
    std::vector<std::array<float, 7>> chars_; // x0 y0 x1 y1 xoff yoff xadvance
};

} // namespace engine
