#include "engine/ui/Dropdown.h"

#include "engine/ui/Text.h"

#include <algorithm>

namespace engine {

void Dropdown::clearOptions() {
    options_.clear();
    value_ = 0;
    refreshCaption();
}

void Dropdown::addOptions(const std::vector<std::string>& options) {
    options_.insert(options_.end(), options.begin(), options.end());
    refreshCaption();
}

bool Dropdown::assign(int index) {
    if (options_.empty()) return false;
    const int clamped = std::clamp(index, 0, static_cast<int>(options_.size()) - 1);
    if (clamped == value_) return false;
    value_ = clamped;
    refreshCaption();
    return true;
}

void Dropdown::setValue(int index) {
    if (!assign(index)) return;
    RaiseGuard guard;
    onValueChanged.raise(value_);
}

void Dropdown::setValueWithoutNotify(int index) { assign(index); }

std::string Dropdown::selectedText() const {
    if (value_ < 0 || value_ >= static_cast<int>(options_.size())) return {};
    return options_[static_cast<std::size_t>(value_)];
}

void Dropdown::setCaption(Handle<Text> caption) {
    caption_ = caption;
    refreshCaption();
}

void Dropdown::refreshCaption() {
    if (Text* caption = caption_.get()) caption->setText(selectedText());
}

} // namespace engine
