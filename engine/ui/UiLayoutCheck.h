#pragma once
// Checks a laid-out screen the way a player meets it: every visible control can be clicked
// where it is drawn, lies inside the window, and every label fits its rect and reads against
// what is drawn under it. Headless; the desktop tour can run it over its own screens too.

#include "engine/ui/UiLayout.h"

#include <string>
#include <vector>

namespace engine {

class FontMetrics;

struct LayoutFault {
    std::string element; // "Parent/Name"
    std::string what;    // what is wrong, with the numbers
};

struct LayoutCheckRules {
    float minContrast = 4.5f;
    /// What the room behind the UI is taken to be where nothing of the UI is drawn.
    Color backdrop{0.45f, 0.47f, 0.5f, 1};
};

/// The faults of `layout` as built; `font` measures labels (an unloaded font skips the fit).
std::vector<LayoutFault> checkLayout(const UiLayout& layout, const FontMetrics& font, LayoutCheckRules rules = {});

/// "Parent/Name" of a laid-out object, as the faults name it.
std::string elementName(const GameObject& object);

/// WCAG contrast ratio of two opaque colours (1 … 21).
float contrastRatio(Color a, Color b);

} // namespace engine
