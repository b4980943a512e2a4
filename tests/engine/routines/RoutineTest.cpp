/*
 * Checks when routines resume, in what order, and that their frames are destroyed when they end.
 * Components start coroutines through startRoutine, the tests step the engine, and the results
 * come back through logs, tick counters and handles. A Guard inside a coroutine counts live
 * frames, so a count of 0 shows that the locals were destructed and not merely that the routine
 * stopped resuming. Counters read after their component is destroyed must live outside it, which
 * is why many are reached through pointers.
 */
#include "engine/routines/Routine.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/routines/RoutineScheduler.h"
#include "engine/time/Time.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace engine;

namespace {

using Lines = std::vector<std::string>;

// Counts how many frames of a routine are alive (destructors must run when it ends).
struct Guard {
    // The counter must outlive the coroutine frame that holds the guard, since the destructor
    // writes to it.
    int* alive;
    explicit Guard(int* a) : alive(a) { ++*alive; }
    ~Guard() { --*alive; }
};

class Worker : public Component {
public:
    Lines log;
    int ownAlive = 0, ownTicks = 0;
    // Both pointers lead to the worker's own counters by default. A test that destroys the worker
    // redirects them to its locals, so the totals can still be read.
    int* alive = &ownAlive;
    int* ticks = &ownTicks;

    // Never returns, so the guard is released only when the scheduler destroys the suspended
    // frame.
    Routine loopGame(float seconds) {
        Guard g(alive);
        while (true) {
            co_await WaitSeconds{seconds};
            ++*ticks;
        }
    }
    Routine loopReal(float seconds) {
        Guard g(alive);
        while (true) {
            co_await WaitRealSeconds{seconds};
            ++*ticks;
        }
    }
    // `name` is taken by value because the coroutine frame then owns a copy; a reference to the
    // caller's temporary would dangle after the first wait.
    Routine named(std::string name, int frames) {
        for (int i = 0; i < frames; ++i) {
            log.push_back(name + std::to_string(i));
            co_await NextFrame{};
        }
    }
    Routine child(std::string name) {
        Guard g(alive);
        log.push_back(name + ".begin");
        co_await NextFrame{};
        log.push_back(name + ".end");
    }
    Routine parent() {
        log.push_back("parent.begin");
        co_await child("a");
        co_await child("b");
        log.push_back("parent.end");
    }
    Routine phases() {
        log.push_back("start f" + std::to_string(Time::frameCount()));
        co_await EndOfFrame{};
        log.push_back("endOfFrame f" + std::to_string(Time::frameCount()));
        co_await NextFrame{};
        log.push_back("next f" + std::to_string(Time::frameCount()));
    }

protected:
    // Leaves a mark in the log for each frame, which shows on which side of lateUpdate a routine
    // resumed.
    void lateUpdate() override { log.push_back("lateUpdate"); }
};

class RoutineRun : public ::testing::Test {
protected:
    RoutineRun() : obj(GameObject::create("Worker")), w(obj->addComponent<Worker>()) {}

    // Declared before `obj` and `w`, because members are initialised in this order and creating
    // the object needs the engine.
    Engine engine;
    Handle<GameObject> obj;
    Worker& w;
};

} // namespace

TEST_F(RoutineRun, GameWaitsStretchWithTimeScaleRealWaitsDoNot) {
    struct Case {
        const char* name;
        bool realTime;
        float scale;
        int ticksAfterFourSeconds;
    };
    // Loops wait 2 s during 4 real seconds. Game time at scale 2 covers 8 s and gives 4 ticks; at
    // 0.01 it covers 0.04 s and gives none. Real waits give 2 ticks at each scale, even 0.
    const Case cases[] = {
        {"game time, normal", false, 1, 2},          {"game time, paused panel", false, 0.01f, 0},
        {"game time, double speed", false, 2, 4},    {"real time, normal", true, 1, 2},
        {"real time, paused panel", true, 0.01f, 2}, {"real time, stopped", true, 0, 2},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        Time::setTimeScale(tc.scale);
        w.ownTicks = 0;
        RoutineHandle h = w.startRoutine(tc.realTime ? w.loopReal(2) : w.loopGame(2));
        engine.runFor(4.0);
        EXPECT_EQ(w.ownTicks, tc.ticksAfterFourSeconds);
        // Without this the loop would run on into the next case and add to its ticks.
        w.stopRoutine(h);
        EXPECT_FALSE(h.running());
    }
    // Stopping destroyed each frame, although the loops never finish by themselves.
    EXPECT_EQ(w.ownAlive, 0);
}

