#pragma once
// One tutorial step: its position in the queue (from 1), the instruction card (whose hierarchy
// holds the button that moves on), the element it points at and that element's own parent.
#include <cstdint>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"

struct Tutorial {
    int32_t QueueID = 0;
    engine::Handle<engine::GameObject> Instruction;
    engine::Handle<engine::GameObject> TargetObject;
    engine::Handle<engine::GameObject> ParentCache; // empty: the target was a scene root
};
