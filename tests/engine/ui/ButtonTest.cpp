/*
 * Checks when a button accepts a press and how its click event treats listeners. A press goes
 * through only if the button and its objects are active and enabled, its own flag is on and no
 * canvas group above or on it blocks input; it then raises onClick and returns true. Tests build a
 * small object tree inside a live engine, change one condition and call press() directly, without
 * any pointer input.
 */
#include "engine/ui/Button.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Canvas root > panel > button, each layer free to carry a canvas group.
struct ButtonTree {
    // Members initialise in declaration order, and each object needs the one before it as its
    // parent or host, so the order must stay.
    Handle<GameObject> root = GameObject::create("Root");
    Handle<GameObject> panel = GameObject::create("Panel", root);
    Handle<GameObject> object = GameObject::create("Play", panel);
    Button& button = object->addComponent<Button>();
};

// The setup changes a fresh tree before the press, and clicks states both the expected return
// value and whether onClick is raised.
struct PressCase {
    std::string name;
    std::function<void(ButtonTree&)> setup;
    bool clicks;
};

} // namespace

TEST(UiButton, PressRaisesOnlyWhenTheButtonTakesInput) {
    const std::vector<PressCase> cases = {
        {"plain", [](ButtonTree&) {}, true},
        {"not interactable", [](ButtonTree& t) { t.button.setInteractable(false); }, false},
        {"component disabled", [](ButtonTree& t) { t.button.setEnabled(false); }, false},
        {"object inactive", [](ButtonTree& t) { t.object->setActive(false); }, false},
        {"parent inactive", [](ButtonTree& t) { t.root->setActive(false); }, false},
        {"group on parent off", [](ButtonTree& t) { t.panel->addComponent<CanvasGroup>().setInteractable(false); }, false},
        {"group on root off", [](ButtonTree& t) { t.root->addComponent<CanvasGroup>().setInteractable(false); }, false},
        {"group on the button itself off", [](ButtonTree& t) { t.object->addComponent<CanvasGroup>().setInteractable(false); },
         false},
        {"disabled group does not count",
         [](ButtonTree& t) {
             // Disabling the group takes it out of the check, so its interactable flag no longer
             // blocks the button.
             auto& g = t.panel->addComponent<CanvasGroup>();
             g.setInteractable(false);
             g.setEnabled(false);
         },
         true},
        {"group ignoring its parents shields the button",
         [](ButtonTree& t) {
             // The root group would block the press, but the panel's group ends the search upwards
             // before it is reached.
             t.root->addComponent<CanvasGroup>().setInteractable(false);
             t.panel->addComponent<CanvasGroup>().setIgnoreParentGroups(true);
         },
         true},
        {"transparent group still takes input", [](ButtonTree& t) { t.panel->addComponent<CanvasGroup>().setAlpha(0); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        // The engine comes first because the tree creates its objects in it, and a new pair per
        // case keeps one setup from affecting the next.
        ButtonTree tree;
        int clicks = 0;
        tree.button.onClick.subscribe([&] { ++clicks; });
        c.setup(tree);
        EXPECT_EQ(tree.button.press(), c.clicks);
        // Counted separately from the return value, so a refused press that still raised the event
        // would fail.
        EXPECT_EQ(clicks, c.clicks ? 1 : 0);
    }
}

TEST(UiButton, IsInteractableIncludesCanvasGroups) {
    Engine engine;
    ButtonTree tree;
    auto& group = tree.root->addComponent<CanvasGroup>();
    EXPECT_TRUE(tree.button.isInteractable());
    group.setInteractable(false);
    EXPECT_FALSE(tree.button.isInteractable());
    // interactable() is the button's own flag and ignores groups; isInteractable() combines both.
    EXPECT_TRUE(tree.button.interactable());
    group.setInteractable(true);
    tree.button.setInteractable(false);
    EXPECT_FALSE(tree.button.isInteractable());
}

TEST(UiButton, BindingsAreAddedAndRemovedWhileRunning) {
    Engine engine;
    ButtonTree tree;
    std::vector<std::string> calls;
    auto& onClick = tree.button.onClick;
    const auto first = onClick.subscribe([&] { calls.push_back("first"); });
    // Declared before subscribing because the handler captures it by reference and needs the id
    // that is assigned only afterwards.
    Event<>::Id once = 0;
    once = onClick.subscribe([&] {
        calls.push_back("once");
        // The handler removes itself while the event is being raised, and "last" must still be
        // called in that same press.
        onClick.unsubscribe(once);
    });
    onClick.subscribe([&] { calls.push_back("last"); });

    EXPECT_TRUE(tree.button.press());
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "once", "last"}));

    calls.clear();
    tree.button.press();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "last"}));

    calls.clear();
    onClick.unsubscribe(first);
    tree.button.press();
    EXPECT_EQ(calls, (std::vector<std::string>{"last"}));

    calls.clear();
    onClick.clear();
    EXPECT_TRUE(tree.button.press()); // still a press, just nobody listening
    EXPECT_TRUE(calls.empty());
}
