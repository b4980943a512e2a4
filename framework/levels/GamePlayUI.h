#pragma once
// The gameplay scene's result and status panels, and one playable character's objects, as the
// level controller drives them.
#include <map>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

struct GamePlayUI {
    engine::Handle<engine::GameObject> PauseScreen, LevelBrief, LevelComplete, LevelFailed, GameComplete, RewardsPanel;
    std::vector<engine::Handle<engine::Text>> RewardsText;
    // What each reward is, beside its amount, and the words for each reward type.
    std::vector<engine::Handle<engine::Text>> RewardsCaption;
    std::map<std::string, std::string, std::less<>> RewardWords;
    engine::Handle<engine::GameObject> ReasonPanel;
    engine::Handle<engine::Image> ReasonIcon;
    engine::Handle<engine::Text> ReasonText, TimerText, BriefingText, ObjectiveText;
    engine::Handle<engine::GameObject> GameTimer;
};

struct PlayerAttributesGameplay {
    engine::Handle<engine::GameObject> PlayerObject;
    engine::Handle<engine::CanvasGroup> PlayerControls;
};
