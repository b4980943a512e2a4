#pragma once
// A text label.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <string>

namespace engine {

class Text : public Component {
public:
    enum class Alignment { Auto, Centre };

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
    /// Auto: centred on a control's face, from the left elsewhere; Centre: always centred.
    Alignment alignment() const { return alignment_; }
    void setAlignment(Alignment a) { alignment_ = a; }

private:
    std::string text_;
    Color color_{0.2f, 0.2f, 0.2f, 1};
    int fontSize_ = 14;
    Alignment alignment_ = Alignment::Auto;
};

} // namespace engine
