/*
 * Holds a value within two ends and raises an event when it moves. Setters pass through constrain,
 * and changing an end or the rounding sets the current value again.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

namespace engine {

float Slider::constrain(float value) const {
    if (std::isnan(value)) value = min_;
    // The ends may be given in reverse, while std::clamp needs them in order.
    const float lo = std::min(min_, max_);
    const float hi = std::max(min_, max_);
    value = std::clamp(value, lo, hi);
    // Half to even, the default rounding mode.
    if (wholeNumbers_) value = std::nearbyint(value);
    return value;
}

void Slider::setValue(float value) {
    const float v = constrain(value);
    if (v == value_) return;
    value_ = v;
    RaiseGuard guard;
    onValueChanged.raise(value_);
}

void Slider::setValueWithoutNotify(float value) { value_ = constrain(value); }

float Slider::normalizedValue() const {
    // Equal ends would divide by zero.
    if (max_ == min_) return 0;
    return std::clamp((value_ - min_) / (max_ - min_), 0.0f, 1.0f);
}

void Slider::setNormalizedValue(float t) { setValue(min_ + (max_ - min_) * std::clamp(t, 0.0f, 1.0f)); }

void Slider::setMinValue(float min) {
    min_ = min;
    setValue(value_);
}

void Slider::setMaxValue(float max) {
    max_ = max;
    setValue(value_);
}

void Slider::setWholeNumbers(bool on) {
    wholeNumbers_ = on;
    setValue(value_);
}

} // namespace engine
