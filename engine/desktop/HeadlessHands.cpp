/*
 * Ties an InputRouter to the engine's frame: commands only queue events, and a hook applies them
 * later. The destructor removes that hook because its callback uses this object.
 */
#include "engine/desktop/HeadlessHands.h"

#include "engine/console/HandCommands.h"
#include "engine/core/Engine.h"

namespace engine {

HeadlessHands::HeadlessHands(Engine& engine, InputRouter::Options options, Vec2 screen) : engine_(engine) {
    // Set before the router is built, whose constructor reads the size to centre the pointer.
    surface_.size = screen;
    input_ = std::make_unique<InputRouter>(engine_, surface_, std::move(options));
    hookName_ = Engine::uniqueHookName("headless.hands");
    engine_.addHook(Engine::Phase::PostLateUpdate, hookName_,
                    [this] { input_->frame(static_cast<float>(engine_.frameTime().unscaledDeltaTime)); });
}

HeadlessHands::~HeadlessHands() { engine_.removeHook(hookName_); }

void HeadlessHands::registerCommands(Console& console) {
    HandCommands::registerAll(console, [this](InputEvent e) { input_->push(std::move(e)); });
}

} // namespace engine
