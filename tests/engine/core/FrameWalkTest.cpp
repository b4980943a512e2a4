// The frame loop keeps its component lists between frames; these check that every change to
// what it walks (order, activity, components, objects) shows in the very next phase.
#include "engine/core/ComponentAccess.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

using Lines = std::vector<std::string>;

// Logs "<object>.<hook>" for update and lateUpdate; `onUpdate` runs inside update.
class Named : public Component {
public:
    Lines* log = nullptr;
    std::function<void()> onUpdate;

protected:
    void start() override { log->push_back(name() + ".start"); }
    void update() override {
        log->push_back(name() + ".update");
        // The line is logged first, so whatever the callback causes appears after this update in
        // the log.
        if (onUpdate) onUpdate();
    }
    void lateUpdate() override { log->push_back(name() + ".late"); }
};

// Has only start: the loop drops it from the per-frame lists once it learns that.
class StartOnly : public Component {
public:
    Lines* log = nullptr;

protected:
    void start() override { log->push_back(name() + ".start"); }
};

// Gives each test an engine and a log that frame() empties before stepping, so an expectation
// covers exactly one frame. The log is destroyed before the engine, so components here must not
// write to it from onDestroy.
class FrameWalk : public ::testing::Test {
protected:
    Engine engine;
    Lines log;

    Named& named(const std::string& name, Handle<GameObject> parent = {}) {
        Named& n = GameObject::create(name, parent)->addComponent<Named>();
        // Setting the log after addComponent is early enough, because start() waits for a frame to
        // reach the component.
        n.log = &log;
        return n;
    }
    // Picks out the update lines in the order they were logged, so that tests of the walk order
    // need not list starts and late updates.
    Lines updates() {
        Lines out;
        for (const std::string& l : log)
            if (l.ends_with(".update")) out.push_back(l);
        return out;
    }
    void frame() {
        log.clear();
        engine.step(1.0 / 60);
    }
};

TEST_F(FrameWalk, ChangesToTheHierarchyShowInTheNextFrame) {
    Named& a = named("A");
    Named& b = named("B");
    // C is held by handle because the last case destroys it, whereas A and B live to the end of
    // the test.
    Handle<GameObject> c = named("C").gameObject().handle();
    // Builds the lists once, so that each change below has to alter lists already in use.
    frame();
    ASSERT_EQ(updates(), (Lines{"A.update", "B.update", "C.update"}));

    struct Case {
        const char* what;
        std::function<void()> change;
        Lines expected;
    };
    // The cases build on each other, so their order matters. A is under B when B is hidden, for
    // example, which is why A vanishes without being touched and returns once it is moved to the
    // root.
    const Case cases[] = {
        {"reordered roots", [&] { c->setAsFirstSibling(); }, {"C.update", "A.update", "B.update"}},
        {"deactivated", [&] { b.gameObject().setActive(false); }, {"C.update", "A.update"}},
        {"reactivated", [&] { b.gameObject().setActive(true); }, {"C.update", "A.update", "B.update"}},
        {"moved under another, children after parents",
         [&] { a.gameObject().setParent(b.gameObject().handle()); },
         {"C.update", "B.update", "A.update"}},
        {"parent hidden hides the child", [&] { b.gameObject().setActive(false); }, {"C.update"}},
        {"moved out of the hidden parent", [&] { a.gameObject().setParent({}); }, {"C.update", "A.update"}},
        {"component disabled", [&] { c->getComponent<Named>()->setEnabled(false); }, {"A.update"}},
        {"second component",
         [&] {
             // B is still hidden from an earlier case. Both components on C log the same object
             // name, hence C.update twice.
             c->getComponent<Named>()->setEnabled(true);
             c->addComponent<Named>().log = &log;
         },
         {"C.update", "C.update", "A.update"}},
        {"object destroyed", [&] { GameObject::destroyImmediate(c); }, {"A.update"}},
    };
    for (const Case& k : cases) {
        k.change();
        frame();
        EXPECT_EQ(updates(), k.expected) << k.what;
    }
}

TEST_F(FrameWalk, AddedDuringUpdateStartsAndRunsLateUpdateTheSameFrame) {
    Named& maker = named("Maker");
    // Uses up Maker.start, which would otherwise show in the frame under test.
    frame();
    maker.onUpdate = [&] {
        maker.onUpdate = nullptr;
        named("New");
        GameObject::create("Quiet")->addComponent<StartOnly>().log = &log;
    };
    frame();
    // In scene order, each started before its first hook.
    EXPECT_EQ(log, (Lines{"Maker.update", "Maker.late", "New.start", "New.late", "Quiet.start"}));
    // New was added too late for the previous update walk and gets its first update here. Quiet
    // adds nothing, having no hook that runs each frame.
    frame();
    EXPECT_EQ(log, (Lines{"Maker.update", "New.update", "Maker.late", "New.late"}));
}

