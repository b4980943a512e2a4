/*
 * Starts a rig's record; the flags keep their in-class false.
 */
#include "game/records/Rig.h"

Rig::Rig(int32_t id) : RigID(id), cryptoCoins(0) {}
