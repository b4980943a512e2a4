/*
 * Turns a scene value into its name and loads it through the fader, or directly through the scene
 * manager when no fader exists.
 */
#include "framework/levels/SceneLoads.h"

#include <string>

#include "engine/core/SceneManager.h"
#include "framework/manager/FadeSystem.h"
#include "framework/manager/GameManager.h"

void SceneLoads::Load(Scenes scene, bool throughLoadingScreen) {
    std::string name(EnumName(scene));
    if (throughLoadingScreen) {
        // The name is overwritten next, so the real target has to be kept here.
        GameManager::Instance().NextSceneToLoad = scene;
        name = "LoadingScreen";
    }
    if (FadeSystem* fader = FadeSystem::Instance()) fader->LoadScene(name);
    else engine::SceneManager::get().loadScene(name);
}
