#include "engine/ui/Button.h"

namespace engine {

bool Button::press() {
    if (!acceptsInput()) return false;
    onClick.raise();
    return true;
}

} // namespace engine
