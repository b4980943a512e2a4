#pragma once
// The first screen: shows the brand logo, starts the framework (save record, stored volumes and
// settings, the player list), plays the splash cue and, after WaitTime seconds of real time,
// moves on to NextScene through the fader.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/routines/Routine.h"
#include "engine/ui/RawImage.h"
#include "framework/core/SharedEnums.h"

class PB_SplashScreen : public engine::Component {
public:
    Scenes NextScene = Scenes::MainMenu;
    float WaitTime = 3;
    engine::Handle<engine::RawImage> BrandLogo;

    /// Runs once the game is initialised (GameManager::OnGameInitialized).
    void InitializeController();
    /// Brings the save record's player list up to `total` entries (the first unlocked when it
    /// was empty); a longer list is left alone.
    static void FillPlayers(int32_t total);

protected:
    void start() override;
    void onDestroy() override;

private:
    engine::Routine SplashRoutine();
    engine::Event<>::Id subscription_ = 0;
};
