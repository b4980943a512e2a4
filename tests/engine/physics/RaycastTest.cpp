#include "engine/physics/Physics.h"
#include "tests/engine/physics/PhysicsScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace engine;
using engine::testing::makeBox;

namespace {

constexpr int kPropsLayer = 8;

// Along +Z from the origin: a trigger at z=2, "Near" at z=3 on the props layer, "Far" at z=6
// stretched to two units deep by its scale, and "Self" around the ray's origin.
struct RayScene {
    Handle<GameObject> self, trigger, nearBox, farBox;
    RayScene() {
        self = makeBox("Self", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
        trigger = makeBox("Trigger", {0, 0, 0});
        trigger->getComponent<BoxCollider>()->setIsTrigger(true);
        nearBox = makeBox("Near", {0, 0, 0}, Vec3::one(), kPropsLayer);
        farBox = makeBox("Far", {0, 0, 0});
        farBox->transform().setLocalScale({1, 1, 2});
        makeBox("Side", {5, 0, 1});
        // Placed after the colliders exist: queries must see moves made by code, no step between.
        trigger->transform().setPosition({0, 0, 2});
        nearBox->transform().setPosition({0, 0, 3});
        farBox->transform().setPosition({0, 0, 6});
    }
};

struct RayCase {
    const char* label;
    std::function<void(RayScene&)> change;
    uint32_t mask;
    bool includeTriggers;
    float maxDistance;
    const char* expected; // nullptr: no hit
    float distance;
};

TEST(PhysicsRaycast, FirstHitRespectsMaskTriggersAndDisabledColliders) {
    const RayCase cases[] = {
        {"nearest box", nullptr, Physics::kAllLayers, false, Physics::kInfinity, "Near", 2.5f},
        {"props layer masked out", nullptr, ~(1u << kPropsLayer), false, Physics::kInfinity, "Far", 5.0f},
        {"no layer", nullptr, 0u, false, Physics::kInfinity, nullptr, 0},
        {"triggers included", nullptr, Physics::kAllLayers, true, Physics::kInfinity, "Trigger", 1.5f},
        {"too short", nullptr, Physics::kAllLayers, false, 2.0f, nullptr, 0},
        {"collider disabled", [](RayScene& s) { s.nearBox->getComponent<BoxCollider>()->setEnabled(false); }, Physics::kAllLayers,
         false, Physics::kInfinity, "Far", 5.0f},
        {"object inactive", [](RayScene& s) { s.nearBox->setActive(false); }, Physics::kAllLayers, false, Physics::kInfinity,
         "Far", 5.0f},
        {"object destroyed", [](RayScene& s) { GameObject::destroyImmediate(s.nearBox); }, Physics::kAllLayers, false,
         Physics::kInfinity, "Far", 5.0f},
        {"disabled then enabled again",
         [](RayScene& s) {
             s.nearBox->getComponent<BoxCollider>()->setEnabled(false);
             s.nearBox->getComponent<BoxCollider>()->setEnabled(true);
         },
         Physics::kAllLayers, false, Physics::kInfinity, "Near", 2.5f},
        {"box grown",
         [](RayScene& s) {
             s.nearBox->getComponent<BoxCollider>()->setSize({3, 3, 3});
         },
         Physics::kAllLayers, false, Physics::kInfinity, "Near", 1.5f},
    };
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.label);
        Engine engine;
        RayScene scene;
        if (c.change) c.change(scene);
        std::optional<RaycastHit> hit = Physics::raycast({0, 0, 0}, {0, 0, 1}, c.maxDistance, c.mask, c.includeTriggers);
        if (!c.expected) {
            EXPECT_FALSE(hit.has_value());
            continue;
        }
        ASSERT_TRUE(hit.has_value());
        ASSERT_TRUE(hit->gameObject);
        EXPECT_EQ(hit->gameObject->name(), c.expected);
        EXPECT_EQ(hit->collider.get(), hit->gameObject->getComponent<BoxCollider>());
        EXPECT_NEAR(hit->distance, c.distance, 1e-3);
        EXPECT_TRUE(approximately(hit->point, {0, 0, c.distance}, 1e-3f));
        EXPECT_TRUE(approximately(hit->normal, {0, 0, -1}, 1e-3f));
    }
}

TEST(PhysicsRaycast, HitsRotatedBodyPartsAndFollowsDynamicBodies) {
    Engine engine;
    // A body built from two boxes, turned so its local +Z points elsewhere: the ray must find
    // each part where the transform says it is, and name the part it hit.
    Handle<GameObject> rig = GameObject::create("Rig");
    rig->transform().setPosition({0, 5, 10});
    rig->transform().setEulerAngles({0, 90, 0});
    auto& front = rig->addComponent<BoxCollider>(Vec3{1, 1, 1}, Vec3{0, 0, 2});
    auto& top = rig->addComponent<BoxCollider>(Vec3{1, 1, 1}, Vec3{0, 2, 0});
    rig->addComponent<Rigidbody>().setUseGravity(false);

    Vec3 frontCenter = rig->transform().transformPoint({0, 0, 2});
    ASSERT_GT(Vec3::distance(frontCenter, {0, 5, 12}), 1.0f); // the turn moved it off +Z
    auto down = Physics::raycast(frontCenter + Vec3{0, 10, 0}, {0, -1, 0});
    ASSERT_TRUE(down.has_value());
    EXPECT_EQ(down->collider.get(), &front);
    EXPECT_NEAR(down->point.y, 5.5f, 1e-3f);
    Vec3 behind = rig->transform().transformPoint({0, 0, -2});
    auto miss = Physics::raycast(behind + Vec3{0, 10, 0}, {0, -1, 0}, 9.0f);
    EXPECT_FALSE(miss.has_value());

    auto high = Physics::raycast({0, 7, 0}, {0, 0, 1});
    ASSERT_TRUE(high.has_value());
    EXPECT_EQ(high->collider.get(), &top);
    EXPECT_NEAR(high->distance, 9.5f, 1e-3f);

    // Moving the body from code teleports it.
    rig->transform().setPosition({0, 5, 20});
    auto moved = Physics::raycast({0, 7, 0}, {0, 0, 1});
    ASSERT_TRUE(moved.has_value());
    EXPECT_NEAR(moved->distance, 19.5f, 1e-3f);
}

} // namespace

