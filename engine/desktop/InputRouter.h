#pragma once
// What a player's hands do to the game, whatever delivered them: the OS's events (translated by
// the desktop runner) and the hand commands queue the same InputEvents here. Once a frame the
// queue is applied: a click over the UI presses the control under it, a click into the room
// captures the pointer; while captured the mouse looks, W A S D or the arrows walk the body
// named in the sheet, E or a click presses the shown "use" button (the newest, when several are). The pointer is free
// while a modal panel shows. Escape backs out one level: the first shown "back" button, else
// the "pause" button while walking. Losing the focus pauses too. No SDL here: a headless run drives it on a surface of its own.

#include "engine/console/InputEvent.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/ui/UiLayout.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {

class Engine;
class GameObject;
class Button;

class InputRouter {
public:
    /// Where the pointer lives: the window, or a headless stand-in of a fixed size.
    class Surface {
    public:
        virtual ~Surface() = default;
        /// Size in the events' units (window points).
        virtual Vec2 pointSize() const = 0;
        /// Drawable size in pixels (what the layout is built for).
        virtual Vec2 pixelSize() const = 0;
        virtual void setPointerCaptured(bool captured) = 0;
        virtual bool pointerCaptured() const = 0;
        /// Typing into a text field starts and ends.
        virtual void setTextInput(bool /*on*/) {}
    };

    struct Options {
        std::filesystem::path layoutSheet; // placements and control lists
        std::string floorName = "Floor";   // bounds the walk where no wall stands
        std::function<float()> lookSensitivity;
    };

    InputRouter(Engine& engine, Surface& surface, Options options);

    /// Queues one event; `frame` applies it.
    void push(InputEvent event);
    /// Applies the queued events (a filter may take some first), then walks and looks for `dt`
    /// real seconds.
    void frame(float dt);
    /// Sees every event before the router; returning true keeps it from the game (the console
    /// overlay, window keys).
    std::function<bool(const InputEvent&)> filter;

    UiLayout& layout() { return layout_; }
    void setFloorName(std::string name) { options_.floorName = std::move(name); }
    void buildLayout();
    bool walkingAllowed();
    bool keyHeld(const std::string& key) const { return held_.count(key) != 0; }
    Vec2 pointer() const { return pointer_; }
    /// The on-screen joystick's deflection while a touch holds it.
    Vec2 joystickAxis() const { return joystickAxis_; }
    bool touchSeen() const { return touchSeen_; }
    const std::string& joystickName() const { return joystickName_; }

private:
    void loadControlLists();
    void apply(const InputEvent& e);
    void keyDown(const InputEvent& e);
    void pointerDown(Vec2 at);
    void pointerDrag(Vec2 at);
    bool touchDown(Vec2 at);
    void touchMove(Vec2 at, Vec2 delta);
    bool pressFirstShown(const std::vector<std::string>& names);
    // Presses the first of `names` that a click on its middle would reach (nothing lies over it).
    bool pressFirstReachable(const std::vector<std::string>& names);
    Button* shownButton(const std::string& name);
    void noteShownUseButtons();
    bool pressNewestUseButton();
    GameObject* walker();
    void walk(float dt);
    void releaseAll();
    Vec2 toCanvas(Vec2 at) const;

    Engine& engine_;
    Surface& surface_;
    Options options_;
    UiLayout layout_;
    std::deque<InputEvent> queue_;
    std::map<std::string, double> held_; // key → real time it lets go (infinity: until KeyUp)
    std::vector<std::string> useButtons_, backButtons_, modalPanels_, pauseButtons_;
    std::string bodyName_ = "Player", headName_ = "PlayerCam";
    std::string joystickName_ = "Joystick", touchpadName_ = "Touchpad";
    Vec2 pointer_{};
    float lookX_ = 0, lookY_ = 0;
    bool usePressed_ = false;
    bool touchSeen_ = false;
    int touchMode_ = 0; // 0 none, 1 joystick, 2 touchpad
    Vec2 joystickAxis_{};
    // When each shown use button came up: with several up, E takes the newest (the game leaves
    // an older one up when the aim moves straight from one thing to the next).
    std::map<std::string, uint64_t> useShownSince_;
    uint64_t frames_ = 0;
    Handle<GameObject> dragging_; // a slider held, or the text field typed into
};

} // namespace engine
