/*
 * Shows a queue of instruction cards one at a time, slowing or restoring game time around them.
 * Create builds cards from a data asset, start() wires their buttons, and from then on each press
 * calls QueueInstruction, which clears up the current step and either starts the delayed display
 * of the next or reports completion. The count field drives it all: it is the QueueID being shown,
 * and reaching the number of steps means the next call ends the tutorial.
 */
#include "framework/tutorial/GameTutorial.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/storage/DataFile.h"
#include "engine/time/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "framework/core/PBSettings.h"
#include "framework/manager/GameManager.h"

using engine::GameObject;
using engine::Handle;

// Until an asset or the owner sets TimeScale, cards are shown at the default speed.
GameTutorial::GameTutorial() : TimeScale(PBSettings::GetDefaultTimeScale()) {}

Handle<GameObject> GameTutorial::Create(std::string_view assetPath, Handle<GameObject> parent) {
    Handle<GameObject> obj = GameObject::create("GameTutorial", parent);
    auto& tutorial = obj->addComponent<GameTutorial>();
    tutorial.TutorialPanel = GameObject::create("TutorialPanel", obj);
    tutorial.TutorialPanel->addComponent<engine::Image>().setColor(engine::Color(0, 0, 0, 0.6f));

    std::optional<nlohmann::json> j = engine::DataFile::load(assetPath, "GameTutorial", "no tutorial steps");
    // The object is still returned with its panel but no steps. When start() runs, count 0 equals
    // size 0, so the tutorial completes at once.
    if (!j) return obj;
    // A missing or negative value keeps what the field already holds: an InstructionDelay of -1
    // leaves it at 1, while 0 is accepted.
    auto number = [&](const char* key, float& out) {
        float v = out;
        if (engine::DataFile::number(*j, key, v) && v >= 0) out = v;
    };
    number("InstructionDelay", tutorial.InstructionDelay);
    number("TimeScale", tutorial.TimeScale);
    const nlohmann::json steps = j->value("steps", nlohmann::json::array());
    if (!steps.is_array()) return obj;
    int index = 0;
    for (const nlohmann::json& s : steps) {
        ++index;
        if (!s.is_object()) continue;
        Tutorial step;
        // index is the position in the asset, from 1, and advances for skipped entries too; it
        // serves when QueueID is absent or not an integer.
        step.QueueID = s.contains("QueueID") && s["QueueID"].is_number_integer() ? s["QueueID"].get<int32_t>() : index;
        step.Instruction = GameObject::create("TutorialCard" + std::to_string(index), tutorial.TutorialPanel);
        GameObject::create("TutorialText", step.Instruction)->addComponent<engine::Text>(s.value("text", std::string()));
        Handle<GameObject> btn = GameObject::create("TutorialNextBtn", step.Instruction);
        btn->addComponent<engine::Button>();
        GameObject::create("Label", btn)->addComponent<engine::Text>(s.value("button", std::string("OK")));
        if (s.contains("target") && s["target"].is_string()) {
            const std::string target = s["target"].get<std::string>();
            // Looked up once, while building, so the target must already be in a loaded scene.
            // Otherwise the step is kept and shows its card alone.
            step.TargetObject = engine::SceneManager::get().findByName(target);
            if (!step.TargetObject)
                engine::Log::warning("GameTutorial: step " + std::to_string(index) + " points at \"" + target +
                                     "\", which is not in the scene");
        }
        tutorial.Instructions.push_back(step);
    }
    return obj;
}

void GameTutorial::start() {
    InitializeTutorial();
    QueueInstruction();
}

// Meant to run once, before the first step: each call adds another button subscription, and
// ParentCache must be read while the targets still sit under their own parents.
void GameTutorial::InitializeTutorial() {
    if (TutorialPanel) TutorialPanel->setActive(false);
    Delay = engine::WaitSeconds{InstructionDelay};
    Handle<GameTutorial> self(this);
    for (Tutorial& step : Instructions) {
        if (GameObject* card = step.Instruction.get()) {
            if (auto* button = card->getComponentInChildren<engine::Button>(true))
                button->onClick.subscribe(
                    [self] {
                        // The handle yields null once the tutorial is destroyed, so a late press
                        // does nothing.
                        if (GameTutorial* t = self.get()) t->QueueInstruction();
                    },
                    this);
            card->setActive(false);
        }
        if (GameObject* target = step.TargetObject.get()) step.ParentCache = target->parent();
    }
}

void GameTutorial::QueueInstruction() {
    // Restored before the delay starts, since the delay counts game time: at a TimeScale of 0.01,
    // a 1 s delay would last about 100 s of real time.
    engine::Time::setTimeScale(PBSettings::GetDefaultTimeScale());
    // Targets leave the panel before it is hidden, or they would be hidden along with it.
    ResetParents();
    if (TutorialPanel) TutorialPanel->setActive(false);
    // Tested before count goes up: with three steps, calls one to three show cards and the fourth
    // completes. QueueIDs therefore need to cover 1 to the number of steps.
    if (std::cmp_equal(count, Instructions.size())) {
        // Reported once: pressing a card again after the end must not complete a second objective.
        if (completed_) return;
        completed_ = true;
        GameManager::Instance().ObjectiveComplete();
        return;
    }
    ++count;
    startRoutine(ShowNextInstruction());
}

// Reads count after the wait, so it shows whichever step is current by then. Steps sharing that
// QueueID appear together, and all other cards are hidden.
engine::Routine GameTutorial::ShowNextInstruction() {
    co_await Delay;
    if (TutorialPanel) TutorialPanel->setActive(true);
    engine::Time::setTimeScale(TimeScale);
    for (Tutorial& step : Instructions) {
        GameObject* card = step.Instruction.get();
        if (step.QueueID == count) {
            if (card) card->setActive(true);
            if (GameObject* target = step.TargetObject.get()) target->setParent(TutorialPanel, true);
        } else if (card) {
            card->setActive(false);
        }
    }
}

// Goes through every step, not just the last one shown. Targets already in place are left alone,
// and an empty ParentCache sends a target back to the scene root.
void GameTutorial::ResetParents() {
    for (Tutorial& step : Instructions)
        if (GameObject* target = step.TargetObject.get())
            if (target->parent() != step.ParentCache) target->setParent(step.ParentCache, true);
}

// Overwrites existing numbers with the vector's order, so 5, 9, 2 become 1, 2, 3.
void GameTutorial::SpecifyIndex() {
    for (std::size_t i = 0; i < Instructions.size(); ++i) Instructions[i].QueueID = int32_t(i + 1);
}
