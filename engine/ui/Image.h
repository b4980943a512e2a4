#pragma once
// A picture: a sprite (a texture, or only its name when the pixels are not loaded), tinted by a
// colour; a filled image shows only the fraction fillAmount of itself (progress bars, star bars).

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Texture.h"

#include <memory>
#include <string>

namespace engine {

class Image : public Component {
public:
    enum class Type { Simple, Filled };

    /// The sprite's texture; nullptr when none or only a name is set.
    std::shared_ptr<Texture> sprite() const { return sprite_; }
    /// Shows a texture; its name becomes the sprite name.
    void setSprite(std::shared_ptr<Texture> sprite);
    /// Name of the shown sprite ("" when none).
    const std::string& spriteName() const { return spriteName_; }
    /// Shows a sprite known only by name (drops any texture).
    void setSpriteName(std::string name);
    /// Tint; its alpha is what a fade tween changes.
    Color color() const { return color_; }
    void setColor(Color color) { color_ = color; }
    Type type() const { return type_; }
    void setType(Type type) { type_ = type; }
    /// Shown fraction 0..1 of a filled image.
    float fillAmount() const { return fillAmount_; }
    /// Clamps into 0..1 (NaN reads as 0).
    void setFillAmount(float amount);
    /// Sizes the element's RectTransform to the sprite's pixel size; false without either.
    bool setNativeSize();
    /// Draw the sprite in its own proportions, centred in the rect, instead of stretched.
    bool preserveAspect() const { return preserveAspect_; }
    void setPreserveAspect(bool keep) { preserveAspect_ = keep; }

private:
    std::shared_ptr<Texture> sprite_;
    std::string spriteName_;
    Color color_{};
    Type type_ = Type::Simple;
    float fillAmount_ = 1;
    bool preserveAspect_ = false;
};

} // namespace engine
