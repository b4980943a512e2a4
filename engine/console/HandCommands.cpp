/*
 * Turns hand commands into InputEvents and passes them to one shared sink. Each handler checks its
 * words before it sends anything, so a refused line produces no input. After sending, it asks for
 * two frames, so the game runs before the next script line. Key words go through keyName, which
 * folds case and aliases into one spelling.
 */
#include "engine/console/HandCommands.h"

#include "engine/console/Console.h"
#include "engine/console/ConsoleCall.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <memory>
#include <optional>

namespace engine {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // The lambda takes unsigned char because std::tolower is undefined for negative values.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Accepts a word in any case or its digit, so "Right" and "3" mean the same button.
std::optional<int> buttonNamed(const std::string& word) {
    const std::string w = lower(word);
    if (w == "left" || w == "1") return InputEvent::kLeft;
    if (w == "middle" || w == "2") return InputEvent::kMiddle;
    if (w == "right" || w == "3") return InputEvent::kRight;
    return std::nullopt;
}

// Upper limit for the SECONDS of one key command; the error text there spells out the same 60.
constexpr double kMaxHoldSeconds = 60;

} // namespace

std::string keyName(std::string_view name) {
    if (name.empty()) return {};
    // Single characters are settled here and never reach the tables below: "w" becomes "W", digits
    // and the listed punctuation stay as they are, and others name no key.
    if (name.size() == 1) {
        const unsigned char c = static_cast<unsigned char>(name[0]);
        if (std::isalnum(c)) return std::string(1, static_cast<char>(std::toupper(c)));
        if (c == '`' || c == '-' || c == '=' || c == '[' || c == ']' || c == ';' || c == '\'' || c == ',' || c == '.' || c == '/')
            return std::string(1, static_cast<char>(c));
        return {};
    }
    const std::string w = lower(name);
    // A lone "f" was handled above, so at least one digit follows. The length limit keeps the
    // number to two digits, which std::stoi can hold: "f11" gives "F11", while "f0" and "f13" give
    // an empty name.
    if (w[0] == 'f' && w.size() <= 3 && std::all_of(w.begin() + 1, w.end(), [](unsigned char c) { return std::isdigit(c); })) {
        const int n = std::stoi(w.substr(1));
        return n >= 1 && n <= 12 ? "F" + std::to_string(n) : std::string{};
    }
    // Keys on the left must be lower case, since they are compared with the lowered word. Several
    // aliases may share one spelling, as "esc" and "escape" do.
    static const std::array<std::pair<const char*, const char*>, 17> names{{{"escape", "Escape"},
                                                                            {"esc", "Escape"},
                                                                            {"return", "Return"},
                                                                            {"enter", "Return"},
                                                                            {"backspace", "Backspace"},
                                                                            {"tab", "Tab"},
                                                                            {"space", "Space"},
                                                                            {"up", "Up"},
                                                                            {"down", "Down"},
                                                                            {"left", "Left"},
                                                                            {"right", "Right"},
                                                                            {"delete", "Delete"},
                                                                            {"shift", "Left Shift"},
                                                                            {"left shift", "Left Shift"},
                                                                            {"ctrl", "Left Ctrl"},
                                                                            {"left ctrl", "Left Ctrl"},
                                                                            {"grave", "`"}}};
    for (const auto& [alias, canonical] : names)
        if (w == alias) return canonical;
    return {};
}

