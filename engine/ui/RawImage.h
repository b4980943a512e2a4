#pragma once
// Shows a texture as it is (downloaded creatives, video frames).

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Texture.h"

#include <memory>

namespace engine {

class RawImage : public Component {
public:
    /// The shown texture; nullptr shows nothing.
    std::shared_ptr<Texture> texture() const { return texture_; }
    void setTexture(std::shared_ptr<Texture> texture) { texture_ = std::move(texture); }
    /// Tint.
    Color color() const { return color_; }
    void setColor(Color color) { color_ = color; }

private:
    std::shared_ptr<Texture> texture_;
    Color color_{};
};

} // namespace engine
