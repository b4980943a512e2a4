/*
 * Listens to the animator on its own object and passes the end of the fade-out on to FadeSystem;
 * without an animator it subscribes to nothing.
 */
#include "framework/manager/FadeEvents.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "framework/manager/FadeSystem.h"

void FadeEvents::awake() {
    animator_ = engine::Handle<engine::Animator>(getComponent<engine::Animator>());
    if (!animator_) return;
    animator_->onAnimationEvent.subscribe(
        [this](const std::string& event) {
            // Events with any other name are ignored.
            if (event == FadeCompletedEvent) OnFadeCompleted();
        },
        this);
}

void FadeEvents::onDestroy() {
    // Passes the same owner that awake gave when subscribing.
    if (engine::Animator* a = animator_.get()) a->onAnimationEvent.unsubscribeAll(this);
}

void FadeEvents::OnFadeCompleted() {
    FadeSystem* fader = FadeSystem::Instance();
    if (fader && fader->OnSceneLoaded.hasSubscribers()) fader->OnSceneLoaded.raise();
}