// The layers the repeated ray looks at: the default and the props.
constexpr uint32_t kRayMask = 1u << 0 | 1u << kPropsLayer;

// The same ray asked twice with a change in between: the second answer must see the change,
// whatever kind it is (the world keeps the last answer while nothing moved).
TEST(PhysicsRaycast, RepeatedRaySeesEveryChangeBetweenAsks) {
    struct Case {
        const char* label;
        std::function<void(RayScene&)> change;
        const char* expected; // nullptr: no hit
        float distance;
    };
    const Case cases[] = {
        {"nothing changed", nullptr, "Near", 2.5f},
        {"a child without physics spins",
         [](RayScene& s) {
             GameObject::create("Fan", s.nearBox)->transform().rotate({0, 0, 30});
         },
         "Near", 2.5f},
        {"the box moved from code",
         [](RayScene& s) {
             s.nearBox->transform().setPosition({0, 0, 4});
         },
         "Near", 3.5f},
        {"its parent moved",
         [](RayScene& s) {
             Handle<GameObject> holder = GameObject::create("Holder");
             s.nearBox->setParent(holder, true);
             holder->transform().setPosition({0, 0, 0.5f});
         },
         "Near", 3.0f},
        {"moved under a parent that stood elsewhere",
         [](RayScene& s) {
             Handle<GameObject> holder = GameObject::create("Holder");
             holder->transform().setPosition({0, 10, 0});
             s.nearBox->setParent(holder, false);
         },
         "Far", 5.0f},
        {"layer masked out", [](RayScene& s) { s.nearBox->setLayer(kPropsLayer + 1); }, "Far", 5.0f},
        {"collider disabled", [](RayScene& s) { s.nearBox->getComponent<BoxCollider>()->setEnabled(false); }, "Far", 5.0f},
        {"object destroyed at the frame's end",
         [](RayScene& s) {
             GameObject::destroy(s.nearBox);
             Engine::get().step(1.0 / 60);
         },
         "Far", 5.0f},
        {"a body fell into the ray",
         [](RayScene&) {
             Handle<GameObject> crate = makeBox("Crate", {0, 0.9f, 1});
             crate->addComponent<Rigidbody>();
             // Drawn once so the ray's answer with the crate above it is the one kept.
             ASSERT_EQ(Physics::raycast({0, 0, 0}, {0, 0, 1}, Physics::kInfinity, kRayMask, false)->gameObject->name(), "Near");
             Engine::get().runFor(1.0);
         },
         "Crate", 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine engine;
        RayScene scene;
        makeBox("Floor", {0, -0.9f, 0}, {20, 1, 20});
        // First answer taken (and kept), then the change.
        std::optional<RaycastHit> first = Physics::raycast({0, 0, 0}, {0, 0, 1}, Physics::kInfinity, kRayMask, false);
        ASSERT_TRUE(first.has_value());
        ASSERT_EQ(first->gameObject->name(), "Near");
        if (c.change) c.change(scene);
        std::optional<RaycastHit> hit = Physics::raycast({0, 0, 0}, {0, 0, 1}, Physics::kInfinity, kRayMask, false);
        if (!c.expected) {
            EXPECT_FALSE(hit.has_value());
            continue;
        }
        ASSERT_TRUE(hit.has_value());
        ASSERT_TRUE(hit->gameObject);
        EXPECT_EQ(hit->gameObject->name(), c.expected);
        EXPECT_NEAR(hit->distance, c.distance, 0.05f);
    }
}

// Static colliders are synced from their own list, which changes under the sync as each one is
// rebuilt for a new scale: every post rescaled in one frame answers at its new height, whether
// it stood alone all along, lost its body again or still carries one.
TEST(PhysicsRaycast, EveryColliderRescaledInOneFrameAnswersAtItsNewSize) {
    Engine engine;
    std::vector<Handle<GameObject>> posts;
    for (int i = 0; i < 12; ++i) posts.push_back(makeBox("Post" + std::to_string(i), {float(i) * 3, 0, 0}));
    for (int i : {2, 5, 7}) posts[static_cast<std::size_t>(i)]->addComponent<Rigidbody>().setIsKinematic(true);
    engine.step(1.0 / 60);
    for (int i : {2, 7}) posts[static_cast<std::size_t>(i)]->getComponent<Rigidbody>()->setEnabled(false);
    engine.step(1.0 / 60);
    ASSERT_NEAR(Physics::raycast({0, 10, 0}, {0, -1, 0})->distance, 9.5f, 1e-3f);

    for (const Handle<GameObject>& p : posts) p->transform().setLocalScale({1, 4, 1});
    for (std::size_t i = 0; i < posts.size(); ++i) {
        std::optional<RaycastHit> hit = Physics::raycast({float(i) * 3, 10, 0}, {0, -1, 0});
        ASSERT_TRUE(hit.has_value()) << i;
        EXPECT_EQ(hit->gameObject, posts[i]) << i;
        EXPECT_NEAR(hit->distance, 8.0f, 1e-3f) << i;
    }
}
