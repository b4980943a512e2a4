/*
 * Flips an on/off state and raises its event only on a real change.
 */
#include "engine/ui/Toggle.h"

namespace engine {

void Toggle::setIsOn(bool on) {
    if (on == isOn_) return;
    isOn_ = on;
    RaiseGuard guard;
    onValueChanged.raise(isOn_);
}

bool Toggle::press() {
    if (!acceptsInput()) return false;
    setIsOn(!isOn_);
    return true;
}

} // namespace engine
