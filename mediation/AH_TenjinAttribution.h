#pragma once
// Attribution adapter slot; empty in this project.

#include "engine/core/Component.h"

class AH_TenjinAttribution : public engine::Component {};
