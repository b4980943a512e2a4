#pragma once
// Widths of text in a TrueType font, without a GL context: what the layout check measures
// labels with, in the same units the UI renderer draws them (pixel height = font size).

#include <filesystem>
#include <functional>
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

    /// The renderer's word wrap: how many lines `text` takes in a box `width` wide (words break at
    /// spaces, lines at '\n'), with `measure` giving a run's width; the widest word into `widest`.
    static int wrappedLines(std::string_view text, float width, const std::function<float(std::string_view)>& measure,
                            float* widest = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
