#pragma once
// An on/off switch.

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Toggle : public Selectable {
public:
    /// Raised with the new state whenever it changes.
    Event<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    /// Raises onValueChanged when the state changed.
    void setIsOn(bool on);
    /// Same, without the event.
    void setIsOnWithoutNotify(bool on) { isOn_ = on; }
    /// A player's tap: flips the state when the toggle accepts input; returns whether it did.
    bool press();

private:
    bool isOn_ = false;
};

} // namespace engine
