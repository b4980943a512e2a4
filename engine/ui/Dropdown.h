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

    /// A click on the control: opens its list of options (when it takes input and has any),
    /// or closes an open one.
    void press();
    bool isOpen() const { return open_; }
    void open();
    /// Closes the list without choosing.
    void close();
    /// Holder of the option rows (one button per option, "Option<i>"); empty until first opened.
    /// The layout places it under the control, over the rest of the UI.
    Handle<GameObject> list() const { return list_; }

private:
    bool assign(int index);
    void refreshCaption();
    void buildRows();
    void choose(int index);

    bool open_ = false;
    bool rowsStale_ = true;
    Handle<GameObject> list_;

    std::vector<std::string> options_;
    int value_ = 0;
    Handle<Text> caption_;
};

} // namespace engine