TEST_F(RoutineRun, StartRunsSynchronouslyToFirstWaitThenInStartOrder) {
    w.startRoutine(w.named("x", 2));
    w.startRoutine(w.named("y", 2));
    // No step has run yet: startRoutine itself runs the body up to its first wait.
    EXPECT_EQ(w.log, (Lines{"x0", "y0"}));
    engine.step(1.0 / 60);
    EXPECT_EQ(w.log, (Lines{"x0", "y0", "x1", "y1", "lateUpdate"}));
    engine.step(1.0 / 60);
    // The second step resumes both loops for the last time; they leave without logging, and the
    // scheduler forgets them.
    EXPECT_EQ(engine.routines().countFor(w.id()), 0u);
}

TEST_F(RoutineRun, ChildRoutinesResumeTheirParent) {
    RoutineHandle h = w.startRoutine(w.parent());
    engine.stepFrames(3);
    // In the first frame a ends, the parent resumes and b begins, all before lateUpdate: a
    // finished child costs its parent no extra frame. The second frame ends b and the parent, and
    // the third has only lateUpdate.
    EXPECT_EQ(w.log, (Lines{"parent.begin", "a.begin", "a.end", "b.begin", "lateUpdate", "b.end", "parent.end", "lateUpdate",
                            "lateUpdate"}));
    EXPECT_FALSE(h.running());
    EXPECT_EQ(w.ownAlive, 0);
}

TEST_F(RoutineRun, EndOfFrameComesAfterLateUpdate) {
    // Uses up one frame so that the routine starts at frame count 1; its lateUpdate line is
    // cleared away next.
    engine.step(1.0 / 60);
    w.log.clear();
    w.startRoutine(w.phases());
    engine.stepFrames(2);
    // Started between frames, so the first wait ends in frame 2 after lateUpdate, and NextFrame
    // then resumes in frame 3 before lateUpdate.
    EXPECT_EQ(w.log, (Lines{"start f1", "lateUpdate", "endOfFrame f2", "next f3", "lateUpdate"}));
}

TEST(RoutineOwner, RoutinesEndWithTheirOwner) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, because none of the lambdas below captures anything.
        void (*end)(Handle<GameObject>, Worker&);
        int framesStillRunning; // frames the loops keep ticking after the request
    };
    const Case cases[] = {
        {"stopAllRoutines", [](Handle<GameObject>, Worker& w) { w.stopAllRoutines(); }, 0},
        {"deactivate", [](Handle<GameObject> o, Worker&) { o->setActive(false); }, 0},
        {"destroyImmediate", [](Handle<GameObject> o, Worker&) { GameObject::destroyImmediate(o); }, 0},
        {"destroy at end of frame", [](Handle<GameObject> o, Worker&) { GameObject::destroy(o); }, 1},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        Engine engine;
        int alive = 0, ticks = 0;
        Handle<GameObject> obj = GameObject::create("Worker");
        Worker& w = obj->addComponent<Worker>();
        // Redirected before the start, because the guard takes the pointer as soon as the routine
        // runs.
        w.alive = &alive;
        w.ticks = &ticks;
        // A wait of 0 s ends in the next frame, so each loop ticks once per frame: 2 loops over 2
        // frames make the 4 ticks asserted below.
        RoutineHandle game = w.startRoutine(w.loopGame(0));
        RoutineHandle real = w.startRoutine(w.loopReal(0));
        engine.stepFrames(2);
        ASSERT_EQ(ticks, 4);
        ASSERT_EQ(alive, 2);

        tc.end(obj, w);
        engine.stepFrames(3);
        // destroy() takes effect at the end of the frame, so both loops tick once more: 4 + 2 * 1
        // = 6. The other ways allow no further tick.
        EXPECT_EQ(ticks, 4 + 2 * tc.framesStillRunning);
        EXPECT_EQ(alive, 0); // frames destroyed, locals destructed
        EXPECT_FALSE(game.running());
        EXPECT_FALSE(real.running());
        EXPECT_EQ(engine.routines().count(), 0u);
    }
}

