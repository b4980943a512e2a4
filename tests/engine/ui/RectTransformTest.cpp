/*
 * Pins down how anchors, pivot, anchored position and size delta combine into a rect, and how an
 * image fits its transform to its sprite. The first test hangs one child a case on a fixed canvas
 * and compares the resolved rect. The second sizes a stretched element to a texture.
 */
#include "engine/ui/RectTransform.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace engine;

TEST(UiRectTransform, PlacesChildrenInTheParentRect) {
    Engine engine;
    auto canvasObject = GameObject::create("Canvas");
    canvasObject->addComponent<Canvas>().setSize({1000, 500});
    canvasObject->addComponent<RectTransform>();

    struct Case {
        std::string name;
        Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
        Rect expected; // in the canvas rect, whose pivot sits at its centre
    };
    const std::vector<Case> cases = {
        {"centred fixed size", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 40}, {-50, -20, 100, 40}},
        {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -10}, {-490, -245, 980, 490}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {10, 5}, {30, 3}, {-490, -245, 30, 3}},
        {"top bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 60}, {-500, 190, 1000, 60}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& rt = GameObject::create(c.name, canvasObject)->addComponent<RectTransform>();
        rt.setAnchors(c.anchorMin, c.anchorMax);
        rt.setPivot(c.pivot);
        rt.setAnchoredPosition(c.anchoredPosition);
        // The delta adds to the span between the anchors: in "stretched with margins" 1000 - 20
        // gives 980, and the centred pivot puts the left edge at -490.
        rt.setSizeDelta(c.sizeDelta);
        EXPECT_EQ(rt.rectInParent(), c.expected);
    }
}

TEST(UiRectTransform, NativeSizeFollowsTheSprite) {
    Engine engine;
    auto parent = GameObject::create("Info");
    parent->addComponent<RectTransform>().setSizeDelta({400, 300});
    auto row = GameObject::create("Picture", parent);
    auto& rt = row->addComponent<RectTransform>();
    rt.setAnchors({0, 0}, {1, 0}); // stretched across: width comes partly from the anchors
    auto& image = row->addComponent<Image>();
    // Without a sprite there is no size to take, so the call reports false.
    EXPECT_FALSE(image.setNativeSize());

    auto texture = std::make_shared<Texture>();
    texture->width = 64;
    texture->height = 32;
    texture->name = "cpu";
    image.setSprite(texture);
    EXPECT_EQ(image.spriteName(), "cpu");
    EXPECT_TRUE(image.setNativeSize());
    // The anchors already span the parent's 400 units, so a resolved width of 64 takes a width
    // delta of 64 - 400 = -336.
    EXPECT_EQ(rt.size(), (Vec2{64, 32}));
}
