#pragma once
// Widths of text in a TrueType font, without a GL context: what the layout check measures
// labels with, in the same units the UI renderer draws them (pixel height = font size).

#include <filesystem>
#include <memory>
#include <string_view>

namespace engine {

class FontMetrics {
public:
    FontMetrics();
    ~FontMetrics();
    FontMetrics(FontMetrics&&) noexcept;
    FontMetrics& operator=(FontMetrics&&) noexcept;

    /// Reads the font; false (and a log line) when the file is missing or not a font.
    bool load(const std::filesystem::path& ttf);
    bool loaded() const { return impl_ != nullptr; }

    /// Advance width of `text` (UTF-8, one line) at `pixels` high.
    float measure(std::string_view text, float pixels) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
