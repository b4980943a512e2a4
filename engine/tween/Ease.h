#pragma once
// Easing curves for tweens: map linear progress 0..1 to eased progress.

namespace engine {

/// The curves menus and props need; OutQuad is the default of every tween.
enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    OutBack,
    InOutSine,
    OutBounce,
};

/// Eased progress of `t` (clamped to 0..1); 0 maps to 0 and 1 to 1 for every curve.
float evaluateEase(Ease ease, float t);

} // namespace engine
