#pragma once
// The scene-transition fader, one per process. LoadScene fades the screen out, loads the scene
// (replacing every loaded scene) and fades back in; without a name it only fades out and in.
// The fader object comes from the template "PelworthStudio/FadeSystem/Fader (Landscape)" or
// "(Portrait)"; its animator's "FadeOut" clip ends with the event that FadeEvents turns into
// OnSceneLoaded.
//
// A LoadScene while a fade-out is still running does not start another: the last name asked for
// is loaded once, then the screen fades in once.
#include <optional>
#include <string>
#include <string_view>

#include "engine/anim/Animator.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "framework/core/PersistentSingleton.h"

class FadeSystem : public PersistentSingleton<FadeSystem> {
public:
    static constexpr std::string_view PortraitTemplate = "PelworthStudio/FadeSystem/Fader (Portrait)";
    static constexpr std::string_view LandscapeTemplate = "PelworthStudio/FadeSystem/Fader (Landscape)";
    /// Data asset of the fader's animator (clips "FadeOut", "FadeIn").
    static constexpr std::string_view AnimatorAsset = "PelworthStudio/FadeSystem/FaderAnimator";

    /// Registers both fader templates (again replaces them).
    static void RegisterTemplates();

    engine::Handle<engine::Animator> fadeAnim;
    std::optional<std::string> SceneName;
    /// Raised when the fade-out has finished.
    engine::Event<> OnSceneLoaded;

    /// Fades out, then loads `sceneName` (none: fades out and in without loading).
    void LoadScene(std::optional<std::string> sceneName);
    void LoadScene(const std::string& sceneName) { LoadScene(std::optional<std::string>(sceneName)); }
    void LoadScene(const char* sceneName) { LoadScene(std::optional<std::string>(sceneName)); }
    /// The second half of a transition: load the waiting scene, then fade in.
    void OnLoadSceneCompleted();
    /// True from LoadScene until the fade-out has ended and the scene was asked for.
    bool IsFadingOut() const { return subscription_ != 0; }

protected:
    void awake() override;

private:
    void InitializeFade();
    engine::Event<>::Id subscription_ = 0;
};
