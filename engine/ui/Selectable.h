#pragma once
// Base of the controls a player operates (buttons, fields, drop-downs, sliders, toggles).

#include "engine/core/CallbackScope.h"
#include "engine/core/Component.h"

namespace engine {

class Selectable : public Component {
public:
    /// The control's own switch.
    bool interactable() const { return interactable_; }
    void setInteractable(bool on) { interactable_ = on; }
    /// Own switch and every canvas group above allowing input.
    bool isInteractable() const;

protected:
    /// What a player action needs: interactable, enabled and active in the hierarchy.
    bool acceptsInput() const;

    /// Held around raising a control's event: a handler may destroy the control, whose memory
    /// (the event being raised included) then stays until the outermost guard ends.
    struct RaiseGuard : CallbackScope {
        RaiseGuard() : CallbackScope(/*freeAfter=*/true) {}
    };

private:
    bool interactable_ = true;
};

} // namespace engine
