#pragma once
// A drop-down list of text options; value is the index of the chosen one.

#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/ui/Selectable.h"

#include <string>
#include <vector>

namespace engine {

class Text;

class Dropdown : public Selectable {
public:
    /// Raised with the new index whenever it changes.
    Event<int> onValueChanged;

    const std::vector<std::string>& options() const { return options_; }
    /// Removes every option; the value goes back to 0 without an event.
    void clearOptions();
    /// Appends options; the value is unchanged.
    void addOptions(const std::vector<std::string>& options);

    /// Index of the chosen option.
    int value() const { return value_; }
    /// Chooses an option; the index is clamped into the list (ignored while it is empty).
    /// Raises onValueChanged when the value changed.
    void setValue(int index);
    /// Same, without the event.
    void setValueWithoutNotify(int index);
    /// Text of the chosen option, "" when there is none.
    std::string selectedText() const;
    /// Label that shows the chosen option (kept in step when set).
    void setCaption(Handle<Text> caption);

private:
    bool assign(int index);
    void refreshCaption();

    std::vector<std::string> options_;
    int value_ = 0;
    Handle<Text> caption_;
};

} // namespace engine
