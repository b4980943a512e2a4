/*
 * Each enable schedules a delayed call whose handle is tested before the object is deactivated.
 */
#include "game/gameplay/Disabler.h"

#include "engine/core/GameObject.h"

void Disabler::onEnable() {
    engine::Handle<engine::GameObject> self = gameObject().handle();
    invoke("hide", disableTime, [self] {
        if (self) self->setActive(false);
    });
}
