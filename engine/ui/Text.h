#pragma once
// A text label.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <string>

namespace engine {

class Text : public Component {
public:
    explicit Text(std::string text = {}) : text_(std::move(text)) {}

    /// The shown text.
    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    /// Colour of the glyphs; its alpha is what a fade tween changes.
    Color color() const { return color_; }
    void setColor(Color color) { color_ = color; }
    /// Font size in UI units.
    int fontSize() const { return fontSize_; }
    void setFontSize(int size) { fontSize_ = size > 0 ? size : 1; }
    /// Lines centred in the rect (a title) instead of starting at its left; labels on controls
    /// are centred either way.
    bool centred() const { return centred_; }
    void setCentred(bool on) { centred_ = on; }

private:
    std::string text_;
    Color color_{0.2f, 0.2f, 0.2f, 1};
    int fontSize_ = 14;
    bool centred_ = false;
};

} // namespace engine