TEST_F(RoutineRun, StartOnInactiveObjectIsRefused) {
    obj->setActive(false);
    // Has to exist before the start it listens to.
    LogCapture capture;
    RoutineHandle h = w.startRoutine(w.named("x", 1));
    EXPECT_FALSE(h.running());
    // An accepted start would have logged "x0" at once, so an empty log shows that the body never
    // ran.
    EXPECT_TRUE(w.log.empty());
    EXPECT_TRUE(capture.contains(LogLevel::Warning, "inactive"));
}

TEST_F(RoutineRun, StoppingItselfEndsAtItsNextWait) {
    struct SelfStopper : Component {
        // Filled in after startRoutine returns. That is early enough, because run() waits a frame
        // before it reads the handle.
        RoutineHandle self;
        int steps = 0;
        Routine run() {
            co_await NextFrame{};
            ++steps;
            stopRoutine(self);
            ++steps; // still runs: the routine ends at its next wait
            co_await NextFrame{};
            ++steps;
        }
    };
    SelfStopper& s = obj->addComponent<SelfStopper>();
    s.self = s.startRoutine(s.run());
    engine.stepFrames(3);
    // Both increments of the first resumption count; the third lies behind the wait at which the
    // routine ends.
    EXPECT_EQ(s.steps, 2);
    EXPECT_FALSE(s.self.running());
}

TEST_F(RoutineRun, ConditionsAndSharedOperations) {
    bool open = false;
    // Awaited below through a shared_ptr. The wait goes on until isDone() returns true, and the
    // routine's own copy of the pointer keeps the object alive meanwhile.
    struct Op {
        bool done = false;
        bool isDone() const { return done; }
    };
    auto op = std::make_shared<Op>();
    struct Waiter : Component {
        Lines log;
        // `open` points to a local of the test, so the caller must keep it alive as long as the
        // conditions are polled.
        Routine run(bool* open, std::shared_ptr<Op> op) {
            co_await WaitUntil{[open] { return *open; }};
            log.push_back("opened");
            co_await WaitWhile{[open] { return *open; }};
            log.push_back("closed");
            co_await op;
            log.push_back("done");
        }
    };
    Waiter& waiter = obj->addComponent<Waiter>();
    waiter.startRoutine(waiter.run(&open, op));
    engine.stepFrames(3);
    EXPECT_TRUE(waiter.log.empty());
    open = true;
    // Opens the first wait only: WaitWhile sees the flag still true and holds until the next step,
    // after it is cleared.
    engine.step(1.0 / 60);
    open = false;
    engine.step(1.0 / 60);
    EXPECT_EQ(waiter.log, (Lines{"opened", "closed"}));
    op->done = true;
    engine.step(1.0 / 60);
    EXPECT_EQ(waiter.log, (Lines{"opened", "closed", "done"}));
}

TEST_F(RoutineRun, ShortOrBadWaitsEndNextFrame) {
    struct Waiter : Component {
        int after = 0;
        Routine game(float s) {
            co_await WaitSeconds{s};
            ++after;
        }
        Routine real(float s) {
            co_await WaitRealSeconds{s};
            ++after;
        }
    };
    // Comparisons with NaN are false, so a wait that simply tested whether its deadline had passed
    // would never end.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        bool realTime;
        float seconds;
    };
    const Case cases[] = {
        {"game zero", false, 0}, {"game negative", false, -1}, {"game NaN", false, nan},
        {"real zero", true, 0},  {"real negative", true, -1},  {"real NaN", true, nan},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        // A new component for each case, so `after` starts at 0.
        Waiter& waiter = obj->addComponent<Waiter>();
        waiter.startRoutine(tc.realTime ? waiter.real(tc.seconds) : waiter.game(tc.seconds));
        EXPECT_EQ(waiter.after, 0); // never within the frame that began the wait
        engine.step(1.0 / 60);
        EXPECT_EQ(waiter.after, 1);
    }
}

