/*
 * Cleans text on its way into the field, then passes it to the label and to listeners. Each route
 * in, a player's entry included, goes through sanitize before text_ changes. The label is
 * refreshed before onValueChanged is raised, so handlers find it up to date.
 */
#include "engine/ui/InputField.h"

#include "engine/ui/Text.h"

namespace engine {

namespace {

// UTF-8 bytes after the first of a character have the form 10xxxxxx.
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Keeps the first `limit` code points.
std::string cutToCodePoints(const std::string& text, int limit) {
    if (limit <= 0) return text;
    int count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isContinuation(static_cast<unsigned char>(text[i]))) continue;
        // The cut falls on the lead byte of the first surplus character, so a multi-byte one is
        // not split.
        if (count == limit) return text.substr(0, i);
        ++count;
    }
    return text;
}

} // namespace

std::string InputField::sanitize(const std::string& text) const {
    std::string out;
    if (contentType_ == ContentType::Standard) {
        out = text;
    } else {
        bool dot = false;
        for (char c : text) {
            if (c >= '0' && c <= '9') {
                out += c;
            } else if (contentType_ == ContentType::UnsignedDecimalNumber) {
                // Separators may repeat here, unlike the single '.' of DecimalNumber: "1.234,5"
                // stays whole.
                if (c == '.' || c == ',') out += c;
            } else if (c == '-' && out.empty()) {
                out += c;
            } else if (c == '.' && contentType_ == ContentType::DecimalNumber && !dot) {
                dot = true;
                out += c;
            }
        }
    }
    // Cutting comes after filtering, so refused characters use up no room: digits only with limit
    // 3 turn "a12b34" into "123".
    return cutToCodePoints(out, characterLimit_);
}

void InputField::refreshLabel() {
    if (Text* label = label_.get()) label->setText(text_);
}

void InputField::setText(std::string text) {
    std::string clean = sanitize(text);
    if (clean == text_) return;
    text_ = std::move(clean);
    refreshLabel();
    // A copy: a handler may set the text again while the others still read this value.
    const std::string value = text_;
    RaiseGuard guard;
    onValueChanged.raise(value);
}

void InputField::setTextWithoutNotify(std::string text) {
    text_ = sanitize(text);
    refreshLabel();
}

bool InputField::enterText(std::string text) {
    if (!acceptsInput()) return false;
    Handle<InputField> self(this);
    RaiseGuard guard;
    setText(std::move(text));
    // A change handler may have destroyed the field; a gone field has no edit to end.
    if (self) endEdit();
    return true;
}

void InputField::endEdit() {
    const std::string value = text_;
    RaiseGuard guard;
    onEndEdit.raise(value);
}

void InputField::setCharacterLimit(int limit) {
    characterLimit_ = limit > 0 ? limit : 0;
    // A shorter limit can change the text and so raise onValueChanged.
    setText(text_);
}

void InputField::setContentType(ContentType type) {
    contentType_ = type;
    setText(text_);
}

void InputField::setTextComponent(Handle<Text> label) {
    label_ = label;
    refreshLabel();
}

} // namespace engine
