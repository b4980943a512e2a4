#pragma once
// A step-by-step tutorial overlay. Each step's card is shown over a dimming panel after
// InstructionDelay seconds of game time, with the step's target lifted onto the panel; the
// card's button moves on. When every step is done the tutorial reports one completed objective
// (GameManager::ObjectiveComplete), once.
//
// Steps can be built from a data asset such as "PelworthStudio/Tutorial/FirstSession":
//   {"InstructionDelay": 1, "TimeScale": 0.01,
//    "steps": [{"QueueID": 1, "text": "...", "button": "Got it", "target": "ComputerBtn"}]}
// where "target" names an object of the loaded scenes (left out or not found: no target).
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/routines/Routine.h"
#include "engine/routines/Waits.h"
#include "framework/tutorial/Tutorial.h"

class GameTutorial : public engine::Component {
public:
    GameTutorial();

    /// A "GameTutorial" object under `parent` with its panel and one card per step of the asset
    /// (no steps, with a warning, when the asset is missing or unreadable).
    static engine::Handle<engine::GameObject> Create(std::string_view assetPath, engine::Handle<engine::GameObject> parent = {});

    float InstructionDelay = 1;
    float TimeScale;
    std::vector<Tutorial> Instructions;
    engine::Handle<engine::GameObject> TutorialPanel;
    int32_t count = 0;
    engine::Handle<engine::GameObject> CacheParent;
    engine::WaitSeconds Delay;

    void InitializeTutorial();
    /// Moves to the next step; after the last one reports the completion (only the first time).
    void QueueInstruction();
    engine::Routine ShowNextInstruction();
    void ResetParents();
    /// QueueID of the step at index i becomes i + 1.
    void SpecifyIndex();
    /// True once the completion was reported.
    bool IsCompleted() const { return completed_; }

protected:
    void start() override;

private:
    bool completed_ = false;
};
