#pragma once
// A slider between minValue and maxValue; with wholeNumbers the value snaps to integers.

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Slider : public Selectable {
public:
    /// Raised with the new value whenever it changes.
    Event<float> onValueChanged;

    float value() const { return value_; }
    /// Clamps into [minValue, maxValue], rounds (half to even) with wholeNumbers; raises
    /// onValueChanged when the value changed.
    void setValue(float value);
    /// Same, without the event.
    void setValueWithoutNotify(float value);
    /// Position between the ends as 0..1 (0 when the ends meet).
    float normalizedValue() const;
    void setNormalizedValue(float t);

    float minValue() const { return min_; }
    /// Moves an end; the value is re-clamped (and may raise onValueChanged).
    void setMinValue(float min);
    float maxValue() const { return max_; }
    void setMaxValue(float max);
    bool wholeNumbers() const { return wholeNumbers_; }
    /// Switching it on rounds the current value.
    void setWholeNumbers(bool on);

private:
    float constrain(float value) const;

    float min_ = 0;
    float max_ = 1;
    bool wholeNumbers_ = false;
    float value_ = 0;
};

} // namespace engine