TEST(RoutineOwner, AwaitedChildEndsWithTheOwner) {
    struct Nested : Component {
        int* alive = nullptr;
        Lines* log = nullptr;
        bool destroyFromChild = false;
        Routine child() {
            Guard g(alive);
            co_await NextFrame{};
            // Destroys the component whose child routine is executing right now. The frame must
            // last until the child reaches its next wait, and only then go together with the
            // parent's.
            if (destroyFromChild) GameObject::destroyImmediate(gameObject().handle());
            co_await NextFrame{};
            log->push_back("child.end");
        }
        Routine parent() {
            Guard g(alive);
            co_await child();
            log->push_back("parent.after");
        }
    };
    struct Case {
        const char* name;
        bool destroyFromChild;
    };
    const Case cases[] = {{"owner destroyed while the child waits", false}, {"child destroys its own owner", true}};
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        Engine engine;
        int alive = 0;
        Lines log;
        Handle<GameObject> obj = GameObject::create("Nested");
        Nested& n = obj->addComponent<Nested>();
        // All fields are set before the start, because the guards of parent and child use `alive`
        // during startRoutine.
        n.alive = &alive;
        n.log = &log;
        n.destroyFromChild = tc.destroyFromChild;
        RoutineHandle h = n.startRoutine(n.parent());
        // The parent has already run into its child, so both frames exist before any step.
        ASSERT_EQ(alive, 2);
        // Brings the child to its second wait or, in the second case, makes it destroy the owner.
        engine.step(1.0 / 60);
        if (!tc.destroyFromChild) GameObject::destroyImmediate(obj);
        EXPECT_FALSE(obj);
        EXPECT_EQ(alive, 0); // both frames gone, locals destructed
        EXPECT_FALSE(h.running());
        engine.stepFrames(2);
        // Neither line may appear: ending the child this way must not resume the parent as if the
        // child had finished.
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(engine.routines().count(), 0u);
    }
}

