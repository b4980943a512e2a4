/*
 * Checks the object tree: parenting with and without the world pose, sibling order, paths, active
 * state and directions, and what a destroy flush does when the tree changes before or during it.
 * Each test gets a fresh engine and holds its objects by handle, so those that are gone can be
 * tested for emptiness. Order is checked by collecting names into a list and comparing the whole
 * list at once.
 */
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Compares each axis with an absolute tolerance, since rotations leave small float errors: a
// quarter turn rarely gives an exact 0.
void expectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

std::vector<std::string> childNames(const GameObject& o) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < o.childCount(); ++i) out.push_back(o.child(i)->name());
    return out;
}

// Runs `onDestroy` when its object goes.
class Farewell : public Component {
public:
    std::function<void()> fn;

protected:
    void onDestroy() override {
        // The callback is optional, and calling an empty std::function would throw.
        if (fn) fn();
    }
};

std::vector<std::string> rootNames(const Scene& s) {
    std::vector<std::string> out;
    // An empty handle has no object to ask for a name, so it is tested before use.
    for (const Handle<GameObject>& h : s.rootObjects())
        if (h) out.push_back(h->name());
    return out;
}

class CoreHierarchy : public ::testing::Test {
protected:
    Engine engine;
};

} // namespace

TEST_F(CoreHierarchy, ReparentKeepsOrDropsWorldPose) {
    struct Case {
        bool worldPositionStays;
        Vec3 expectWorld; // world position of the child afterwards
        Vec3 expectLocal; // local position afterwards
        Vec3 expectLossyScale;
    };
    // New parent at (10,0,0), turned 90 degrees about Y, scaled 2. The child starts at world
    // (1,2,3), unrotated, unit scale.
    const Case cases[] = {
        {true, {1, 2, 3}, {-1.5f, 1, -4.5f}, {1, 1, 1}},
        // Dropping the world pose keeps local (1,2,3): world = 10 + R*(2,4,6) = (16,4,-2).
        {false, {16, 4, -2}, {1, 2, 3}, {2, 2, 2}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.worldPositionStays);
        Handle<GameObject> parent = GameObject::create("Parent");
        parent->transform().setPosition({10, 0, 0});
        parent->transform().setEulerAngles({0, 90, 0});
        parent->transform().setLocalScale({2, 2, 2});
        Handle<GameObject> child = GameObject::create("Child");
        child->transform().setPosition({1, 2, 3});

        child->setParent(parent, tc.worldPositionStays);
        EXPECT_EQ(child->parent(), parent);
        expectNear(child->transform().position(), tc.expectWorld);
        // With the pose kept, (1,2,3) less the parent's (10,0,0) is (-9,2,3). Undoing the quarter
        // turn gives (-3,2,-9), and halving for the scale gives (-1.5,1,-4.5).
        expectNear(child->transform().localPosition(), tc.expectLocal);
        // Keeping the pose leaves the world scale at 1 in spite of the parent's 2. Dropping it
        // keeps the local scale of 1, which the parent doubles.
        expectNear(child->transform().lossyScale(), tc.expectLossyScale);
        // Without the kept pose the child takes on the parent's turn, so zero angles hold for the
        // first case alone.
        if (tc.worldPositionStays) expectNear(child->transform().eulerAngles(), {0, 0, 0});

        // Back to the root keeping the pose.
        Vec3 world = child->transform().position();
        // An empty handle stands for the root, and leaving out the second argument keeps the world
        // pose.
        child->setParent({});
        EXPECT_FALSE(child->parent());
        expectNear(child->transform().position(), world);
        GameObject::destroyImmediate(parent);
        // The child is a root again by now, so destroying the parent did not take it along.
        GameObject::destroyImmediate(child);
    }
}

