#pragma once
// A background scene load. Progress rises over a few frames and holds at 0.9 until scene
// activation is allowed; the scene then replaces the loaded ones at the next frame start.

#include <string>

namespace engine {

class AsyncLoad {
public:
    explicit AsyncLoad(std::string sceneName) : sceneName_(std::move(sceneName)) {}

    /// 0..1; stays at 0.9 while activation is held back; 1 once done.
    float progress() const { return progress_; }
    /// True once the scene is active.
    bool isDone() const { return done_; }
    /// Lets the load finish (default true).
    void setAllowSceneActivation(bool allow) { allow_ = allow; }
    bool allowSceneActivation() const { return allow_; }
    const std::string& sceneName() const { return sceneName_; }

private:
    friend class SceneManager;
    std::string sceneName_;
    float progress_ = 0;
    bool done_ = false;
    bool allow_ = true;
};

} // namespace engine
