#pragma once
// A single-line text entry. The text is cut to the character limit and filtered by the content
// type however it arrives, like keystrokes the field would refuse.

#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/ui/Selectable.h"

#include <string>

namespace engine {

class Text;

class InputField : public Selectable {
public:
    /// Which characters the field keeps.
    enum class ContentType {
        Standard,              // anything
        IntegerNumber,         // digits, a leading '-'
        DecimalNumber,         // digits, a leading '-', one '.'
        UnsignedDecimalNumber, // digits and the separators '.' and ',' (the reader's culture decides), no sign
    };

    /// Raised with the new text whenever it changes.
    Event<const std::string&> onValueChanged;
    /// Raised with the text when an edit ends (the player submits or leaves the field).
    Event<const std::string&> onEndEdit;

    const std::string& text() const { return text_; }
    /// Sets the text (limited and filtered); raises onValueChanged when it changed.
    void setText(std::string text);
    /// Sets the text without raising events.
    void setTextWithoutNotify(std::string text);
    /// A player's entry: needs an interactable, active field; sets the text, then ends the edit.
    bool enterText(std::string text);
    /// Ends the edit: raises onEndEdit with the current text.
    void endEdit();

    /// Maximum number of characters (UTF-8 code points); 0 = no limit. Cuts the current text.
    int characterLimit() const { return characterLimit_; }
    void setCharacterLimit(int limit);
    ContentType contentType() const { return contentType_; }
    /// Changes the filter and re-filters the current text.
    void setContentType(ContentType type);
    /// Label that shows the text (kept in step when set).
    void setTextComponent(Handle<Text> label);
    Handle<Text> textComponent() const { return label_; }

private:
    std::string sanitize(const std::string& text) const;
    void refreshLabel();

    std::string text_;
    int characterLimit_ = 0;
    ContentType contentType_ = ContentType::Standard;
    Handle<Text> label_;
};

} // namespace engine
