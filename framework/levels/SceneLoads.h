#pragma once
// Scene changes of the selection screens: through the fader, optionally by way of the loading
// screen (GameManager.NextSceneToLoad then names the target).
#include "framework/core/SharedEnums.h"

class SceneLoads {
public:
    static void Load(Scenes scene, bool throughLoadingScreen);
};