TEST_F(FrameWalk, ComponentsWithoutFrameHooksStillStartOnce) {
    for (const char* name : {"P", "Q"}) GameObject::create(name)->addComponent<StartOnly>().log = &log;
    frame();
    EXPECT_EQ(log, (Lines{"P.start", "Q.start"}));
    // Frames after the first stay silent, which shows that start is not repeated.
    for (int i = 0; i < 3; ++i) {
        frame();
        EXPECT_TRUE(log.empty());
    }
    // Made while the lists are warm, under an object that was hidden when they were built.
    Handle<GameObject> hidden = GameObject::create("Hidden");
    hidden->setActive(false);
    frame();
    // R and S are active themselves but sit under a hidden parent, so their starts are held back
    // until the parent is shown.
    GameObject::create("R", hidden)->addComponent<StartOnly>().log = &log;
    named("S", hidden);
    frame();
    EXPECT_TRUE(log.empty());
    hidden->setActive(true);
    frame();
    // Starting is part of the walk and not a pass of its own: S.start comes when the walk reaches
    // S, right before its update.
    EXPECT_EQ(log, (Lines{"R.start", "S.start", "S.update", "S.late"}));
}

TEST_F(FrameWalk, DestroyingALaterComponentDuringUpdateSkipsIt) {
    Named& first = named("First");
    Handle<GameObject> second = named("Second").gameObject().handle();
    named("Third");
    frame();
    // Second is still ahead in the walk when First destroys it. The loop has to pass over the gap
    // and go on to Third, neither calling into the destroyed component nor ending early.
    first.onUpdate = [&] { GameObject::destroyImmediate(second); };
    frame();
    EXPECT_EQ(updates(), (Lines{"First.update", "Third.update"}));
    EXPECT_FALSE(second);
}

TEST_F(FrameWalk, DisabledComponentsStartOnceWhenFirstEnabled) {
    Named& later = named("Later");
    later.setEnabled(false);
    StartOnly& quiet = GameObject::create("Quiet")->addComponent<StartOnly>();
    quiet.log = &log;
    quiet.setEnabled(false);
    Named& other = named("Other");
    // The log keeps just the last of the three frames, so Other.start from the first is no longer
    // in it.
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(log, (Lines{"Other.update", "Other.late"}));

    later.setEnabled(true);
    frame();
    // Later starts ahead of Other's update because its place in the scene decides, not the moment
    // it was enabled.
    EXPECT_EQ(log, (Lines{"Later.start", "Later.update", "Other.update", "Later.late", "Other.late"}));

    // Enabled from a later one's update: started in its place in the next walk, the same frame.
    other.onUpdate = [&] {
        other.onUpdate = nullptr;
        quiet.setEnabled(true);
    };
    frame();
    // Quiet stands between Later and Other. The update walk had already passed it when Other
    // enabled it, so it starts in the late walk, between their two late updates.
    EXPECT_EQ(log, (Lines{"Later.update", "Other.update", "Later.late", "Quiet.start", "Other.late"}));

    // Off and on again: no second start.
    later.setEnabled(false);
    quiet.setEnabled(false);
    frame();
    later.setEnabled(true);
    quiet.setEnabled(true);
    frame();
    EXPECT_EQ(log, (Lines{"Later.update", "Other.update", "Later.late", "Other.late"}));
}

// The loop learns which hooks a type leaves alone when the component is added. An override it
// must still find: public, private, or inherited from a base between it and Component.
class Plain : public Component {};
class Ticks : public Component {
public:
    int updates = 0, lates = 0, fixed = 0;

protected:
    void update() override { ++updates; }
    void lateUpdate() override { ++lates; }
    void fixedUpdate() override { ++fixed; }
};
class TicksInherited : public Ticks {};
class TicksPrivately : public Component {
public:
    int updates = 0, starts = 0;

private:
    void start() override { ++starts; }
    void update() override { ++updates; }
};

TEST_F(FrameWalk, HooksATypeOverridesRunWhereverTheOverrideIsDeclared) {
    Handle<GameObject> o = GameObject::create("O");
    // These references are used after further components join the same object, so adding one must
    // not move the others.
    Plain& plain = o->addComponent<Plain>();
    Ticks& ticks = o->addComponent<Ticks>();
    TicksInherited& inherited = o->addComponent<TicksInherited>();
    TicksPrivately& privately = o->addComponent<TicksPrivately>();
    // A set bit means the type leaves that hook alone. Plain overrides nothing and has the three
    // bits set, while Ticks overrides the three hooks and gives 0.
    EXPECT_EQ(ComponentAccess::unusedHooks(plain),
              ComponentAccess::kNoUpdate | ComponentAccess::kNoLateUpdate | ComponentAccess::kNoFixedUpdate);
    EXPECT_EQ(ComponentAccess::unusedHooks(ticks), 0);
    // A type without its own start counts as started from the beginning. TicksPrivately has one,
    // so it reads as not started until a frame has run.
    EXPECT_TRUE(ComponentAccess::started(plain)) << "nothing to start";
    EXPECT_FALSE(ComponentAccess::started(privately));
    // Each step lasts exactly one fixed interval, so fixedUpdate runs once per frame and its count
    // matches the others at 3.
    for (int i = 0; i < 3; ++i) engine.step(FrameTime::kFixedDeltaTime);
    EXPECT_EQ(ticks.updates, 3);
    EXPECT_EQ(ticks.lates, 3);
    EXPECT_EQ(ticks.fixed, 3);
    EXPECT_EQ(inherited.updates, 3);
    EXPECT_EQ(inherited.lates, 3);
    EXPECT_EQ(inherited.fixed, 3);
    EXPECT_EQ(privately.updates, 3);
    EXPECT_EQ(privately.starts, 1);
    // The mask singles out the update bit, because this type does not override lateUpdate or
    // fixedUpdate.
    EXPECT_EQ(ComponentAccess::unusedHooks(privately) & ComponentAccess::kNoUpdate, 0);
}

} // namespace
