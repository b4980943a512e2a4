/*
 * Moves a box into and out of a trigger zone and checks which object is told about it, and how
 * often. TriggerLog components on both objects append their reports to one global list, which the
 * tests compare with the expected lines. SetUp empties that list and attaches the loggers, and
 * enterZone brings about the overlap that later steps build on. Reports arrive only while the
 * engine steps, so each change is followed by a run before the list is read.
 */
#include "engine/physics/Collider.h"
#include "tests/engine/physics/PhysicsScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace engine;
using engine::testing::makeBox;

namespace {

// Global so that it outlives the loggers: a report stays readable after the object that wrote it
// is destroyed.
std::vector<std::string> gEvents;

// Writes "<own object> enter|exit <other object>" for every report it gets.
class TriggerLog : public Component {
protected:
    void onTriggerEnter(Collider& other) override {
        gEvents.push_back(gameObject().name() + " enter " + other.gameObject().name());
    }
    void onTriggerExit(Collider& other) override {
        gEvents.push_back(gameObject().name() + " exit " + other.gameObject().name());
    }
};

// Takes a copy, so the recorded order in gEvents is kept. Used where the order of the two sides
// does not matter.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// A 2×2×2 trigger "Zone" at the origin and a unit box "Mover" parked at x = 5, both logging.
class PhysicsTrigger : public ::testing::Test {
public:
    Engine engine;
    Handle<GameObject> zone = makeBox("Zone", {0, 0, 0}, {2, 2, 2});
    // Spans x = 4.5 to 5.5, well clear of the zone, which ends at x = 1.
    Handle<GameObject> mover = makeBox("Mover", {5, 0, 0});

    void SetUp() override {
        gEvents.clear();
        zone->getComponent<BoxCollider>()->setIsTrigger(true);
        zone->addComponent<TriggerLog>();
        mover->addComponent<TriggerLog>();
    }
    void enterZone() {
        // The mover then spans x = 0 to 1 and lies within the zone's -1 to 1.
        mover->transform().setPosition({0.5f, 0, 0});
        engine.runFor(0.2);
    }
};

const std::vector<std::string> kBothEnter = {"Mover enter Zone", "Zone enter Mover"};

TEST_F(PhysicsTrigger, EnterIsReportedOnceToBothSides) {
    engine.runFor(0.2);
    EXPECT_TRUE(gEvents.empty());
    enterZone();
    // A further second of overlap must add no lines.
    engine.runFor(1.0);
    EXPECT_EQ(sorted(gEvents), kBothEnter);
    // One pair, although it was reported to two sides.
    EXPECT_EQ(engine.service<PhysicsWorld>().triggerPairCount(), 1u);
}

TEST_F(PhysicsTrigger, ExitIsReportedOnceWhicheverWayTheOtherLeaves) {
    struct Case {
        const char* label;
        std::function<void(PhysicsTrigger&)> leave;
        // Only an object that is still there and active hears of the exit. Disabling the mover's
        // collider leaves its logger alive, so both sides report; destroying or deactivating the
        // mover leaves only the zone's line.
        std::vector<std::string> exits;
    };
    const std::vector<std::string> bothExit = {"Mover exit Zone", "Zone exit Mover"};
    const Case cases[] = {
        {"moves away",
         [](PhysicsTrigger& t) {
             t.mover->transform().setPosition({5, 0, 0});
         },
         bothExit},
        {"collider disabled", [](PhysicsTrigger& t) { t.mover->getComponent<BoxCollider>()->setEnabled(false); }, bothExit},
        {"zone turned solid", [](PhysicsTrigger& t) { t.zone->getComponent<BoxCollider>()->setIsTrigger(false); }, bothExit},
        {"object deactivated", [](PhysicsTrigger& t) { t.mover->setActive(false); }, {"Zone exit Mover"}},
        {"object destroyed", [](PhysicsTrigger& t) { GameObject::destroy(t.mover); }, {"Zone exit Mover"}},
        {"destroyed at once", [](PhysicsTrigger& t) { GameObject::destroyImmediate(t.mover); }, {"Zone exit Mover"}},
        {"zone destroyed", [](PhysicsTrigger& t) { GameObject::destroy(t.zone); }, {"Mover exit Zone"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Fresh scene per case: this fixture's objects are rebuilt by hand.
        GameObject::destroyImmediate(zone);
        // After a case that destroyed the mover this handle is already empty.
        GameObject::destroyImmediate(mover);
        zone = makeBox("Zone", {0, 0, 0}, {2, 2, 2});
        mover = makeBox("Mover", {5, 0, 0});
        // Called after the old objects are gone, so exit lines written by their removal are wiped
        // too; it also attaches loggers to the new pair.
        SetUp();
        enterZone();
        ASSERT_EQ(sorted(gEvents), kBothEnter);
        // Drops the enter lines, leaving only what the case causes.
        gEvents.clear();

        c.leave(*this);
        engine.runFor(0.5);
        EXPECT_EQ(sorted(gEvents), sorted(c.exits));
        // The pair must be forgotten even when one of its objects no longer exists.
        EXPECT_EQ(engine.service<PhysicsWorld>().triggerPairCount(), 0u);
    }
}

TEST_F(PhysicsTrigger, FallingBodyEntersAndReenters) {
    // A dynamic crate falls through the zone onto a floor below it, then is carried back in.
    makeBox("Floor", {0, -4, 0}, {10, 1, 10});
    // The fall from 4 ends at y = -3 on the floor's top at -3.5. The resting crate reaches up to
    // -2.5, below the zone's lower face at -1, so it has left completely.
    mover->transform().setPosition({0, 4, 0});
    Rigidbody& body = mover->addComponent<Rigidbody>();
    engine.runFor(3.0);
    // Compared unsorted, because both enters must come before both exits.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"Zone enter Mover", "Mover enter Zone", "Zone exit Mover", "Mover exit Zone"}));
    gEvents.clear();
    // Keeps the crate where it is put; a dynamic one would fall out again and add exit lines.
    body.setIsKinematic(true);
    mover->transform().setPosition({0, 0, 0});
    engine.runFor(0.5);
    EXPECT_EQ(sorted(gEvents), kBothEnter);
}

TEST_F(PhysicsTrigger, HandlerThatDestroysTheVisitorIsSafe) {
    // The zone swallows what enters it.
    class Shredder : public Component {
    protected:
        // Destroys the visitor while the contact is still being reported, so the world must cope
        // with a collider that vanishes in the middle of its own callbacks.
        void onTriggerEnter(Collider& other) override { GameObject::destroyImmediate(other.gameObject().handle()); }
    };
    zone->addComponent<Shredder>();
    enterZone();
    EXPECT_FALSE(mover);
    EXPECT_EQ(engine.service<PhysicsWorld>().triggerPairCount(), 0u);
    // Only the zone's collider is left.
    EXPECT_EQ(engine.service<PhysicsWorld>().colliderCount(), 1u);
    // Steps on after the removal, so leftover references to the mover would be used here.
    engine.runFor(0.2);
}

} // namespace
