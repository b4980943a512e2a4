#pragma once
// The desktop frame loop: events from SDL, the engine's frames, the room and the UI drawn every
// frame, a console on the backquote key and an optional script fed line by line (each line's
// waits run as rendered frames, on the same fixed 60 frames a second as headless runs). Walking:
// WASD moves the body named in the sheet through a CharacterController, the captured mouse
// turns it; a click or E presses the first shown "use" button; Escape frees the pointer or
// presses the first shown "back" button. Game code never sees any of this: it only sees
// buttons pressed and transforms moved.

#include "engine/sdl/DesktopWindow.h"
#include "engine/gl/RoomRenderer.h"
#include "engine/ui/UiLayout.h"
#include "engine/gl/UiRenderer.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Engine;
class Console;
class GameObject;
class ScriptRunner;

class DesktopRunner {
public:
    struct Options {
        int width = 1280;
        int height = 720;
        bool vsync = true;
        bool strict = false;
        std::filesystem::path layoutSheet;  // UI placements and control lists
        std::filesystem::path roomStyle;    // colours and shapes of the room
        std::filesystem::path font;
        /// Look speed multiplier (the touchpad sensitivity setting), read every frame.
        std::function<float()> lookSensitivity;
    };

    DesktopRunner(Engine& engine, Console& console, Options options);
    ~DesktopRunner();

    /// Opens the window and builds the renderers; false (logged) when that fails.
    bool open();
    /// Adds the desktop's console commands: screenshot FILE, uirect NAME, project NAME, resize W H.
    void registerCommands(Console& console);
    /// The same commands for a run with no window: each says it needs one, so a desktop script
    /// run headless reports why its lines did nothing instead of "unknown command".
    static void registerHeadlessCommands(Console& console);
    /// Runs until the window closes or a quit; `script` lines run first. Returns the exit
    /// status as the headless runner does (0; 1 on a strict error; 2 unreadable script).
    int run(const std::filesystem::path& script);

    /// Draws one frame without swapping (the screenshot reads it back).
    void render(float dt);
    /// Writes the current frame as a PNG; false (logged) on failure.
    bool screenshot(const std::filesystem::path& file);

    UiLayout& layout() { return layout_; }
    RoomRenderer& room() { return room_; }
    DesktopWindow& window() { return window_; }

private:
    void loadControlLists();
    void handleEvents();
    void pointerDown(float x, float y);
    void pointerDrag(float x, float y);
    bool pressFirstShown(const std::vector<std::string>& names);
    GameObject* walker();
    bool walkingAllowed();
    void walk(float dt);
    void frameHook();
    void drawConsole();
    void drawTouchControls();
    bool touchDown(float x, float y);
    void touchMove(float x, float y, float dx, float dy);
    Vec2 toCanvas(float x, float y) const;

    Engine& engine_;
    Console& console_;
    Options options_;
    DesktopWindow window_;
    RoomRenderer room_;
    UiRenderer ui_;
    UiLayout layout_;
    std::deque<std::string> typedLines_;
    int frameCounter_ = 0;
    bool inScript_ = false;
    double lastTicks_ = 0;
    bool quit_ = false;
    int exitStatus_ = 0;
    bool consoleOpen_ = false;
    std::string consoleLine_;
    std::deque<std::string> consoleLog_;
    std::vector<std::string> useButtons_, backButtons_, modalPanels_;
    std::string bodyName_ = "Player", headName_ = "PlayerCam";
    float lookX_ = 0, lookY_ = 0;
    bool usePressed_ = false;
    // On-screen controls for touch screens: the joystick's drag walks, any other drag looks.
    std::string joystickName_ = "Joystick", touchpadName_ = "Touchpad";
    bool touchSeen_ = false;
    int touchMode_ = 0;  // 0 none, 1 joystick, 2 touchpad
    Vec2 joystickAxis_{};
    std::string hookName_;
    Handle<GameObject> dragging_;
};

} // namespace engine
