/*
 * Runs a scene change as two halves joined by an animation event. awake builds one fader from a
 * registered template and keeps its animator; LoadScene notes the scene name, triggers "FadeOut"
 * and subscribes to OnSceneLoaded. When that event is raised, OnLoadSceneCompleted loads the scene
 * and triggers "FadeIn". A non-zero subscription_ marks a fade-out in progress.
 */
#include "framework/manager/FadeSystem.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "framework/core/SharedUtils.h"
#include "framework/manager/FadeEvents.h"

namespace {

engine::Handle<engine::GameObject> buildFader(std::string name, engine::Handle<engine::GameObject> parent) {
    engine::Handle<engine::GameObject> fader = engine::GameObject::create(std::move(name), parent);
    auto& group = fader->addComponent<engine::CanvasGroup>();
    // The fader starts invisible and lets clicks through to the screen beneath.
    group.setAlpha(0);
    group.setBlocksRaycasts(false);
    auto& image = fader->addComponent<engine::Image>();
    image.setColor(engine::Color::black());
    auto& animator = fader->addComponent<engine::Animator>();
    // The animator is content: without it the fader still exists but cannot fade.
    animator.setController(engine::AnimatorController::load(FadeSystem::AnimatorAsset));
    fader->addComponent<FadeEvents>();
    return fader;
}

} // namespace

void FadeSystem::RegisterTemplates() {
    engine::Resources::registerTemplate(std::string(PortraitTemplate),
                                        [](auto parent) { return buildFader("Fader (Portrait)", parent); });
    engine::Resources::registerTemplate(std::string(LandscapeTemplate),
                                        [](auto parent) { return buildFader("Fader (Landscape)", parent); });
}

void FadeSystem::awake() {
    // An object that fails to claim the singleton stops here and builds no second fader.
    if (!ClaimInstance()) return;
    InitializeFade();
}

void FadeSystem::InitializeFade() {
    // Orientation is read only here, so a later change does not swap the fader.
    const std::string_view path = SharedUtils::GameOrientation == Orientation::Portrait ? PortraitTemplate : LandscapeTemplate;
    engine::Resources::instantiate(path, gameObject().handle());
    fadeAnim = engine::Handle<engine::Animator>(gameObject().getComponentInChildren<engine::Animator>(true));
    if (!fadeAnim) engine::Log::error("FadeSystem: no fader animator (template \"" + std::string(path) + "\")");
}

void FadeSystem::LoadScene(std::optional<std::string> sceneName) {
    if (!fadeAnim || !fadeAnim->controller()) {
        engine::Log::error("FadeSystem: no fader, the scene change cannot start");
        return;
    }
    // A call without a name keeps a name that is already waiting.
    if (sceneName) SceneName = std::move(sceneName);
    // Already fading out: the scene named last is the one loaded when the fade-out ends.
    if (subscription_ != 0) return;
    fadeAnim->setTrigger("FadeOut");
    subscription_ = OnSceneLoaded.subscribe([this] { OnLoadSceneCompleted(); }, this);
}

void FadeSystem::OnLoadSceneCompleted() {
    // An unknown name is refused by the scene manager with an error; the current scene stays.
    if (SceneName) engine::SceneManager::get().loadScene(*SceneName);
    // Clearing the subscription lets the next LoadScene start a new fade, and clearing the name
    // keeps a later nameless fade from loading this scene again.
    OnSceneLoaded.unsubscribe(subscription_);
    subscription_ = 0;
    SceneName.reset();
    if (fadeAnim) fadeAnim->setTrigger("FadeIn");
}
