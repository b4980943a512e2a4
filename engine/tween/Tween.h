#pragma once
// Building tweens: each call starts one tween with the next frame (default ease OutQuad, game
// time, one loop) and returns its handle for chaining, e.g.
//   Tween::localMove(obj, {0, 1, 0}, 0.3f).setEase(Ease::OutBack).onComplete([] { ... });
// Start values are read when the tween starts (after its delay). Targets are held weakly: a
// tween whose object or component is destroyed stops silently; an inactive object still tweens.
//
//   transform  move, localMove, rotate, localRotate, localRotateBy, spin, scale
//   UI         fade (CanvasGroup, Image, Text alpha), fill (Image fillAmount)
//   any value  value (setter callback)
//   control    kill, killAll, isTweening

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/tween/TweenHandle.h"

#include <functional>

namespace engine {

class CanvasGroup;
class Component;
class GameObject;
class Image;
class Text;

/// How a rotation tween reaches its Euler angles.
enum class RotateMode {
    Fast,          // each angle the shortest way; never turns more than 180° on an axis
    FastBeyond360, // straight from the current angles to the given ones (720 = two turns)
};

class Tween {
public:
    /// World position to `to`.
    static TweenHandle move(Handle<GameObject> target, Vec3 to, float duration);
    /// Local position to `to`.
    static TweenHandle localMove(Handle<GameObject> target, Vec3 to, float duration);
    /// World rotation to the Euler angles `to`.
    static TweenHandle rotate(Handle<GameObject> target, Vec3 to, float duration, RotateMode mode = RotateMode::Fast);
    /// Local rotation to the Euler angles `to`.
    static TweenHandle localRotate(Handle<GameObject> target, Vec3 to, float duration, RotateMode mode = RotateMode::Fast);
    /// Turns the local rotation further by `delta` Euler degrees, adding to whatever else
    /// rotates the object; restart loops continue from where the last ended.
    static TweenHandle localRotateBy(Handle<GameObject> target, Vec3 delta, float duration);
    /// Endless additive spin: `deltaPerLoop` every `secondsPerLoop`, linear, no wrap at 360°.
    static TweenHandle spin(Handle<GameObject> target, Vec3 deltaPerLoop, float secondsPerLoop);
    /// Local scale to `to`.
    static TweenHandle scale(Handle<GameObject> target, Vec3 to, float duration);
    /// Group opacity to `alpha`.
    static TweenHandle fade(Handle<CanvasGroup> target, float alpha, float duration);
    /// Image tint alpha to `alpha`.
    static TweenHandle fade(Handle<Image> target, float alpha, float duration);
    /// Label colour alpha to `alpha`.
    static TweenHandle fade(Handle<Text> target, float alpha, float duration);
    /// Image fill amount to `amount`.
    static TweenHandle fill(Handle<Image> target, float amount, float duration);
    /// Any float from `from` to `to`, written through `setter`; with an owner it stops when the
    /// owner is destroyed and a kill of the owner stops it.
    static TweenHandle value(float from, float to, float duration, std::function<void(float)> setter,
                             Handle<GameObject> owner = {});

    /// Stops every tween of the object (its transform and its components); returns how many.
    static int kill(Handle<GameObject> target, bool complete = false);
    /// Stops every tween writing to this component; returns how many.
    static int kill(const Component& target, bool complete = false);
    /// Stops every tween; returns how many.
    static int killAll(bool complete = false);
    /// True while a tween runs on the object (or one of its components).
    static bool isTweening(Handle<GameObject> target);
    /// True while a tween writes to this component.
    static bool isTweening(const Component& target);
};

} // namespace engine
