/*
 * Carries handles from the scene builder, which creates the objects, to PB_MainMenu, which tests
 * each handle before use, so a field may be left empty.
 */
#pragma once
// The main menu's button objects that PB_MainMenu shows and hides.
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"

struct MainMenu_UI {
    engine::Handle<engine::GameObject> SurvivalButton;
    // A panel with the exit question and its two answer buttons, not a button itself.
    engine::Handle<engine::GameObject> ExitScreen;
    engine::Handle<engine::GameObject> RateUs;
    engine::Handle<engine::GameObject> MoreGames;
    engine::Handle<engine::GameObject> Reset;
    engine::Handle<engine::GameObject> GameStore;
    engine::Handle<engine::GameObject> Facebook;
    engine::Handle<engine::GameObject> Youtube;
    engine::Handle<engine::GameObject> Instagram;
};
