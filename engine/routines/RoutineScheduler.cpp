#include "engine/routines/RoutineScheduler.h"

#include "engine/core/CallbackScope.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectRegistry.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

uint64_t nextRoutineId() {
    static uint64_t id = 0;
    return ++id;
}

constexpr double kTimeEpsilon = 1e-6;

struct Depth {
    explicit Depth(int& d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
    int& depth;
};

} // namespace

RoutineScheduler::RoutineScheduler() = default;

RoutineScheduler::~RoutineScheduler() { clear(); }

RoutineHandle RoutineScheduler::start(ObjectId owner, Routine r) {
    if (!r.valid() || r.done()) return {};
    auto task = std::make_unique<RoutineTask>();
    task->id = nextRoutineId();
    task->owner = owner;
    task->routine = std::move(r);
    task->routine.handle().promise().task = task.get();
    task->leaf = task->routine.handle();
    RoutineTask* raw = task.get();
    uint64_t id = raw->id;
    tasks_.push_back(std::move(task));
    resume(*raw);
    return RoutineHandle(id);
}

void RoutineScheduler::suspend(RoutineTask* task, RoutineWait wait, std::coroutine_handle<> leaf) {
    const FrameTime& ft = Engine::get().frameTime();
    task->leaf = leaf;
    task->setFrame = ft.frameCount;
    if (std::isnan(wait.seconds)) {
        // A NaN deadline is never reached; treat it as no wait at all.
        Log::warning("Routine waited NaN seconds; it resumes next frame");
        wait.seconds = 0;
    }
    switch (wait.kind) {
    case RoutineWait::Kind::GameSeconds: task->until = ft.time + wait.seconds; break;
    case RoutineWait::Kind::RealSeconds: task->until = ft.unscaledTime + wait.seconds; break;
    default: task->until = 0; break;
    }
    task->wait = std::move(wait);
}

void RoutineScheduler::resume(RoutineTask& t) {
    {
        Depth running(t.running);
        CallbackScope callback;
        t.leaf.resume();
    }
    if (t.running == 0 && (t.routine.done() || t.stopRequested)) finish(t);
}

void RoutineScheduler::finish(RoutineTask& t) {
    if (t.dead) return;
    t.dead = true;
    needsCollect_ = true;
    // Destroying the frames runs the routine's destructors (game code), which may call back in
    // here or destroy objects; their memory must outlive this call.
    Depth pass(passDepth_);
    CallbackScope callback;
    t.routine.reset();
    t.leaf = {};
    t.wait.cond = nullptr;
}

void RoutineScheduler::collect() {
    if (passDepth_ > 0 || !needsCollect_) return;
    needsCollect_ = false;
    std::erase_if(tasks_, [](const std::unique_ptr<RoutineTask>& t) { return t->dead && t->running == 0; });
}

void RoutineScheduler::stop(ObjectId owner, RoutineHandle h) {
    if (h.id() != 0) stopWhere(owner, h.id());
}

void RoutineScheduler::stopAll(ObjectId owner) { stopWhere(owner, 0); }

void RoutineScheduler::stopWhere(ObjectId owner, uint64_t id) {
    {
        Depth pass(passDepth_);
        for (std::size_t i = 0; i < tasks_.size(); ++i) {
            RoutineTask& t = *tasks_[i];
            if (t.owner != owner || t.dead || (id != 0 && t.id != id)) continue;
            if (t.running > 0) t.stopRequested = true; // a running routine ends at its next wait
            else finish(t);
        }
    }
    collect();
}

bool RoutineScheduler::isRunning(uint64_t id) const {
    for (const auto& t : tasks_)
        if (t->id == id) return !t->dead && !t->stopRequested;
    return false;
}

std::size_t RoutineScheduler::countFor(ObjectId owner) const {
    return static_cast<std::size_t>(std::count_if(
        tasks_.begin(), tasks_.end(), [&](const auto& t) { return t->owner == owner && !t->dead && !t->stopRequested; }));
}

std::size_t RoutineScheduler::count() const {
    return static_cast<std::size_t>(
        std::count_if(tasks_.begin(), tasks_.end(), [](const auto& t) { return !t->dead && !t->stopRequested; }));
}

bool RoutineScheduler::endOrphanedFrames(RoutineTask& t) {
    // Every suspended frame is a Routine's: only Routine promises suspend through the scheduler.
    Routine::Handle outermostGone;
    for (auto h = Routine::Handle::from_address(t.leaf.address()); h; h = h.promise().parent)
        if (h.promise().self && !ObjectRegistry::instance().resolve(h.promise().self)) outermostGone = h;
    if (!outermostGone) return true;
    Routine::Handle parent = outermostGone.promise().parent;
    if (!parent) {
        finish(t);
        return false;
    }
    // The parent goes on from its co_await; the awaiter it drops destroys the child's frames.
    t.leaf = parent;
    t.wait = {};
    resume(t);
    return false;
}

bool RoutineScheduler::ready(RoutineTask& t) {
    const FrameTime& ft = Engine::get().frameTime();
    if (t.setFrame >= ft.frameCount) return false; // waits begun this frame end next frame at the earliest
    switch (t.wait.kind) {
    case RoutineWait::Kind::NextFrame: return true;
    case RoutineWait::Kind::EndOfFrame: return false;
    case RoutineWait::Kind::GameSeconds: return ft.time + kTimeEpsilon >= t.until;
    case RoutineWait::Kind::RealSeconds: return ft.unscaledTime + kTimeEpsilon >= t.until;
    case RoutineWait::Kind::Until:
    case RoutineWait::Kind::While: {
        if (!t.wait.cond) return true;
        bool v;
        {
            // The condition reads the routine's locals: while it runs, the routine counts as
            // running, so stopping it (or destroying its owner) from in there only marks it and
            // its frames go once the condition has returned.
            Depth running(t.running);
            CallbackScope callback;
            v = t.wait.cond();
        }
        return t.wait.kind == RoutineWait::Kind::Until ? v : !v;
    }
    }
    return true;
}

void RoutineScheduler::resumeFrame() {
    {
        Depth pass(passDepth_);
        // Only routines that were waiting when the pass began; each resumes at most once.
        std::size_t n = tasks_.size();
        for (std::size_t i = 0; i < n && i < tasks_.size(); ++i) {
            RoutineTask& t = *tasks_[i];
            if (t.dead || t.running > 0) continue;
            if (t.stopRequested || !ObjectRegistry::instance().resolve(t.owner)) {
                finish(t);
                continue;
            }
            if (!endOrphanedFrames(t)) continue;
            const bool go = ready(t);
            if (t.dead) continue;
            if (t.stopRequested) { // the condition stopped it or destroyed its owner
                finish(t);
                continue;
            }
            if (go) resume(t);
        }
    }
    collect();
}

void RoutineScheduler::resumeEndOfFrame() {
    {
        Depth pass(passDepth_);
        std::size_t n = tasks_.size();
        for (std::size_t i = 0; i < n && i < tasks_.size(); ++i) {
            RoutineTask& t = *tasks_[i];
            if (t.dead || t.running > 0 || t.wait.kind != RoutineWait::Kind::EndOfFrame) continue;
            if (t.stopRequested || !ObjectRegistry::instance().resolve(t.owner)) {
                finish(t);
                continue;
            }
            if (!endOrphanedFrames(t)) continue;
            resume(t);
        }
    }
    collect();
}

void RoutineScheduler::clear() {
    {
        Depth pass(passDepth_);
        for (std::size_t i = 0; i < tasks_.size(); ++i)
            if (tasks_[i]->running == 0) finish(*tasks_[i]);
    }
    collect();
}

} // namespace engine