TEST_F(CoreHierarchy, SiblingOrderAndPaths) {
    Handle<GameObject> root = GameObject::create("Root");
    for (const char* n : {"A", "B", "C"}) GameObject::create(n, root);
    // The handle stays with C when its index changes, so it can still be used after the moves
    // below.
    Handle<GameObject> c = root->child(2);
    GameObject::create("Leaf", c);

    EXPECT_EQ(childNames(*root), (std::vector<std::string>{"A", "B", "C"}));
    c->setAsFirstSibling();
    EXPECT_EQ(childNames(*root), (std::vector<std::string>{"C", "A", "B"}));
    // The order is C, A, B by now, so child 1 is A and moves behind B.
    root->child(1)->setSiblingIndex(99); // clamped to the last place
    EXPECT_EQ(childNames(*root), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(c->siblingIndex(), 0);

    EXPECT_EQ(root->find("C/Leaf")->name(), "Leaf");
    EXPECT_FALSE(root->find("C/Nope"));
    EXPECT_FALSE(root->find("Leaf")); // paths are direct, not a search

    // Refuses to become its own descendant.
    root->setParent(root->find("C/Leaf"));
    EXPECT_FALSE(root->parent());
}

TEST_F(CoreHierarchy, ActiveInHierarchyFollowsParents) {
    Handle<GameObject> a = GameObject::create("A");
    Handle<GameObject> b = GameObject::create("B", a);
    Handle<GameObject> c = GameObject::create("C", b);
    // C is switched off before its ancestor, so that turning A back on can show the difference
    // between the two reasons for being inactive.
    c->setActive(false);
    a->setActive(false);
    EXPECT_FALSE(b->activeInHierarchy());
    // Hiding a parent leaves the child's own flag alone, which is how B comes back without being
    // set again.
    EXPECT_TRUE(b->activeSelf());
    a->setActive(true);
    EXPECT_TRUE(b->activeInHierarchy());
    EXPECT_FALSE(c->activeInHierarchy()); // its own flag still holds it back
}

TEST_F(CoreHierarchy, TransformDirectionsAndLookAt) {
    Handle<GameObject> o = GameObject::create("O");
    Transform& t = o->transform();
    t.setEulerAngles({0, 90, 0});
    // A quarter turn about Y takes forward from +Z to +X and right from +X to -Z.
    expectNear(t.forward(), {1, 0, 0});
    expectNear(t.right(), {0, 0, -1});
    t.setPosition({0, 0, 0});
    t.lookAt({0, 0, -5});
    expectNear(t.forward(), {0, 0, -1});
    expectNear(t.up(), {0, 1, 0});
    t.lookAt({3, 3, 0});
    // Seen from the origin, (3,3,0) lies 45 degrees up, so forward is about (0.707,0.707,0)
    // whatever the distance.
    expectNear(t.forward(), Vec3{1, 1, 0}.normalized());
    expectNear(t.inverseTransformPoint(t.transformPoint({1, 2, 3})), {1, 2, 3});
}

TEST_F(CoreHierarchy, DeferredDestroyTakesTheChildrenItHasAtTheFlush) {
    Handle<GameObject> doomed = GameObject::create("Doomed");
    Handle<GameObject> leaving = GameObject::create("Leaving", doomed);
    Handle<GameObject> joining = GameObject::create("Joining");
    GameObject::destroy(doomed);
    EXPECT_TRUE(leaving->isMarkedForDestroy());

    leaving->setParent({});
    joining->setParent(doomed);
    // Neither object was passed to destroy itself. The mark follows the current parent, so leaving
    // loses it on moving out and joining gains it on moving in.
    EXPECT_FALSE(leaving->isMarkedForDestroy());
    EXPECT_TRUE(joining->isMarkedForDestroy());
    engine.step(0.01);
    EXPECT_FALSE(doomed);
    EXPECT_FALSE(joining);
    ASSERT_TRUE(leaving);

    // Still destroyable later.
    GameObject::destroy(leaving);
    engine.step(0.01);
    EXPECT_FALSE(leaving);
}

TEST_F(CoreHierarchy, OneFlushOfManyKeepsTheSurvivorsInOrder) {
    std::vector<Handle<GameObject>> roots;
    for (int i = 0; i < 12; ++i) roots.push_back(GameObject::create("R" + std::to_string(i)));
    Handle<GameObject> parent = roots[1];
    std::vector<Handle<GameObject>> kids;
    for (int i = 0; i < 5; ++i) kids.push_back(GameObject::create("K" + std::to_string(i), parent));
    // Taken while R0 still exists, because R0 is among those destroyed below and the scene is
    // needed afterwards.
    Scene& scene = *roots[0]->scene();

    // Roots and children in one queue; one's onDestroy takes a later queued one at once, another
    // queues one more (which goes in the same flush); a child goes before its parent is queued.
    roots[4]->addComponent<Farewell>().fn = [&] { GameObject::destroyImmediate(roots[8]); };
    roots[6]->addComponent<Farewell>().fn = [&] { GameObject::destroy(roots[11]); };
    // R4 comes before R8 in the queue, so R8 is already gone when its turn comes. R6 adds R11
    // while the flush is running.
    for (int i : {0, 4, 6, 8, 9}) GameObject::destroy(roots[i]);
    for (int i : {1, 3}) GameObject::destroy(kids[i]);
    GameObject::destroy(roots[10]);
    engine.step(0.01);

    // Of R0 to R11, the loop takes 0, 4, 6, 8 and 9, the single call takes 10, and R6's callback
    // takes 11. That leaves 1, 2, 3, 5 and 7 in their old order.
    EXPECT_EQ(rootNames(scene), (std::vector<std::string>{"R1", "R2", "R3", "R5", "R7"}));
    EXPECT_EQ(scene.rootCount(), 5u);
    EXPECT_EQ(childNames(*parent), (std::vector<std::string>{"K0", "K2", "K4"}));
    for (int i : {0, 4, 6, 8, 9, 10, 11}) EXPECT_FALSE(roots[i]) << i;
    for (int i : {1, 3}) EXPECT_FALSE(kids[i]) << i;
    // The index counts survivors: R1, R2, R3 and R5 stand before R7, which puts it at 4.
    EXPECT_EQ(roots[7]->siblingIndex(), 4);

    // The survivors still move and go as before.
    roots[7]->setAsFirstSibling();
    // R1 still has K0, K2 and K4, which go with it although none of them was queued.
    GameObject::destroy(parent);
    engine.step(0.01);
    EXPECT_EQ(rootNames(scene), (std::vector<std::string>{"R7", "R2", "R3", "R5"}));
    for (const Handle<GameObject>& k : kids) EXPECT_FALSE(k);
}
