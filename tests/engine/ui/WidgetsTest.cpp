// The shared builders: what each one puts on its object, and the close box's weak hold on its window.

#include "engine/ui/Widgets.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Searches direct children only and returns the first one with the name, so a deeper "Label" would
// not be found. The result is a plain pointer taken from a handle: it is null when nothing
// matches, and callers must check it before use.
GameObject* child(GameObject& parent, const std::string& name) {
    for (std::size_t i = 0; i < parent.childCount(); ++i)
        if (GameObject* c = parent.child(i).get(); c && c->name() == name) return c;
    return nullptr;
}

TEST(UiWidgets, ButtonsCarryTheirLabelAndOnlyTheWordButtonHasNoBackground) {
    // Declared before the handles in this test, so it is destroyed after them.
    Engine engine;
    Handle<GameObject> root = GameObject::create("Root");
    int clicks = 0;
    Handle<Button> plain = Widgets::button("PlayBtn", root);
    Handle<Button> bound = Widgets::button("BuyBtn", root, [&] { ++clicks; });
    Handle<Button> words = Widgets::textButton("ExitBtn", root, "Leave the game");

    for (Button* b : {plain.get(), bound.get()}) {
        SCOPED_TRACE(b->gameObject().name());
        EXPECT_NE(b->gameObject().getComponent<Image>(), nullptr);
        GameObject* label = child(b->gameObject(), "Label");
        // This has to be an ASSERT, because the next line dereferences the label.
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getComponent<Text>()->text(), b->gameObject().name());
    }
    EXPECT_EQ(words->gameObject().getComponent<Image>(), nullptr);
    ASSERT_NE(child(words->gameObject(), "Label"), nullptr);
    EXPECT_EQ(child(words->gameObject(), "Label")->getComponent<Text>()->text(), "Leave the game");

    EXPECT_TRUE(bound->press());
    // A press returns true even for a button that was given no handler. The count of 1 below shows
    // that this press did not run the handler bound to the other button.
    EXPECT_TRUE(plain->press());
    EXPECT_EQ(clicks, 1);
}

TEST(UiWidgets, ACloseBoxHidesItsWindowAndOutlivesItSafely) {
    Engine engine;
    Handle<GameObject> root = GameObject::create("Root");
    Handle<GameObject> window = Widgets::panel("Window", root);
    Handle<GameObject> hidden = Widgets::panel("Hidden", root, false);
    EXPECT_TRUE(window->activeSelf());
    EXPECT_FALSE(hidden->activeSelf());

    Handle<Button> close = Widgets::closeButton("CloseWindow", window);
    EXPECT_TRUE(close->press());
    EXPECT_FALSE(window->activeSelf());

    // A close box kept elsewhere, pressed after its window is gone: nothing happens.
    Handle<GameObject> other = Widgets::panel("Other", root);
    Handle<GameObject> outside = Widgets::panel("Outside", root);
    Handle<Button> stray = Widgets::closeButton("CloseWindow", other);
    // Moving the button out from under its window must come before the destroy. As a child of the
    // window it would be destroyed along with it, and there would be nothing left to press.
    stray->gameObject().setParent(outside);
    GameObject::destroyImmediate(other);
    EXPECT_FALSE(other);
    // The press still counts as handled although the window the button was made for no longer
    // exists, so the result reflects the button's state and not whether a window was hidden.
    EXPECT_TRUE(stray->press());
}

TEST(UiWidgets, ImagesAndBarsStartAsDrawn) {
    Engine engine;
    Handle<GameObject> root = GameObject::create("Root");
    Handle<Image> icon = Widgets::image("Icon", root, "Icons/CPU");
    Handle<Image> plain = Widgets::image("Plain", root);
    Handle<Image> bar = Widgets::fillBar("Bar", root);
    EXPECT_EQ(icon->spriteName(), "Icons/CPU");
    EXPECT_EQ(plain->spriteName(), "");
    EXPECT_EQ(bar->type(), Image::Type::Filled);
    // A new bar is empty, so a caller that wants it to show progress has to set the amount itself.
    EXPECT_FLOAT_EQ(bar->fillAmount(), 0);
}

} // namespace