void HandCommands::registerAll(Console& console, Sink sink) {
    // execute copies a handler before each run; the shared pointer makes all handlers and their
    // copies use the same sink object, including any state it holds.
    auto out = std::make_shared<Sink>(std::move(sink));
    console.registerCommand("key", "key NAME [SECONDS]", [out](ConsoleCall& call) {
        if (call.size() < 1 || call.size() > 2) return call.fail("usage: key NAME [SECONDS]");
        const std::string name = keyName(call[0]);
        if (name.empty()) return call.fail("no key named \"" + call[0] + "\"");
        // Stays 0 for a tap. It must be written to the event, because the event's own default of
        // -1 means held until a KeyUp, and this command sends none.
        double hold = 0;
        if (call.size() == 2) {
            auto s = call.floatArg(1);
            if (!s || *s < 0 || *s > kMaxHoldSeconds) return call.fail("SECONDS must be a number from 0 to 60");
            hold = *s;
        }
        InputEvent e;
        e.type = InputEvent::Type::KeyDown;
        e.key = name;
        e.holdSeconds = hold;
        (*out)(e);
        // The script goes on once the key is up again.
        if (hold > 0) call.waitRealSeconds(hold);
        // Added to the hold time: at 60 frames a second, "key w 0.5" asks for 30 + 2 frames.
        call.waitFrames(2);
        return true;
    });
    console.registerCommand("mouse", "mouse move DX DY | mouse to X Y", [out](ConsoleCall& call) {
        // Missing words read as nullopt, so both can be parsed before the count is checked.
        auto a = call.floatArg(1), b = call.floatArg(2);
        if (call.size() != 3 || (call[0] != "move" && call[0] != "to") || !a || !b)
            return call.fail("usage: mouse move DX DY | mouse to X Y");
        InputEvent e;
        e.type = InputEvent::Type::PointerMove;
        // "to" fills the position and "move" the motion; the absolute flag tells the receiver
        // which pair counts.
        if (call[0] == "to") {
            e.absolute = true;
            e.x = *a;
            e.y = *b;
        } else {
            e.dx = *a;
            e.dy = *b;
        }
        (*out)(e);
        call.waitFrames(2);
        return true;
    });
    console.registerCommand("click", "click [X Y] [BUTTON]", [out](ConsoleCall& call) {
        InputEvent e;
        e.type = InputEvent::Type::ButtonDown;
        std::size_t next = 0;
        // A position needs two numbers in front, so "click 2" is the middle button and "click 2 3"
        // is a left click at that point.
        if (call.size() >= 2 && call.floatArg(0) && call.floatArg(1)) {
            e.hasPosition = true;
            e.x = *call.floatArg(0);
            e.y = *call.floatArg(1);
            next = 2;
        }
        if (next < call.size()) {
            auto b = buttonNamed(call[next]);
            // The button must be the last word. "click 1 left" fails here: 1 names a button, but a
            // word is left over.
            if (!b || next + 1 != call.size()) return call.fail("usage: click [X Y] [left|middle|right]");
            e.button = *b;
        }
        // The pointer is moved first, so it is already at the spot when the button goes down, as
        // with a real mouse.
        if (e.hasPosition) {
            InputEvent move;
            move.type = InputEvent::Type::PointerMove;
            move.absolute = true;
            move.x = e.x;
            move.y = e.y;
            (*out)(move);
        }
        (*out)(e);
        // Copied from the press, so the release carries the same button and position.
        InputEvent up = e;
        up.type = InputEvent::Type::ButtonUp;
        (*out)(up);
        call.waitFrames(2);
        return true;
    });
    console.registerCommand("wheel", "wheel N", [out](ConsoleCall& call) {
        auto n = call.floatArg(0);
        // A zero turn is refused, and std::abs applies the limit of 100 to both directions.
        if (call.size() != 1 || !n || *n == 0 || std::abs(*n) > 100)
            return call.fail("usage: wheel N (notches, up positive, 1 to 100)");
        InputEvent e;
        e.type = InputEvent::Type::Wheel;
        e.wheel = *n;
        (*out)(e);
        call.waitFrames(2);
        return true;
    });
    console.registerCommand("text", "text STRING", [out](ConsoleCall& call) {
        if (call.size() == 0) return call.fail("usage: text STRING");
        InputEvent e;
        e.type = InputEvent::Type::Text;
        // "text a b" sends "a b" as one event, not one per word.
        for (std::size_t i = 0; i < call.size(); ++i) e.text += (i ? " " : "") + call[i];
        (*out)(e);
        call.waitFrames(2);
        return true;
    });
}

} // namespace engine
