/*
 * Follows handles through the life of the object they refer to. destroy() marks and queues, so
 * handles still read as true until the flush at the end of step(), whereas destroyImmediate()
 * empties them before it returns. Either way, the children and components of a destroyed object go
 * with it. The other tests cover ids, casts, resets and the order of the last steps in a frame.
 */
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;

namespace {

class Marker : public Component {};

class CoreHandle : public ::testing::Test {
protected:
    Engine engine;
};

} // namespace

TEST_F(CoreHandle, DeferredDestroyKeepsHandlesUntilEndOfFrame) {
    Handle<GameObject> parent = GameObject::create("Parent");
    Handle<GameObject> child = GameObject::create("Child", parent);
    Handle<Marker> marker = child->addComponent<Marker>().handleAs<Marker>();

    GameObject::destroy(parent);
    EXPECT_TRUE(parent);
    EXPECT_TRUE(child);
    EXPECT_TRUE(marker);
    // The mark reaches the child at once, although destroy was called for the parent alone.
    EXPECT_TRUE(parent->isMarkedForDestroy());
    EXPECT_TRUE(child->isMarkedForDestroy());

    engine.step(1.0 / 60);
    EXPECT_FALSE(parent);
    EXPECT_FALSE(child);
    EXPECT_FALSE(marker);
    EXPECT_EQ(parent.get(), nullptr);
}

TEST_F(CoreHandle, ImmediateDestroyEmptiesHandlesAtOnce) {
    Handle<GameObject> parent = GameObject::create("Parent");
    Handle<GameObject> child = GameObject::create("Child", parent);
    Handle<Marker> marker = child->addComponent<Marker>().handleAs<Marker>();

    GameObject::destroyImmediate(parent);
    EXPECT_FALSE(parent);
    EXPECT_FALSE(child);
    EXPECT_FALSE(marker);
    // A queued destroy of something already gone is skipped.
    GameObject::destroy(child);
    // The queue is worked off here, so without this step the destroy above would not be put to the
    // test.
    engine.step(1.0 / 60);
}

TEST_F(CoreHandle, SlotReuseDoesNotRevive) {
    Handle<GameObject> a = GameObject::create("A");
    // Saved before the destroy for comparison with B's id. If B got the same id, the stale handle
    // would read as B.
    ObjectId old = a.id();
    GameObject::destroyImmediate(a);
    Handle<GameObject> b = GameObject::create("B");
    EXPECT_FALSE(a);
    EXPECT_NE(b.id(), old);
    EXPECT_EQ(Handle<GameObject>::fromId(b.id()).get(), b.get());
}

TEST_F(CoreHandle, ComponentDestroyLeavesObject) {
    Handle<GameObject> obj = GameObject::create("Obj");
    Marker& m = obj->addComponent<Marker>();
    Handle<Marker> h = m.handleAs<Marker>();
    GameObject::destroy(m);
    // Destroying a component is deferred as well, and takes the component alone while its object
    // stays.
    EXPECT_TRUE(h);
    engine.step(1.0 / 60);
    EXPECT_FALSE(h);
    EXPECT_TRUE(obj);
    EXPECT_EQ(obj->getComponent<Marker>(), nullptr);
}

TEST_F(CoreHandle, AsCastsOrReadsEmpty) {
    Handle<GameObject> obj = GameObject::create("Obj");
    Handle<Component> c = obj->addComponent<Marker>().handle();
    EXPECT_TRUE(c.as<Marker>());
    // A cast that does not fit gives an empty handle, so the result can be tested like any other.
    EXPECT_FALSE(c.as<GameObject>());
}

TEST_F(CoreHandle, ResetForgetsTheObject) {
    Handle<GameObject> a = GameObject::create("A");
    // A copy refers to the object on its own, so resetting one handle leaves the other as it was.
    Handle<GameObject> same = a;
    a.reset();
    EXPECT_FALSE(a);
    EXPECT_EQ(a.get(), nullptr);
    EXPECT_EQ(a.id(), ObjectId{});
    EXPECT_EQ(a, Handle<GameObject>());
    EXPECT_TRUE(same) << "the object itself lives on";
}

// The order of the last frame steps: end-of-frame routines still see objects destroyed during the
// frame; the flush after them empties the handles.
TEST_F(CoreHandle, EndOfFrameRoutinesRunBeforeTheDestroyFlush) {
    // Queues the destroy from update and notes, at the end of two frames, whether the handle still
    // holds.
    struct Watcher : Component {
        Handle<GameObject> doomed;
        std::vector<bool> seen;
        Routine watch() {
            for (int i = 0; i < 2; ++i) {
                co_await EndOfFrame{};
                seen.push_back(static_cast<bool>(doomed));
            }
        }
        void update() override {
            // The handle is tested first because it is empty in the second frame, when there is no
            // object left to ask for its mark.
            if (doomed && !doomed->isMarkedForDestroy()) GameObject::destroy(doomed);
        }
    };
    Handle<GameObject> doomed = GameObject::create("Doomed");
    Watcher& w = GameObject::create("Watcher")->addComponent<Watcher>();
    w.doomed = doomed;
    w.startRoutine(w.watch());
    engine.step(1.0 / 60);
    EXPECT_FALSE(doomed);
    engine.step(1.0 / 60);
    // In the first frame the routine resumes after the destroy was queued but before the flush,
    // and sees true. In the second the object is gone, and it sees false.
    EXPECT_EQ(w.seen, (std::vector<bool>{true, false}));
}
