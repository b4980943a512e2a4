#pragma once
// Marks game code running under an engine call (a lifecycle hook, a routine, a timed call, a UI
// event). Objects torn down meanwhile keep their memory until the outermost scope ends, so the
// caller never touches freed memory on its way out.

namespace engine {

class Engine;

class CallbackScope {
public:
    /// With `freeAfter`, the outermost scope frees what was torn down (for calls made outside a
    /// frame, such as a console press); otherwise the frame's end does.
    explicit CallbackScope(bool freeAfter = false);
    ~CallbackScope();
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;

private:
    Engine* engine_;
    bool freeAfter_;
};

} // namespace engine
