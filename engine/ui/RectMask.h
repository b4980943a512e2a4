#pragma once
// Makes its object a viewport: what its children (and theirs) draw and catch is cut to its
// rect. A row partly inside shows up to the edge; one wholly outside is left out. Scrolling
// lists (the layout sheet's "scrolls") are viewports without one.

#include "engine/core/Component.h"

namespace engine {

class RectMask : public Component {};

} // namespace engine
