/*
 * Raises onClick under a RaiseGuard once acceptsInput agrees; a refused press returns false.
 */
#include "engine/ui/Button.h"

namespace engine {

bool Button::press() {
    if (!acceptsInput()) return false;
    RaiseGuard guard;
    onClick.raise();
    return true;
}

} // namespace engine
