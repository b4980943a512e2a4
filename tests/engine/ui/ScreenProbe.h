#pragma once
// Screens as a player meets them, for the screen-layout tests: the game's layout sheet and its
// bundled font, the layout check at three window sizes, and clicks handed on by the layout's hit
// test (so a control only counts as pressed where the player can reach it).

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/FontMetrics.h"
#include "engine/ui/UiLayout.h"
#include "engine/ui/UiLayoutCheck.h"

#include <optional>
#include <string>
#include <vector>

namespace hr_test {

class ScreenProbe {
public:
    static constexpr int kSizes[][2] = {{960, 540}, {1280, 720}, {1920, 1080}};

    /// Loads the layout sheet and the font the window draws with; false when either is missing.
    bool load() {
        return layout.loadSheet(std::string(HR_SOURCE_DIR) + "/assets/desktop/ui_layout.json") &&
               font.load(std::string(HR_SOURCE_DIR) + "/assets/fonts/DejaVuSans.ttf");
    }
    /// The faults of the screen now shown, at every window size, one line each.
    std::vector<std::string> faults(engine::SceneManager& scenes, const std::string& screen) {
        std::vector<std::string> out;
        for (const auto& s : kSizes) {
            layout.build(scenes, static_cast<float>(s[0]) / static_cast<float>(s[1]));
            for (const engine::LayoutFault& f : engine::checkLayout(layout, font))
                out.push_back(screen + " at " + std::to_string(s[0]) + "x" + std::to_string(s[1]) + ": " + f.element + " " +
                              f.what);
        }
        return out;
    }
    /// A click where the player sees `name`: whatever the layout hands the pointer there is
    /// pressed; a failure (and why) when that is not the control.
    ::testing::AssertionResult click(engine::SceneManager& scenes, const std::string& name) {
        layout.build(scenes, 16.0f / 9.0f);
        const engine::UiElement* target = nullptr;
        for (const engine::UiElement& e : layout.elements())
            if (e.object && e.object->activeInHierarchy() && e.object->name() == name) target = &e;
        if (!target) return ::testing::AssertionFailure() << name << " is not on screen";
        engine::GameObject* hit = layout.hitTest(target->rect.center());
        if (hit != target->object.get())
            return ::testing::AssertionFailure() << name << " does not take the click: " << (hit ? hit->name() : "nothing");
        auto* button = hit->getComponent<engine::Button>();
        if (!button || !button->press()) return ::testing::AssertionFailure() << name << " did not press";
        return ::testing::AssertionSuccess();
    }

    /// Presses `name` where the player sees it, then says what lies under that same point once
    /// the screen has answered: a second click lands there.
    std::string underPointerAfterClick(engine::SceneManager& scenes, const std::string& name) {
        layout.build(scenes, 16.0f / 9.0f);
        std::optional<engine::Vec2> at;
        for (const engine::UiElement& e : layout.elements())
            if (e.object && e.object->activeInHierarchy() && e.object->name() == name) at = e.rect.center();
        if (!at) return name + " is not on screen";
        engine::GameObject* hit = layout.hitTest(*at);
        auto* button = hit ? hit->getComponent<engine::Button>() : nullptr;
        if (!button || !button->press()) return name + " did not press";
        layout.build(scenes, 16.0f / 9.0f);
        hit = layout.hitTest(*at);
        return hit ? hit->name() : "nothing";
    }

    engine::UiLayout layout;
    engine::FontMetrics font;
};

inline std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

} // namespace hr_test
