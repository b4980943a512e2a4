#pragma once
// Resumable routine: a C++20 coroutine owned by a Component and advanced by the engine.
//   Routine Miner::generate() { while (true) { co_await WaitRealSeconds{2}; credit(); } }
//   startRoutine(generate());
// A started routine runs at once until its first co_await. co_await on another Routine runs it
// as a child and resumes the parent when the child is done. Destroying a Routine destroys its
// frame, so locals are destructed when a routine is stopped or its owner goes.
// A routine that is a member of a scene object (or takes one as its first parameter) also ends
// when that object is gone: awaited from another component's routine, the child ends and its
// parent goes on as if it had returned; the parent still ends with its own owner.

#include "engine/core/Object.h"
#include "engine/routines/Waits.h"

#include <concepts>
#include <coroutine>
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace engine {

struct RoutineTask;
struct RoutineChildAwaiter;

/// One suspension request, as the scheduler sees it.
struct RoutineWait {
    enum class Kind { NextFrame, EndOfFrame, GameSeconds, RealSeconds, Until, While };
    Kind kind = Kind::NextFrame;
    double seconds = 0;
    std::function<bool()> cond;
};

/// Records that the coroutine `leaf` of `task` now waits for `wait` (scheduler side).
void routineSuspend(RoutineTask* task, RoutineWait wait, std::coroutine_handle<> leaf);

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept {
            auto next = h.promise().continuation;
            return next ? next : std::noop_coroutine();
        }
        void await_resume() const noexcept {}
    };

    struct WaitAwaiter {
        RoutineWait wait;
        bool await_ready() const noexcept { return false; }
        void await_suspend(Handle h) { routineSuspend(h.promise().task, std::move(wait), h); }
        void await_resume() const noexcept {}
    };

    struct promise_type {
        RoutineTask* task = nullptr;
        std::coroutine_handle<> continuation;
        Handle parent; // the routine awaiting this one, while it runs as a child
        ObjectId self; // the scene object whose member this is; empty for free routines

        promise_type() : self(std::exchange(framedObject(), ObjectId{})) {}
        // A member routine's object (or the first argument): clang passes it here, also when it
        // places the frame inside the caller's; g++ 12 never does, hence operator new below.
        template <class Self, class... Args>
        requires requires(Self& s) { s.id(); } && std::derived_from<std::remove_cv_t<Self>, Object>
        explicit promise_type(Self& object, Args&...) : self(object.id()) { framedObject() = {}; }

        // The frame's allocation sees the routine's arguments too, the object first for a member
        // routine. The object's id is handed to the promise built right after in the same frame.
        template <class Self, class... Args>
        requires requires(Self& s) { s.id(); } && std::derived_from<std::remove_cv_t<Self>, Object>
        static void* operator new(std::size_t size, Self& object, Args&...) {
            framedObject() = object.id();
            return ::operator new(size);
        }
        static void* operator new(std::size_t size) { return ::operator new(size); }
        static void operator delete(void* frame) noexcept { ::operator delete(frame); }
        static ObjectId& framedObject() {
            thread_local ObjectId id;
            return id;
        }

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        WaitAwaiter await_transform(WaitSeconds w) { return {{RoutineWait::Kind::GameSeconds, w.seconds, {}}}; }
        WaitAwaiter await_transform(WaitRealSeconds w) { return {{RoutineWait::Kind::RealSeconds, w.seconds, {}}}; }
        WaitAwaiter await_transform(NextFrame) { return {{RoutineWait::Kind::NextFrame, 0, {}}}; }
        WaitAwaiter await_transform(EndOfFrame) { return {{RoutineWait::Kind::EndOfFrame, 0, {}}}; }
        WaitAwaiter await_transform(WaitUntil w) { return {{RoutineWait::Kind::Until, 0, std::move(w.cond)}}; }
        WaitAwaiter await_transform(WaitWhile w) { return {{RoutineWait::Kind::While, 0, std::move(w.cond)}}; }
        RoutineChildAwaiter await_transform(Routine&& r);
        /// Anything shared with an isDone() (a scene load, a request): waits until it is done.
        template <class T> auto await_transform(std::shared_ptr<T> op) -> decltype(op->isDone(), WaitAwaiter{}) {
            return {{RoutineWait::Kind::Until, 0, [op] { return !op || op->isDone(); }}};
        }
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    /// True while it holds a coroutine frame.
    bool valid() const { return static_cast<bool>(h_); }
    /// True once the body has run to its end.
    bool done() const { return !h_ || h_.done(); }
    /// The coroutine (engine use).
    Handle handle() const { return h_; }
    /// Destroys the frame now (locals destructed).
    void reset() {
        if (h_) {
            auto h = std::exchange(h_, {});
            h.destroy();
        }
    }

private:
    explicit Routine(Handle h) : h_(h) {}
    Handle h_;
};

/// co_await on a Routine: runs it as a child of the awaiting routine.
struct RoutineChildAwaiter {
    Routine child;
    bool await_ready() const noexcept { return child.done(); }
    std::coroutine_handle<> await_suspend(Routine::Handle parent) noexcept {
        Routine::Handle h = child.handle();
        h.promise().task = parent.promise().task;
        h.promise().continuation = parent;
        h.promise().parent = parent;
        return h;
    }
    void await_resume() const noexcept {}
};

inline RoutineChildAwaiter Routine::promise_type::await_transform(Routine&& r) { return {std::move(r)}; }

} // namespace engine
