#pragma once
// Shows a texture as it is (downloaded creatives, video frames, a screen's backdrop).

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Texture.h"
#include "engine/ui/Rect.h"

#include <memory>
#include <optional>

namespace engine {

class RawImage : public Component {
public:
    /// Fit shows all of the picture in its own proportions, centred in the rect; Cover fills the
    /// rect, cutting what runs over equally from both sides (backdrops).
    enum class ScaleMode { Fit, Cover };

    /// The shown texture; nullptr shows nothing.
    std::shared_ptr<Texture> texture() const { return texture_; }
    void setTexture(std::shared_ptr<Texture> texture) { texture_ = std::move(texture); }
    /// Tint.
    Color color() const { return color_; }
    void setColor(Color color) { color_ = color; }
    ScaleMode scaleMode() const { return scaleMode_; }
    void setScaleMode(ScaleMode mode) { scaleMode_ = mode; }

    /// Where the texture lands in `box` (`area`) and the part of it shown there (`uv`, 0..1 of
    /// its width and height). Both are centred, so they read the same with y up or y down.
    struct Placement {
        Rect area;
        Rect uv{0, 0, 1, 1};
    };
    Placement placeIn(Rect box) const;
    /// The mean colour of the texture's pixels within `uv` (texture rows top first); none without
    /// pixels.
    std::optional<Color> meanColor(Rect uv) const;

private:
    std::shared_ptr<Texture> texture_;
    Color color_{};
    ScaleMode scaleMode_ = ScaleMode::Fit;
};

} // namespace engine
