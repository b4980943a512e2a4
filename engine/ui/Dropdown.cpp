/*
 * Keeps the options, the chosen index, the caption and a lazily built list of row buttons in step.
 * Changing the options closes the list and marks the rows stale; the next open rebuilds them. A
 * row click runs choose, which closes the list and goes through setValue, so it raises the same
 * event as a call from code.
 */
#include "engine/ui/Dropdown.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

#include <algorithm>

namespace engine {

void Dropdown::clearOptions() {
    close();
    rowsStale_ = true;
    options_.clear();
    // Set directly, so no event is raised; choosing index 0 after a refill then counts as no
    // change.
    value_ = 0;
    refreshCaption();
}

void Dropdown::addOptions(const std::vector<std::string>& options) {
    close();
    rowsStale_ = true;
    options_.insert(options_.end(), options.begin(), options.end());
    refreshCaption();
}

bool Dropdown::assign(int index) {
    if (options_.empty()) return false;
    // With three options, 7 becomes 2 and -1 becomes 0. The empty check above is needed because
    // the upper bound would otherwise be -1.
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
    // Covers the empty list, where value_ is 0 but there is no option to read.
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

void Dropdown::press() {
    if (open_) close();
    else open();
}

void Dropdown::open() {
    if (open_ || options_.empty() || !acceptsInput()) return;
    // Reopening with unchanged options reuses the existing rows.
    if (rowsStale_) buildRows();
    open_ = true;
    if (GameObject* l = list_.get()) l->setActive(true);
}

void Dropdown::close() {
    open_ = false;
    if (GameObject* l = list_.get()) l->setActive(false);
}

void Dropdown::buildRows() {
    // Rows are rebuilt only from open(), never while one of them is raising its click.
    if (list_) GameObject::destroyImmediate(list_);
    list_ = GameObject::create("Options", gameObject().handle());
    // The holder stays hidden while it is filled; open shows it once the rows are complete.
    list_->setActive(false);
    for (std::size_t i = 0; i < options_.size(); ++i) {
        Handle<GameObject> row = GameObject::create("Option" + std::to_string(i), list_);
        // The index is captured by value, so each row reports its own position in options_.
        row->addComponent<Button>().onClick.subscribe([this, i] { choose(static_cast<int>(i)); }, this);
        GameObject::create("Label", row)->addComponent<Text>().setText(options_[i]);
    }
    rowsStale_ = false;
}

void Dropdown::choose(int index) {
    // Closed before the value is set, so onValueChanged handlers already see isOpen() as false.
    // Picking the current option just closes the list.
    close();
    setValue(index);
}

} // namespace engine
