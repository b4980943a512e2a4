#pragma once
// A player's hands without a window: the hand commands (key, mouse, click, wheel, text) feed the
// same InputRouter the desktop uses, on a stand-in screen of a fixed size, applied once a frame
// in the engine's PostLateUpdate phase as the desktop does. Clicks hit the same layout the
// window would show at that size.

#include "engine/desktop/InputRouter.h"

#include <memory>
#include <string>

namespace engine {

class Console;
class Engine;

class HeadlessHands {
public:
    HeadlessHands(Engine& engine, InputRouter::Options options, Vec2 screen = {1280, 720});
    ~HeadlessHands();
    HeadlessHands(const HeadlessHands&) = delete;
    HeadlessHands& operator=(const HeadlessHands&) = delete;

    void registerCommands(Console& console);
    InputRouter& input() { return *input_; }
    bool pointerCaptured() const { return surface_.captured; }

private:
    struct Screen : InputRouter::Surface {
        Vec2 size;
        bool captured = false;
        Vec2 pointSize() const override { return size; }
        Vec2 pixelSize() const override { return size; }
        void setPointerCaptured(bool on) override { captured = on; }
        bool pointerCaptured() const override { return captured; }
    };

    Engine& engine_;
    Screen surface_;
    std::unique_ptr<InputRouter> input_;
    std::string hookName_;
};

} // namespace engine
