#pragma once
// One thing a player's hands did: the desktop turns the OS's events into these, and the hand
// commands (key, mouse, click, wheel, text) make the same ones, so both reach the game by one road.

#include <string>
#include <string_view>

namespace engine {

struct InputEvent {
    enum class Type { KeyDown, KeyUp, PointerMove, ButtonDown, ButtonUp, Wheel, Text, FocusLost, FocusGained, Quit };
    enum Button { kLeft = 1, kMiddle = 2, kRight = 3 };

    Type type = Type::KeyDown;
    /// KeyDown / KeyUp: the key's name ("W", "Escape", "F11", "Up", "`"), as `keyName` spells it.
    std::string key;
    bool repeat = false;
    /// KeyDown from a hand command: released after this many real seconds (< 0: held until KeyUp).
    double holdSeconds = -1;
    /// PointerMove: either a new position (absolute) or a motion (dx, dy); buttons: where.
    bool absolute = false;
    float x = 0, y = 0;
    float dx = 0, dy = 0;
    /// With a position, the button events say where they happened; without, at the pointer.
    bool hasPosition = false;
    int button = kLeft;
    /// Wheel: notches, positive away from the player (up the list).
    float wheel = 0;
    /// Text: UTF-8 typed text.
    std::string text;
    /// From a touch screen (the on-screen joystick and touchpad take it).
    bool touch = false;
};

/// The canonical spelling of a key name (case and a few aliases folded: "esc" → "Escape",
/// "enter" → "Return", "space" → "Space", "f11" → "F11"); empty when it names no key.
std::string keyName(std::string_view name);

} // namespace engine
