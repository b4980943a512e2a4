/*
 * Combines a control's own switch, its canvas groups and its active state into the answer whether
 * input counts.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"

namespace engine {

bool Selectable::isInteractable() const { return interactable_ && CanvasGroup::allowsInteraction(gameObject()); }

bool Selectable::acceptsInput() const { return isActiveAndEnabled() && isInteractable(); }

} // namespace engine
