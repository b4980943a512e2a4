/*
 * Starts and stops a fan's spin tween; SetFanStatus fetches the handle itself if onEnable has not
 * run yet.
 */
#include "game/rig/FanRotrator.h"

#include "engine/tween/Tween.h"

void FanRotrator::onEnable() { fan = gameObject().handle(); }

void FanRotrator::SetFanStatus(bool on, float speed) {
    if (!fan) fan = gameObject().handle();
    if (on) {
        engine::Tween::spin(fan, rotateAngle, speed);
    } else {
        engine::Tween::kill(fan, true);
    }
}
