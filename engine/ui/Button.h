#pragma once
// A push button. Click bindings are added and removed at run time through onClick.

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Button : public Selectable {
public:
    /// Raised by a press the button accepts; a handler may unsubscribe itself or others.
    Event<> onClick;

    /// A player's press: raises onClick only when the button is interactable (canvas groups
    /// included), enabled and its object active in the hierarchy. Returns whether it clicked.
    bool press();
};

} // namespace engine
