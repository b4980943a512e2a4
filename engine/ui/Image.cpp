/*
 * Holds an image's sprite, its name and its fill amount, and can size the RectTransform to the
 * sprite's pixels.
 */
#include "engine/ui/Image.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void Image::setSprite(std::shared_ptr<Texture> sprite) {
    sprite_ = std::move(sprite);
    // The name follows the texture; a null sprite clears it.
    spriteName_ = sprite_ ? sprite_->name : std::string();
}

void Image::setSpriteName(std::string name) {
    // Drops the old texture so it cannot disagree with the new name; setNativeSize then fails
    // until setSprite supplies one.
    sprite_.reset();
    spriteName_ = std::move(name);
}

// NaN ends up as 0, as neither comparison holds.
void Image::setFillAmount(float amount) { fillAmount_ = amount > 1 ? 1 : (amount >= 0 ? amount : 0); }

bool Image::setNativeSize() {
    auto* rt = getComponent<RectTransform>();
    if (!sprite_ || !rt) {
        Log::warning("Image '" + gameObject().name() + "': native size needs a sprite texture and a RectTransform");
        return false;
    }
    // Stretching anchors already give part of the size; only the rest goes into sizeDelta.
    const Rect now = rt->rect();
    // A rect 300 wide with sizeDelta 100 has 200 from its anchors; a 256 wide sprite then needs
    // sizeDelta 56.
    const float spanWidth = now.width - rt->sizeDelta().x;
    const float spanHeight = now.height - rt->sizeDelta().y;
    rt->setSizeDelta(Vec2{static_cast<float>(sprite_->width) - spanWidth, static_cast<float>(sprite_->height) - spanHeight});
    return true;
}

} // namespace engine
