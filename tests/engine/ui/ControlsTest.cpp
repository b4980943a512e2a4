/*
 * Covers the value rules of the UI controls: what they clamp, round or filter, and when they
 * notify. A setter first turns its input into an allowed value and raises onValueChanged only if
 * that differs from the stored one, which the tests see by collecting the raised values. Linked
 * captions and labels follow the value. The last test destroys a control from its own handler, so
 * the controls must not touch themselves once an event has removed them.
 */
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Creates controls on objects of their own; the engine must be alive before make() is called.
class UiControls : public ::testing::Test {
protected:
    // The returned reference is valid only as long as the object exists.
    template <class T> T& make(const char* name) { return GameObject::create(name)->addComponent<T>(); }

    Engine engine;
};

} // namespace

TEST_F(UiControls, SliderClampsAndRoundsWholeNumbers) {
    struct Case {
        float min, max;
        bool whole;
        float input;
        float expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Halves round to the even number, so 2.5 gives 2 and 3.5 gives 4. Results stay within the
    // range, so 12.7 ends at 10, and NaN falls back to the minimum.
    const std::vector<Case> cases = {
        {0, 1, false, 0.25f, 0.25f}, {0, 1, false, -3, 0},   {0, 1, false, 7, 1},    {-80, 20, false, -90, -80},
        {0, 10, true, 3.4f, 3},      {0, 10, true, 3.6f, 4}, {0, 10, true, 2.5f, 2}, {0, 10, true, 3.5f, 4},
        {0, 10, true, 12.7f, 10},    {1, 5, true, 0.2f, 1},  {0, 1, false, nan, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.min << "," << c.max << "] whole=" << c.whole << " in=" << c.input);
        auto& slider = make<Slider>("Slider");
        slider.setMinValue(c.min);
        slider.setMaxValue(c.max);
        slider.setWholeNumbers(c.whole);
        // Set without notifying, and before the subscription, so that only the call under test can
        // add to seen.
        slider.setValueWithoutNotify(c.min == 0 ? 0.5f : c.min); // a known start
        std::vector<float> seen;
        slider.onValueChanged.subscribe([&](float v) { seen.push_back(v); });
        // Read back because the control may have rounded or clamped the start it was given.
        const float before = slider.value();
        slider.setValue(c.input);
        EXPECT_FLOAT_EQ(slider.value(), c.expected);
        // An input of -90 clamps to -80, which is already the value, so no event is due.
        if (c.expected == before) EXPECT_TRUE(seen.empty());
        else EXPECT_EQ(seen, std::vector<float>{c.expected});
    }
}

TEST_F(UiControls, SliderReclampsWhenItsRangeChanges) {
    auto& slider = make<Slider>("Volume");
    slider.setMaxValue(10);
    slider.setValue(7.6f);
    std::vector<float> seen;
    slider.onValueChanged.subscribe([&](float v) { seen.push_back(v); });
    slider.setWholeNumbers(true);
    slider.setMaxValue(5);
    // Turning on whole numbers rounds 7.6 to 8, then the new maximum pulls it down to 5. Both
    // corrections notify like an ordinary change.
    EXPECT_EQ(seen, (std::vector<float>{8, 5}));
    EXPECT_FLOAT_EQ(slider.normalizedValue(), 1.0f);
}

TEST_F(UiControls, DropdownClampsItsValueAndKeepsTheCaption) {
    auto& dropdown = make<Dropdown>("Quality");
    auto& caption = make<Text>("Caption");
    dropdown.setCaption(caption.handleAs<Text>());
    std::vector<int> seen;
    dropdown.onValueChanged.subscribe([&](int v) { seen.push_back(v); });

    dropdown.setValue(2); // no options yet: nothing to choose
    EXPECT_EQ(dropdown.value(), 0);
    dropdown.addOptions({"Low", "Medium", "High"});
    // Adding the first options fills the caption at once, although the value stays 0 and raises
    // nothing.
    EXPECT_EQ(caption.text(), "Low");

    struct Case {
        int input, expected;
    };
    // 9 clamps to the last index, 2, and -4 to 0. The next 0 changes nothing, so five calls raise
    // four events.
    const std::vector<Case> cases = {{1, 1}, {9, 2}, {-4, 0}, {0, 0}, {2, 2}};
    for (const auto& c : cases) {
        dropdown.setValue(c.input);
        EXPECT_EQ(dropdown.value(), c.expected) << c.input;
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 2})); // only real changes raise
    EXPECT_EQ(caption.text(), "High");

    dropdown.clearOptions();
    EXPECT_EQ(dropdown.value(), 0);
    EXPECT_EQ(caption.text(), "");
    // Clearing the options takes the value from 2 back to 0 without raising the event.
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(UiControls, InputFieldLimitsAndFiltersItsText) {
    using Type = InputField::ContentType;
    struct Case {
        Type type;
        int limit;
        std::string input, expected;
    };
    // A minus is kept only at the front and a second decimal point is dropped. The limit counts
    // kept characters including sign and point, so "-0.125" with a limit of 4 becomes "-0.1". The
    // unsigned type keeps the comma but drops the minus and the "e", leaving "1,000.53".
    const std::vector<Case> cases = {
        {Type::Standard, 0, "Hello world", "Hello world"},
        {Type::Standard, 5, "Hello world", "Hello"},
        {Type::Standard, 3, "h\xC3\xA9llo", "h\xC3\xA9l"}, // counts characters, not bytes
        {Type::IntegerNumber, 0, "-12a3-4", "-1234"},
        {Type::DecimalNumber, 0, "12.5.7", "12.57"},
        {Type::DecimalNumber, 4, "-0.125", "-0.1"},
        {Type::IntegerNumber, 0, "abc", ""},
        {Type::UnsignedDecimalNumber, 0, "-1,000.5e3", "1,000.53"},
        {Type::UnsignedDecimalNumber, 0, "NaN", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto& field = make<InputField>("Amount");
        field.setContentType(c.type);
        field.setCharacterLimit(c.limit);
        std::vector<std::string> changes;
        field.onValueChanged.subscribe([&](const std::string& t) { changes.push_back(t); });
        field.setText(c.input);
        EXPECT_EQ(field.text(), c.expected);
        // A fully filtered input leaves the field empty as it was, which is not a change.
        EXPECT_EQ(changes.size(), c.expected.empty() ? 0u : 1u);
        field.setText(c.input); // same text again: no change
        // The comparison uses the filtered text: "-12a3-4" becomes "-1234" again and matches what
        // is stored.
        EXPECT_EQ(changes.size(), c.expected.empty() ? 0u : 1u);
    }
}

TEST_F(UiControls, InputFieldEntryEndsTheEditAndNeedsInput) {
    auto& field = make<InputField>("Coins");
    auto& label = make<Text>("Label");
    field.setTextComponent(label.handleAs<Text>());
    std::vector<std::string> ended;
    field.onEndEdit.subscribe([&](const std::string& t) { ended.push_back(t); });

    // enterText acts like a user's entry: it sets the text, which updates the label, and then ends
    // the edit.
    EXPECT_TRUE(field.enterText("250"));
    EXPECT_EQ(label.text(), "250");
    EXPECT_EQ(ended, std::vector<std::string>{"250"});

    field.setInteractable(false);
    // A field that takes no input refuses the entry as a whole, so neither its text nor the
    // end-of-edit event follows.
    EXPECT_FALSE(field.enterText("999"));
    EXPECT_EQ(field.text(), "250");
    EXPECT_EQ(ended.size(), 1u);
}

TEST_F(UiControls, ToggleAndImageFill) {
    auto& toggle = make<Toggle>("Music");
    std::vector<bool> seen;
    toggle.onValueChanged.subscribe([&](bool on) { seen.push_back(on); });
    toggle.setIsOn(true);
    toggle.setIsOn(true);
    // The second setIsOn(true) raises nothing; the press flips the toggle to off, which adds the
    // false.
    EXPECT_TRUE(toggle.press());
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));

    auto& image = make<Image>("Bar");
    // Fill amounts clamp to 0 to 1, and NaN becomes 0.
    const std::vector<std::pair<float, float>> fills = {
        {0.45f, 0.45f}, {-1, 0}, {3, 1}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (auto [in, out] : fills) {
        image.setFillAmount(in);
        EXPECT_FLOAT_EQ(image.fillAmount(), out) << in;
    }
}

