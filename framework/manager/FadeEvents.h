#pragma once
// Sits on the fader object: turns the end event of its animator's fade-out clip
// ("OnFadeCompleted") into FadeSystem::Instance()->OnSceneLoaded.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Animator;
} // namespace engine

class FadeEvents : public engine::Component {
public:
    static constexpr const char* FadeCompletedEvent = "OnFadeCompleted";
    /// Raises the fader's OnSceneLoaded when it has subscribers.
    void OnFadeCompleted();

protected:
    void awake() override;
    void onDestroy() override;

private:
    engine::Handle<engine::Animator> animator_;
};
