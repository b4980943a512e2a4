#include "engine/ui/Selectable.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"

namespace engine {

bool Selectable::isInteractable() const {
    return interactable_ && CanvasGroup::allowsInteraction(gameObject());
}

bool Selectable::acceptsInput() const {
    return isActiveAndEnabled() && isInteractable();
}

Selectable::RaiseGuard::RaiseGuard() : engine_(Engine::exists() ? &Engine::get() : nullptr) {
    if (engine_) ++engine_->callbackDepth();
}

Selectable::RaiseGuard::~RaiseGuard() {
    if (!engine_) return;
    --engine_->callbackDepth();
    engine_->freeGraveyard();
}

} // namespace engine
