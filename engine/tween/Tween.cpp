/*
 * Builds tweens as pairs of closures and hands them to the current Tweens. The begin closure
 * captures the starting value from the live target, and the apply closure writes the value for a
 * given progress. Both look the target up through its handle on each call and return false once it
 * is gone. The public functions mostly choose a getter and setter for a shared builder;
 * localRotateBy and value make their own closures.
 */
#include "engine/tween/Tween.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <cmath>
#include <memory>

namespace engine {

namespace {

// A value tween between a start read at begin and a fixed end; the apply writes from + (to - from) * p.
template <class V> struct Span {
    V from{};
    V to{};
    V at(double p) const { return from + (to - from) * static_cast<float>(p); }
};

// Brings an angle difference into -180 to 180, the shorter way round: 350 becomes -10 and -190
// becomes 170. std::fmod keeps the sign of its input, hence both corrections.
float wrapDelta(float d) {
    d = std::fmod(d, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return d;
}

// Going from 350 to 10 degrees ends at 370, a turn of 20 rather than -340. FastBeyond360 keeps the
// end as given, so 0 to 720 makes two full turns.
Vec3 rotationEnd(Vec3 from, Vec3 to, RotateMode mode) {
    if (mode == RotateMode::FastBeyond360) return to;
    return from + Vec3{wrapDelta(to.x - from.x), wrapDelta(to.y - from.y), wrapDelta(to.z - from.z)};
}

// The common last step of the builders. Without a current Tweens the data is dropped and an empty
// handle returned. Negative and NaN durations become 0.
TweenHandle start(std::unique_ptr<TweenData> data, float duration) {
    Tweens* tweens = Tweens::current();
    if (!tweens) {
        Log::error("Tween needs a running engine");
        return {};
    }
    data->duration = duration > 0 ? duration : 0;
    return tweens->add(std::move(data));
}

// Tween of a Vec3 property of the target's transform.
TweenHandle transformTween(Handle<GameObject> target, Vec3 to, float duration, Vec3 (*read)(Transform&),
                           void (*write)(Transform&, Vec3)) {
    // Catches a target that is already gone. It may still die later, which is why the closures
    // check again.
    if (!target) {
        Log::warning("Tween target is gone");
        return {};
    }
    // Shared because begin and apply are separate closures: the start that begin stores must be
    // visible to apply. A copy in each would leave apply with a zero start.
    auto span = std::make_shared<Span<Vec3>>();
    span->to = to;
    auto data = std::make_unique<TweenData>();
    data->targetObject = target.id();
    data->begin = [target, span, read] {
        GameObject* go = target.get();
        if (!go) return false;
        span->from = read(go->transform());
        return true;
    };
    data->apply = [target, span, write](double p) {
        GameObject* go = target.get();
        if (!go) return false;
        write(go->transform(), span->at(p));
        return true;
    };
    return start(std::move(data), duration);
}

TweenHandle rotationTween(Handle<GameObject> target, Vec3 to, float duration, RotateMode mode, bool local) {
    if (!target) {
        Log::warning("Tween target is gone");
        return {};
    }
    auto span = std::make_shared<Span<Vec3>>();
    auto data = std::make_unique<TweenData>();
    data->targetObject = target.id();
    data->begin = [target, span, to, mode, local] {
        GameObject* go = target.get();
        if (!go) return false;
        span->from = local ? go->transform().localEulerAngles() : go->transform().eulerAngles();
        // The end depends on the start when the shorter way is wanted, so it is worked out here
        // and not when the tween is created.
        span->to = rotationEnd(span->from, to, mode);
        return true;
    };
    data->apply = [target, span, local](double p) {
        GameObject* go = target.get();
        if (!go) return false;
        // Interpolates the angles first and converts afterwards. Blending two quaternions would
        // lose whole turns, since 0 and 360 degrees are the same orientation.
        const Quat q = Quat::fromEuler(span->at(p));
        if (local) go->transform().setLocalRotation(q);
        else go->transform().setRotation(q);
        return true;
    };
    return start(std::move(data), duration);
}

// Tween of a float on a component: read gives the start, write sets the value.
template <class C>
TweenHandle componentTween(Handle<C> target, float to, float duration, float (*read)(C&), void (*write)(C&, float)) {
    C* c = target.get();
    if (!c) {
        Log::warning("Tween target is gone");
        return {};
    }
    auto span = std::make_shared<Span<float>>();
    span->to = to;
    auto data = std::make_unique<TweenData>();
    // Records the owning object as well as the component, because kill and isTweening may be asked
    // about either.
    data->targetObject = c->gameObject().handle().id();
    data->targetComponent = target.id();
    data->begin = [target, span, read] {
        C* comp = target.get();
        if (!comp) return false;
        span->from = read(*comp);
        return true;
    };
    data->apply = [target, span, write](double p) {
        C* comp = target.get();
        if (!comp) return false;
        write(*comp, span->at(p));
        return true;
    };
    return start(std::move(data), duration);
}

// Tween of the alpha of a component's colour (images, labels).
template <class C> TweenHandle colorAlphaTween(Handle<C> target, float alpha, float duration) {
    // C is spelled out because it cannot be deduced from lambdas; once it is fixed, they convert
    // to the function pointers componentTween takes. That works only while they capture nothing.
    return componentTween<C>(
        target, alpha, duration, [](C& c) { return c.color().a; },
        [](C& c, float v) {
            // Reads the colour again on each write, so changes others make to red, green and blue
            // during the fade are kept.
            Color color = c.color();
            color.a = v;
            c.setColor(color);
        });
}

} // namespace

TweenHandle Tween::move(Handle<GameObject> target, Vec3 to, float duration) {
    return transformTween(
        target, to, duration, [](Transform& t) { return t.position(); }, [](Transform& t, Vec3 v) { t.setPosition(v); });
}

TweenHandle Tween::localMove(Handle<GameObject> target, Vec3 to, float duration) {
    return transformTween(
        target, to, duration, [](Transform& t) { return t.localPosition(); },
        [](Transform& t, Vec3 v) { t.setLocalPosition(v); });
}

TweenHandle Tween::scale(Handle<GameObject> target, Vec3 to, float duration) {
    return transformTween(
        target, to, duration, [](Transform& t) { return t.localScale(); }, [](Transform& t, Vec3 v) { t.setLocalScale(v); });
}

TweenHandle Tween::rotate(Handle<GameObject> target, Vec3 to, float duration, RotateMode mode) {
    return rotationTween(target, to, duration, mode, false);
}

TweenHandle Tween::localRotate(Handle<GameObject> target, Vec3 to, float duration, RotateMode mode) {
    return rotationTween(target, to, duration, mode, true);
}

// Turns by an amount rather than towards an end. The progress already applied is shared between
// the closures and reset by begin.
TweenHandle Tween::localRotateBy(Handle<GameObject> target, Vec3 delta, float duration) {
    if (!target) {
        Log::warning("Tween target is gone");
        return {};
    }
    // Only the change since the last write is applied, so other writers' rotations survive.
    auto applied = std::make_shared<double>(0.0);
    auto data = std::make_unique<TweenData>();
    data->targetObject = target.id();
    data->additive = true;
    data->begin = [target, applied] {
        *applied = 0.0;
        return static_cast<bool>(target);
    };
    data->apply = [target, applied, delta](double p) {
        GameObject* go = target.get();
        if (!go) return false;
        // With a delta of 90 degrees, progress 0.25 and then 0.6 gives steps of 0.25 and 0.35,
        // turning 22.5 and then 31.5 degrees, 54 in total. Falling progress gives a negative step
        // and turns back.
        const float step = static_cast<float>(p - *applied);
        *applied = p;
        go->transform().rotate(delta * step);
        return true;
    };
    return start(std::move(data), duration);
}

// Linear keeps the speed even across loops; a curve that slows down would show a hitch at each
// seam. The setters are also called on the empty handle a gone target yields.
TweenHandle Tween::spin(Handle<GameObject> target, Vec3 deltaPerLoop, float secondsPerLoop) {
    return localRotateBy(target, deltaPerLoop, secondsPerLoop).setEase(Ease::Linear).setLoops(-1, LoopType::Incremental);
}

TweenHandle Tween::fade(Handle<CanvasGroup> target, float alpha, float duration) {
    return componentTween<CanvasGroup>(
        target, alpha, duration, [](CanvasGroup& g) { return g.alpha(); }, [](CanvasGroup& g, float v) { g.setAlpha(v); });
}

TweenHandle Tween::fade(Handle<Image> target, float alpha, float duration) { return colorAlphaTween(target, alpha, duration); }

TweenHandle Tween::fade(Handle<Text> target, float alpha, float duration) { return colorAlphaTween(target, alpha, duration); }

TweenHandle Tween::fill(Handle<Image> target, float amount, float duration) {
    return componentTween<Image>(
        target, amount, duration, [](Image& i) { return i.fillAmount(); }, [](Image& i, float v) { i.setFillAmount(v); });
}

// The start is given, so begin has nothing to read and only checks the owner. The setter is kept
// for the tween's life, so whatever it refers to must last as long or belong to the owner.
TweenHandle Tween::value(float from, float to, float duration, std::function<void(float)> setter, Handle<GameObject> owner) {
    if (!setter) {
        Log::warning("Tween::value needs a setter");
        return {};
    }
    // Tells "no owner given" from "owner gone": the first has an empty id and runs unowned, the
    // second has an id that no longer resolves and is refused.
    const bool owned = static_cast<bool>(owner.id());
    if (owned && !owner) {
        Log::warning("Tween target is gone");
        return {};
    }
    auto data = std::make_unique<TweenData>();
    data->targetObject = owner.id();
    const auto alive = [owner, owned] { return !owned || static_cast<bool>(owner); };
    data->begin = alive;
    data->apply = [alive, from, to, setter = std::move(setter)](double p) {
        if (!alive()) return false;
        setter(from + (to - from) * static_cast<float>(p));
        return true;
    };
    return start(std::move(data), duration);
}

// Passes on the handle's id without checking that the object still exists. Without a current
// Tweens the answer is 0.
int Tween::kill(Handle<GameObject> target, bool complete) {
    Tweens* tweens = Tweens::current();
    return tweens ? tweens->killTarget(target.id(), complete) : 0;
}

int Tween::kill(const Component& target, bool complete) {
    Tweens* tweens = Tweens::current();
    return tweens ? tweens->killTarget(target.id(), complete) : 0;
}

int Tween::killAll(bool complete) {
    Tweens* tweens = Tweens::current();
    return tweens ? tweens->killAll(complete) : 0;
}

bool Tween::isTweening(Handle<GameObject> target) {
    Tweens* tweens = Tweens::current();
    return tweens && tweens->isTweening(target.id());
}

// Asks with the component's own id, whereas the GameObject overload asks with the object's.
bool Tween::isTweening(const Component& target) {
    Tweens* tweens = Tweens::current();
    return tweens && tweens->isTweening(target.id());
}

} // namespace engine