TEST_F(UiControls, HandlerMayDestroyTheControlItRaisedFrom) {
    // A player action outside any frame (console, test) whose handler destroys the control at once.
    struct Case {
        const char* name;
        // Adds one control to the object, hooks destroy to its event and triggers it. It returns
        // whether the control acted, which must hold even though the control is gone by then.
        std::function<bool(GameObject& object, std::function<void()> destroy)> act;
    };
    const std::vector<Case> cases = {
        {"button click",
         [](GameObject& o, std::function<void()> destroy) {
             Button& b = o.addComponent<Button>();
             b.onClick.subscribe(destroy);
             // b refers to a destroyed component once the handler has run, so nothing may read it
             // after this call.
             return b.press();
         }},
        {"toggle tap",
         [](GameObject& o, std::function<void()> destroy) {
             Toggle& t = o.addComponent<Toggle>();
             // This event passes a value, so destroy is copied into a wrapper that drops the
             // argument.
             t.onValueChanged.subscribe([destroy](bool) { destroy(); });
             return t.press();
         }},
        {"slider change",
         [](GameObject& o, std::function<void()> destroy) {
             Slider& s = o.addComponent<Slider>();
             s.onValueChanged.subscribe([destroy](float) { destroy(); });
             s.setValue(0.5f);
             // setValue reports nothing to return, so the destroyed object checked in the loop is
             // the proof that the event was raised.
             return true;
         }},
        {"drop-down change",
         [](GameObject& o, std::function<void()> destroy) {
             Dropdown& d = o.addComponent<Dropdown>();
             d.addOptions({"a", "b"});
             d.onValueChanged.subscribe([destroy](int) { destroy(); });
             d.setValue(1);
             return true;
         }},
        {"input change, then no end of edit on a gone field",
         [](GameObject& o, std::function<void()> destroy) {
             InputField& f = o.addComponent<InputField>();
             f.onValueChanged.subscribe([destroy](const std::string&) { destroy(); });
             f.onEndEdit.subscribe([](const std::string&) { ADD_FAILURE() << "edit ended on a destroyed field"; });
             // The text change comes first and destroys the field, so enterText must stop before
             // raising onEndEdit and still report true.
             return f.enterText("12");
         }},
        {"input end of edit",
         [](GameObject& o, std::function<void()> destroy) {
             InputField& f = o.addComponent<InputField>();
             f.onEndEdit.subscribe([destroy](const std::string&) { destroy(); });
             return f.enterText("12");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Handle<GameObject> object = GameObject::create("Control");
        // The lambda holds its own copy of the handle, and destroying at once means the object is
        // gone before act returns.
        const bool acted = c.act(*object, [object] { GameObject::destroyImmediate(object); });
        EXPECT_TRUE(acted);
        EXPECT_FALSE(object);
    }
    // Runs a frame after the controls are gone, so anything in the engine that still refers to
    // them would be used here.
    engine.stepFrames(1);
}
