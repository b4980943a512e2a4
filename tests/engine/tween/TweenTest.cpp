/*
 * Exercises tweens from creation to completion, kill or loss of their target, with engine.step as
 * the only thing that moves them. A Tween factory call registers the tween with the current
 * engine's Tweens service, the chained setters shape it before its first frame, and the returned
 * handle reports whether it is still active. Each frame then writes the new value to the target or
 * callback and raises onComplete at the end. The last test builds its own engines to show that
 * tweens stay with the engine they were made in.
 */
#include "engine/tween/Tween.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/time/Time.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Angle difference folded into (-180, 180].
float angleBetween(float a, float b) {
    // fmod keeps the sign of its first argument, so d lies strictly between -360 and 360 and one
    // correction is enough: 355 against 0 becomes -5.
    float d = std::fmod(a - b, 360.0f);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return d;
}

// The engine is declared first because creating the object needs a live one, and members are
// destroyed in reverse order.
class TweenTest : public ::testing::Test {
protected:
    Engine engine;
    Handle<GameObject> object = GameObject::create("Crate");
};

} // namespace

TEST_F(TweenTest, GameTimeStretchesWithTimeScaleRealTimeDoesNot) {
    Time::setTimeScale(0.5f);
    float game = 0, real = 0;
    Tween::value(0, 1, 1.0f, [&](float v) { game = v; }).setEase(Ease::Linear);
    Tween::value(0, 1, 1.0f, [&](float v) { real = v; }).setEase(Ease::Linear).setRealTime();
    engine.step(0.5);
    // Half a second at scale 0.5 is 0.25 s of game time, while the real-time tween has used the
    // full 0.5 s.
    EXPECT_NEAR(game, 0.25f, 1e-4f);
    EXPECT_NEAR(real, 0.5f, 1e-4f);
    engine.step(0.5);
    EXPECT_NEAR(game, 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(real, 1.0f);
    Time::setTimeScale(0); // paused: only the real-time tweens move
    engine.step(1.0);
    EXPECT_NEAR(game, 0.5f, 1e-4f);
}

TEST_F(TweenTest, DelayReadsTheStartValueWhenItEnds) {
    auto& t = object->transform();
    t.setLocalPosition({0, 0, 0});
    Tween::localMove(object, {10, 0, 0}, 1.0f).setEase(Ease::Linear).setDelay(0.5f);
    engine.step(0.25);
    t.setLocalPosition({2, 0, 0}); // moved by someone else before the tween starts
    engine.step(0.5);              // 0.25 s into the tween
    // The start is read as 2 when the delay ends, so a quarter of the way to 10 is 2 + 0.25 * 8 =
    // 4. A start read at creation would give 2.5.
    EXPECT_NEAR(t.localPosition().x, 4.0f, 1e-4f);
    engine.step(1.0);
    EXPECT_FLOAT_EQ(t.localPosition().x, 10.0f);
}

TEST_F(TweenTest, LoopsRestartYoyoAndIncrement) {
    struct Case {
        LoopType type;
        int loops;
        std::vector<float> afterEachHalfSecond;
    };
    // A sample on a loop boundary already belongs to the next loop, so Restart reads 0 at 1.0 s,
    // but the last loop stays on its end value. Yoyo with two loops therefore finishes back at 0,
    // and Incremental carries on from 10 to 20. The fifth sample of the finite cases shows that a
    // finished tween no longer moves, and -1 loops never finish.
    const std::vector<Case> cases = {
        {LoopType::Restart, 2, {5, 0, 5, 10, 10}},
        {LoopType::Yoyo, 2, {5, 10, 5, 0, 0}},
        {LoopType::Incremental, 2, {5, 10, 15, 20, 20}},
        {LoopType::Yoyo, -1, {5, 10, 5, 0, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.type) << " x" << c.loops);
        float value = -1;
        int done = 0;
        auto tween = Tween::value(0, 10, 1.0f, [&](float v) { value = v; })
                         .setEase(Ease::Linear)
                         .setLoops(c.loops, c.type)
                         .onComplete([&] { ++done; });
        for (float expected : c.afterEachHalfSecond) {
            engine.step(0.5);
            EXPECT_NEAR(value, expected, 1e-3f);
        }
        EXPECT_EQ(done, c.loops < 0 ? 0 : 1);
        EXPECT_EQ(tween.isActive(), c.loops < 0);
        // The endless tween writes to value through a reference to a local, so it has to stop
        // before this iteration ends.
        tween.kill();
    }
}

TEST_F(TweenTest, KillByTargetOptionallyCompletes) {
    struct Case {
        bool complete;
        float x, alpha;
        int callbacks;
    };
    // After 0.25 s the move is at 2.5 and the alpha at 0.75. A plain kill leaves them there
    // without callbacks; a completing kill jumps to 10 and 0 and raises both.
    for (const Case c : {Case{false, 2.5f, 0.75f, 0}, Case{true, 10.0f, 0.0f, 2}}) {
        SCOPED_TRACE(c.complete);
        // Both cases share the fixture's object, so the position is reset here and the group
        // removed at the end to give the second case a fresh alpha.
        object->transform().setLocalPosition({0, 0, 0});
        auto& group = object->addComponent<CanvasGroup>();
        int callbacks = 0;
        auto move = Tween::localMove(object, {10, 0, 0}, 1.0f).setEase(Ease::Linear).onComplete([&] { ++callbacks; });
        auto fade = Tween::fade(&group, 0, 1.0f).setEase(Ease::Linear).onComplete([&] { ++callbacks; });
        engine.step(0.25);

        EXPECT_TRUE(Tween::isTweening(group));
        EXPECT_EQ(Tween::kill(object, c.complete), 2); // the object's tweens include its components'
        EXPECT_FALSE(move.isActive());
        EXPECT_FALSE(fade.isActive());
        EXPECT_FALSE(Tween::isTweening(object));
        // Another frame shows that the killed tweens write nothing more.
        engine.step(0.5);
        EXPECT_NEAR(object->transform().localPosition().x, c.x, 1e-4f);
        EXPECT_NEAR(group.alpha(), c.alpha, 1e-4f);
        EXPECT_EQ(callbacks, c.callbacks);
        GameObject::destroyImmediate(group);
    }
}

TEST_F(TweenTest, KillByComponentLeavesTheTransformTweens) {
    auto& image = object->addComponent<Image>();
    auto move = Tween::move(object, {0, 5, 0}, 1.0f);
    auto fill = Tween::fill(&image, 0.2f, 1.0f);
    auto fade = Tween::fade(&image, 0.5f, 1.0f);
    // Killing by component matches only the tweens aimed at that component, so fill and fade jump
    // to their ends while the object's move goes on.
    EXPECT_EQ(Tween::kill(image, true), 2);
    EXPECT_FALSE(fill.isActive() || fade.isActive());
    EXPECT_FLOAT_EQ(image.fillAmount(), 0.2f);
    EXPECT_FLOAT_EQ(image.color().a, 0.5f);
    EXPECT_TRUE(move.isActive());
}

TEST_F(TweenTest, TweensOfDestroyedTargetsStopSilently) {
    auto& image = object->addComponent<Image>();
    auto other = GameObject::create("Panel");
    auto& group = other->addComponent<CanvasGroup>();
    int callbacks = 0;
    const auto count = [&] { ++callbacks; };
    auto move = Tween::localMove(object, {1, 1, 1}, 1.0f).onComplete(count);
    auto fill = Tween::fill(&image, 0, 1.0f).onComplete(count);
    // A value tween has no target of its own; passing the object as owner ties it to that object's
    // lifetime.
    auto owned = Tween::value(
                     0, 1, 1.0f, [&](float) {}, object)
                     .onComplete(count);
    auto fade = Tween::fade(&group, 0, 1.0f).onComplete(count);
    engine.step(0.25);

    GameObject::destroyImmediate(object);
    // Only the component goes here and its object stays alive, so the fade must notice the loss of
    // the group itself.
    GameObject::destroyImmediate(group);
    engine.step(0.25);
    for (const auto& t : {move, fill, owned, fade}) EXPECT_FALSE(t.isActive());
    EXPECT_EQ(engine.service<Tweens>().activeCount(), 0u);
    // The handle now refers to a destroyed object, so there is nothing to match and nothing to
    // complete.
    EXPECT_EQ(Tween::kill(object, true), 0);
    // Runs past the one-second duration of all four tweens, when their callbacks would have been
    // due.
    engine.step(1.0);
    EXPECT_EQ(callbacks, 0);
    EXPECT_TRUE(other);
}

TEST_F(TweenTest, RotationTakesTheShortestWayUnlessAskedNotTo) {
    struct Case {
        RotateMode mode;
        float from, to, atQuarter, atHalf;
    };
    // Fast turns 350 to 10 by +20, passing 355 at a quarter and 360 at half. FastBeyond360 uses
    // the plain difference of -340, so a quarter is 350 - 85 = 265 and half is 350 - 170 = 180.
    const std::vector<Case> cases = {
        {RotateMode::Fast, 350, 10, 355, 0}, // through 0°, not back through 180°
        {RotateMode::Fast, 10, 350, 5, 0},
        {RotateMode::FastBeyond360, 350, 10, 265, 180},
        {RotateMode::FastBeyond360, 0, 720, 180, 0}, // two whole turns
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        auto& t = object->transform();
        t.setLocalEulerAngles({0, c.from, 0});
        auto tween = Tween::localRotate(object, {0, c.to, 0}, 1.0f, c.mode).setEase(Ease::Linear);
        engine.step(0.25);
        // Angles are compared by their folded difference, since 0 and 360 are the same rotation
        // but far apart as numbers.
        EXPECT_NEAR(angleBetween(t.localEulerAngles().y, c.atQuarter), 0, 0.01f);
        engine.step(0.25);
        EXPECT_NEAR(angleBetween(t.localEulerAngles().y, c.atHalf), 0, 0.01f);
        engine.step(0.5);
        EXPECT_NEAR(angleBetween(t.localEulerAngles().y, c.to), 0, 0.01f);
        EXPECT_FALSE(tween.isActive());
    }
}

TEST_F(TweenTest, SpinAddsItsDeltaForeverAndBlends) {
    auto& t = object->transform();
    t.setLocalEulerAngles({0, 0, 0});
    auto spin = Tween::spin(object, {0, 0, 90}, 0.5f);
    engine.step(0.25);
    // The spin turns 90° each 0.5 s, so 0.25 s gives 45°.
    EXPECT_NEAR(angleBetween(t.localEulerAngles().z, 45), 0, 0.01f);
    t.rotate({0, 0, 10});                          // another writer turns the same transform
    for (int i = 0; i < 9; ++i) engine.step(0.25); // 2.5 s in: 450° of spin
    // The extra 10° survives because the spin adds each frame's share to the current rotation
    // instead of writing an absolute angle. The total of 460° reads as 100°.
    EXPECT_NEAR(angleBetween(t.localEulerAngles().z, 450 + 10), 0, 0.05f);
    EXPECT_TRUE(spin.isActive());

    // Completing an endless spin only stops it where it is.
    EXPECT_EQ(Tween::kill(object, true), 1);
    const float stopped = t.localEulerAngles().z;
    engine.step(0.25);
    EXPECT_FLOAT_EQ(t.localEulerAngles().z, stopped);
}

TEST_F(TweenTest, CallbacksMayStartAndKillTweens) {
    std::vector<std::string> order;
    float second = -1;
    TweenHandle chained;
    // At ten seconds long, this can only finish within the test through the killAll below.
    auto slow = Tween::move(object, {0, 0, 30}, 10.0f).onComplete([&] { order.push_back("slow"); });
    Tween::scale(object, {2, 2, 2}, 0.5f).onComplete([&] {
        order.push_back("scale");
        chained = Tween::value(
                      0, 1, 0.5f, [&](float v) { second = v; }, object)
                      .setEase(Ease::Linear)
                      .onComplete([&] {
                          order.push_back("chained");
                          Tween::killAll(true); // completes the slow move; not this one again
                      });
    });
    // Ends the scale tween, whose callback creates the chained one in the middle of the update.
    engine.step(0.5);
    EXPECT_FLOAT_EQ(object->transform().localScale().x, 2.0f);
    EXPECT_TRUE(chained.isActive());
    EXPECT_FLOAT_EQ(second, -1.0f); // a tween made in a callback starts with the next frame
    engine.step(0.25);
    EXPECT_NEAR(second, 0.5f, 1e-4f);
    engine.step(0.25);
    // "slow" comes after "chained" because killAll completes the move from inside the chained
    // tween's own callback. That tween already counts as finished, so it is listed once.
    EXPECT_EQ(order, (std::vector<std::string>{"scale", "chained", "slow"}));
    EXPECT_FLOAT_EQ(object->transform().position().z, 30.0f);
    EXPECT_FALSE(slow.isActive());
    EXPECT_EQ(engine.service<Tweens>().activeCount(), 0u);
}

// Each tween system advances its own engine's tweens once a frame, whatever other hooks or a
// replaced service do.
TEST(TweenSystems, TwoEnginesAndAReplacedServiceEachAdvanceTheirOwnTweensOnceAFrame) {
    Engine outer;
    float a = 0;
    Tween::value(0, 1, 1.0f, [&](float v) { a = v; }).setEase(Ease::Linear);
    {
        // While inner is alive it is the current engine, so tweens made in this block go to its
        // service and not to outer's.
        Engine inner;
        float b = 0;
        Tween::value(0, 1, 1.0f, [&](float v) { b = v; }).setEase(Ease::Linear);
        inner.step(0.25);
        EXPECT_NEAR(b, 0.25f, 1e-4f);
        EXPECT_EQ(a, 0.0f) << "the outer engine's tween waits for its own frames";

        // New tweens must now reach the replacement service, which still has to be advanced by the
        // inner engine's frames.
        inner.setService<Tweens>(std::make_unique<Tweens>());
        float c = 0;
        Tween::value(0, 1, 1.0f, [&](float v) { c = v; }).setEase(Ease::Linear);
        // Two advances in this frame would put c at 0.5 instead of 0.25.
        inner.step(0.25);
        EXPECT_NEAR(c, 0.25f, 1e-4f) << "one advance a frame after the service was replaced";

        // Another system's hook under a plain name displaces nothing.
        inner.addHook(Engine::Phase::PostRoutines, "Tweens", [] {});
        // Reaching 0.5 shows that the tweens still advance after the hook was added, and still
        // only once a frame.
        inner.step(0.25);
        EXPECT_NEAR(c, 0.5f, 1e-4f);
    }
    // With inner gone, outer's tween runs from its untouched start.
    outer.step(0.5);
    EXPECT_NEAR(a, 0.5f, 1e-4f);
}
