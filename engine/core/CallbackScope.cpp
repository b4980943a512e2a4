/*
 * Raises the engine's callback depth for the scope's lifetime and keeps the engine pointer, so the
 * decrement reaches the same engine.
 */
#include "engine/core/CallbackScope.h"

#include "engine/core/Engine.h"

namespace engine {

CallbackScope::CallbackScope(bool freeAfter) : engine_(Engine::exists() ? &Engine::get() : nullptr), freeAfter_(freeAfter) {
    if (engine_) ++engine_->callbackDepth();
}

CallbackScope::~CallbackScope() {
    if (!engine_) return;
    // Lowered first, because freeGraveyard frees nothing while the depth is above zero.
    --engine_->callbackDepth();
    if (freeAfter_) engine_->freeGraveyard();
}

} // namespace engine
