/*
 * Checks the camera's projection, the choice of the current camera, material floats and particle
 * bursts through plain state, without drawing anything. Each test makes its own Engine first,
 * because objects and components are created in it. The projection test goes from world to screen
 * and back, so its conversions are checked against each other and not only against fixed numbers.
 */
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/Renderer.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

void expectNear(Vec3 a, Vec3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Camera, ScreenRaysAndWorldPointsAgree) {
    Engine engine;
    Handle<GameObject> go = GameObject::create("PlayerCam");
    go->transform().setPosition({1, 2, 3});
    go->transform().setEulerAngles({0, 90, 0}); // looking along +X
    Camera& cam = go->addComponent<Camera>();
    cam.setPixelSize(800, 600);

    Ray centre = cam.screenPointToRay({400, 300});
    expectNear(centre.direction, {1, 0, 0});
    // Rays start on the near plane, not at the camera's position.
    expectNear(centre.origin, Vec3{1, 2, 3} + Vec3{cam.nearClip(), 0, 0});

    // A point off-centre maps to a pixel whose ray passes through it again.
    Vec3 target{6, 3, 2};
    Vec3 screen = cam.worldToScreenPoint(target);
    // z carries the depth: positive in front, negative behind. screenToWorldPoint needs it below
    // to find the one point along the pixel's ray.
    EXPECT_GT(screen.z, 0);
    Ray ray = cam.screenPointToRay({screen.x, screen.y});
    Vec3 toTarget = (target - ray.origin).normalized();
    expectNear(ray.direction, toTarget);
    expectNear(cam.screenToWorldPoint(screen), target);

    EXPECT_LT(cam.worldToScreenPoint({-5, 2, 3}).z, 0) << "behind the camera";
}

TEST(Camera, CurrentIsTheFirstActiveCamera) {
    Engine engine;
    Handle<GameObject> a = GameObject::create("PlayerCam");
    Handle<GameObject> b = GameObject::create("ComputerCam");
    Camera& ca = a->addComponent<Camera>();
    Camera& cb = b->addComponent<Camera>();
    EXPECT_EQ(Camera::current(), &ca);
    // Switches off only the component, while the call on `b` below switches off the whole object;
    // either one takes the camera out of the choice.
    ca.setActive(false);
    EXPECT_EQ(Camera::current(), &cb);
    b->setActive(false);
    EXPECT_EQ(Camera::current(), nullptr);
    { // settings are clamped
        cb.setFieldOfView(500);
        EXPECT_FLOAT_EQ(cb.fieldOfView(), 179);
        // Both planes are negative and in the wrong order; near must still end up above 0 and far
        // beyond near.
        cb.setClipPlanes(-1, -2);
        EXPECT_GT(cb.farClip(), cb.nearClip());
        EXPECT_GT(cb.nearClip(), 0);
    }
}

TEST(Renderer, MaterialFloatsExistOnlyOnceSet) {
    Engine engine;
    Renderer& r = GameObject::create("Mesh")->addComponent<Renderer>();
    EXPECT_FALSE(r.hasFloat("_OutlineSize"));
    EXPECT_FALSE(r.getFloat("_OutlineSize").has_value());
    r.setFloat("_OutlineSize", 3);
    // Zero is a stored value like 3 was, so the float must still count as set.
    r.setFloat("_OutlineSize", 0);
    ASSERT_TRUE(r.getFloat("_OutlineSize").has_value());
    EXPECT_EQ(*r.getFloat("_OutlineSize"), 0);
    EXPECT_TRUE(r.visible());
}

TEST(ParticleEffect, CountsBursts) {
    Engine engine;
    ParticleEffect& p = GameObject::create("Coins")->addComponent<ParticleEffect>();
    p.play();
    p.play();
    EXPECT_TRUE(p.isPlaying());
    p.stop();
    EXPECT_FALSE(p.isPlaying());
    // The second play() counts although the first was still playing, and stop() does not reset the
    // count.
    EXPECT_EQ(p.burstCount(), 2);
}

} // namespace