// Awaiting another component's routine: the child belongs to both. Its own object going ends the
// child and the parent carries on; the parent's object going ends both.
TEST(RoutineOwner, AwaitedRoutineOfAnotherComponentEndsWithEitherOwner) {
    struct Helper : Component {
        int* alive = nullptr;
        int ticks = 0; // touched through `this`: a frame that outlives the object would write freed memory
        Routine work() {
            Guard g(alive);
            while (true) {
                co_await NextFrame{};
                ++ticks;
            }
        }
        // Adds a frame between the caller and work(), so destroying the helper has to end a chain
        // of two children before the caller resumes.
        Routine nested() {
            Guard g(alive);
            co_await work();
        }
    };
    struct Caller : Component {
        Lines* log = nullptr;
        Handle<Helper> helper;
        bool nested = false;
        // Has no guard of its own, so `alive` counts only the helper's frames.
        Routine run() {
            log->push_back("before");
            if (nested) co_await helper->nested();
            else co_await helper->work();
            log->push_back("after");
            // Shows that the caller, once resumed, can still wait and be scheduled like an
            // undisturbed routine.
            co_await NextFrame{};
            log->push_back("end");
        }
    };
    struct Case {
        const char* name;
        bool nested;
        bool helperGoes; // else the caller's object goes
        Lines log;
    };
    // Losing the helper ends only the await, so the caller reaches "end"; losing the caller stops
    // everything after "before".
    const Case cases[] = {
        {"helper destroyed", false, true, {"before", "after", "end"}},
        {"helper destroyed under a nested child", true, true, {"before", "after", "end"}},
        {"caller destroyed", false, false, {"before"}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        Engine engine;
        int alive = 0;
        Lines log;
        Handle<GameObject> helperObj = GameObject::create("Helper");
        Handle<GameObject> callerObj = GameObject::create("Caller");
        Helper& helper = helperObj->addComponent<Helper>();
        helper.alive = &alive;
        Caller& caller = callerObj->addComponent<Caller>();
        caller.log = &log;
        caller.helper = &helper;
        caller.nested = tc.nested;
        RoutineHandle h = caller.startRoutine(caller.run());
        engine.stepFrames(2);
        // One tick for each frame, which confirms that the child is being resumed before an owner
        // goes.
        ASSERT_EQ(helper.ticks, 2);

        GameObject::destroy(tc.helperGoes ? helperObj : callerObj);
        engine.stepFrames(3);
        EXPECT_EQ(alive, 0) << "the child's frames are gone, locals destructed";
        EXPECT_EQ(log, tc.log);
        EXPECT_FALSE(h.running());
        EXPECT_EQ(engine.routines().count(), 0u);
        if (!tc.helperGoes) {
            // Two ticks from before plus one in the frame whose end removes the caller; the two
            // later frames add none.
            EXPECT_EQ(helperObj->getComponent<Helper>()->ticks, 3) << "the helper itself is untouched";
        }
    }
}

namespace {

// A day that runs on real time and does not count time spent paused, waited for with a
// condition over the routine's own locals. The captures outgrow std::function's inline buffer,
// so the condition lives on the heap, as a game's usually does.
struct DayCycle : Component {
    int* alive = nullptr;
    // Points to a flag the test flips between steps; the conditions read it anew at each check.
    const bool* paused = nullptr;
    double dayLength = 1;
    bool asWhile = false;
    int days = 0;

    Routine dayLoop() {
        Guard g(alive);
        while (true) {
            // Taken anew for each day, along with the two locals below, so no paused time carries
            // over.
            const double start = Time::unscaledTime();
            double pausedFor = 0, last = start;
            auto over = [&] {
                const double now = Time::unscaledTime();
                // Charges the whole interval since the previous check to the pause if the flag is
                // set now, so the accuracy depends on being polled each frame.
                if (*paused) pausedFor += now - last;
                last = now;
                return now - start - pausedFor >= dayLength;
            };
            // Copies `over`, but the copy still refers to this frame's locals by reference. Both
            // forms of the condition therefore depend on the frame staying alive while they can be
            // called.
            if (asWhile) co_await WaitWhile{[over]() mutable { return !over(); }};
            else
                co_await WaitUntil{[&] {
                    const double now = Time::unscaledTime();
                    if (*paused) pausedFor += now - last;
                    last = now;
                    return now - start - pausedFor >= dayLength;
                }};
            ++days;
        }
    }
    // Puts a second guarded frame above dayLoop, so the ending has to travel through an awaiting
    // parent.
    Routine awaitingDayLoop() {
        Guard g(alive);
        co_await dayLoop();
    }
};

} // namespace

TEST(RoutineOwner, ConditionWaitsOverLocalsEndCleanly) {
    struct End {
        const char* name;
        void (*run)(Handle<GameObject>, DayCycle&);
    };
    // The first entry does nothing: there the Engine's destructor has to end the routine when the
    // inner block closes.
    const End ends[] = {
        {"engine torn down", [](Handle<GameObject>, DayCycle&) {}},
        {"stopAllRoutines", [](Handle<GameObject>, DayCycle& d) { d.stopAllRoutines(); }},
        {"owner destroyed", [](Handle<GameObject> o, DayCycle&) { GameObject::destroyImmediate(o); }},
    };
    // Runs 3 endings times 2 * 2 * 2 variants, 24 scenes in all, each with its own engine.
    for (const End& end : ends)
        for (bool nested : {false, true})
            for (bool asWhile : {false, true})
                for (bool dayPasses : {false, true}) {
                    SCOPED_TRACE(std::string(end.name) + (nested ? ", awaited child" : "") +
                                 (asWhile ? ", WaitWhile" : ", WaitUntil") + (dayPasses ? ", after a day" : ""));
                    // Both are declared outside the inner block, because the guards and the
                    // condition may still use them while the engine is torn down.
                    int alive = 0;
                    bool paused = false;
                    {
                        Engine engine;
                        Handle<GameObject> obj = GameObject::create("Day");
                        DayCycle& d = obj->addComponent<DayCycle>();
                        d.alive = &alive;
                        d.paused = &paused;
                        d.asWhile = asWhile;
                        // Six unpaused frames of 1/60 s give 0.1 s. A day of 0.07 s ends at the
                        // fifth, at about 0.083 s, and leaves too little for a second; a day of 5
                        // s never ends. Counting the three paused frames would end the short day
                        // earlier.
                        d.dayLength = dayPasses ? 0.07 : 5; // unpaused for 0.1 s
                        d.startRoutine(nested ? d.awaitingDayLoop() : d.dayLoop());
                        paused = true;
                        engine.stepFrames(3);
                        paused = false;
                        engine.stepFrames(6);
                        EXPECT_EQ(d.days, dayPasses ? 1 : 0);
                        // The frames must be alive right before the ending, or the final count of
                        // 0 would prove nothing.
                        ASSERT_EQ(alive, nested ? 2 : 1);
                        end.run(obj, d);
                    }
                    EXPECT_EQ(alive, 0) << "frames destroyed, locals destructed";
                }
}

// A condition may end its own routine; the frames it reads stay until it has returned.
TEST(RoutineOwner, ConditionThatEndsItsRoutineKeepsItsFramesUntilItReturns) {
    // Kept outside the component, so results can be read after the owner is destroyed.
    struct Probe {
        int alive = 0;
        // -1 means the condition never ran, which no real count can equal.
        int aliveInCondition = -1;
        bool resumed = false;
    };
    enum class How { StopRoutine, StopAll, DestroyOwner };
    struct Stopper : Component {
        Probe* probe = nullptr;
        How how = How::StopRoutine;
        RoutineHandle self;
        Routine wait() {
            Guard g(&probe->alive);
            // A local the condition reads after ending the routine; if the frame were already
            // gone, that would be a read of freed memory.
            std::string tag = "read after the routine ended";
            Probe* p = probe;
            // `p` is captured by value because `probe` is a member, and the component may be
            // destroyed by the time the count is written.
            co_await WaitUntil{[&, p] {
                if (how == How::StopRoutine) stopRoutine(self);
                else if (how == How::StopAll) stopAllRoutines();
                else GameObject::destroyImmediate(gameObject().handle());
                p->aliveInCondition = p->alive;
                // Returns true, as the string is not empty. The wait is thus satisfied, and the
                // routine must still not be resumed.
                return !tag.empty();
            }};
            p->resumed = true;
        }
        Routine run() {
            Guard g(&probe->alive);
            co_await wait();
            probe->resumed = true;
        }
    };
    struct Case {
        const char* name;
        How how;
        bool nested;
    };
    const Case cases[] = {
        {"stopRoutine", How::StopRoutine, false},
        {"stopAllRoutines", How::StopAll, false},
        {"owner destroyed", How::DestroyOwner, false},
        {"stopRoutine, awaited child", How::StopRoutine, true},
        {"owner destroyed, awaited child", How::DestroyOwner, true},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        Engine engine;
        Probe probe;
        Handle<GameObject> obj = GameObject::create("Stopper");
        Stopper& s = obj->addComponent<Stopper>();
        s.probe = &probe;
        s.how = tc.how;
        // For the nested cases `self` is the outer routine's handle, so the inner condition ends
        // its own parent.
        s.self = s.startRoutine(tc.nested ? s.run() : s.wait());
        // A copy, because the handle inside the component is lost when the owner is destroyed.
        RoutineHandle h = s.self;
        const int frames = tc.nested ? 2 : 1;
        ASSERT_EQ(probe.alive, frames);
        // The first check happens in this step, after `self` has been assigned; the condition ends
        // the routine here.
        engine.step(1.0 / 60);
        // Counted inside the condition after the ending: 1 frame alone or 2 when nested, all still
        // alive. Only after it returns does the count drop to 0.
        EXPECT_EQ(probe.aliveInCondition, frames) << "the condition ran inside a destroyed frame";
        EXPECT_EQ(probe.alive, 0);
        EXPECT_FALSE(probe.resumed);
        EXPECT_FALSE(h.running());
        EXPECT_EQ(engine.routines().count(), 0u);
    }
}
