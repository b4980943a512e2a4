#pragma once
// The desktop frame loop: events from SDL, the engine's frames, the room and the UI drawn every
// frame, a console on the backquote key and an optional script fed line by line (each line's
// waits run as rendered frames, on the same fixed 60 frames a second as headless runs). What the
// player's hands do goes through the InputRouter, as do the hand commands' events. The window's
// own keys: F11 fullscreen, F12 a screenshot into the data folder, F3 the frame-time readout.
// Its size and place are remembered in the data folder. Game code never sees any of this: it
// only sees buttons pressed and transforms moved.

#include "engine/desktop/InputRouter.h"
#include "engine/gl/RoomRenderer.h"
#include "engine/gl/UiRenderer.h"
#include "engine/sdl/DesktopWindow.h"
#include "engine/ui/FontMetrics.h"
#include "engine/ui/UiLayout.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Engine;
class Console;
class ConsoleCall;
class GameObject;
class ScriptRunner;

class DesktopRunner {
public:
    struct Options {
        int width = 1280;
        int height = 720;
        bool vsync = true;
        bool strict = false;
        std::filesystem::path layoutSheet; // UI placements and control lists
        std::filesystem::path roomStyle;   // colours and shapes of the room
        std::filesystem::path font;
        /// Look speed multiplier (the touchpad sensitivity setting), read every frame.
        std::function<float()> lookSensitivity;
        /// Where the window's size and place are kept between runs ("" = not kept).
        std::filesystem::path placementFile;
        /// Where F12 writes its screenshots ("" = F12 does nothing).
        std::filesystem::path screenshotFolder;
    };

    DesktopRunner(Engine& engine, Console& console, Options options);
    ~DesktopRunner();

    /// Opens the window and builds the renderers; false (logged) when that fails.
    bool open();
    /// Adds the desktop's console commands: screenshot FILE, uirect NAME, project NAME, resize W H,
    /// layoutcheck [NAME] (the layout check over the screen as it stands at 960x540, 1280x720 and
    /// 1920x1080: a line a size, a line a fault; on faults a screenshot
    /// `<screenshots>/layout-NAME-WxH.png` of the window and an error), and the hand commands (key, mouse, click, wheel, text)
    /// into the same road as SDL's events.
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

    UiLayout& layout() { return input_.layout(); }
    InputRouter& input() { return input_; }
    RoomRenderer& room() { return room_; }
    DesktopWindow& window() { return window_; }

private:
    class WindowSurface : public InputRouter::Surface {
    public:
        explicit WindowSurface(DesktopWindow& window) : window_(window) {}
        Vec2 pointSize() const override;
        Vec2 pixelSize() const override;
        void setPointerCaptured(bool captured) override;
        bool pointerCaptured() const override;
        void setTextInput(bool on) override;
        int settling = 0; // frames whose OS motion is dropped after a capture
    private:
        DesktopWindow& window_;
    };

    bool layoutCheck(const std::string& name, ConsoleCall& call);
    void pollEvents();
    bool windowKeys(const InputEvent& e);
    bool consoleKeys(const InputEvent& e);
    void savePlacement();
    void screenshotKey();
    void frameHook();
    void drawConsole();
    void drawTouchControls();
    void drawFrameTimes();

    Engine& engine_;
    Console& console_;
    Options options_;
    DesktopWindow window_;
    WindowSurface surface_{window_};
    RoomRenderer room_;
    UiRenderer ui_;
    InputRouter input_;
    std::deque<std::string> typedLines_;
    double lastScriptDraw_ = 0; // wall time of the last frame a script run drew
    double lastDrawCost_ = 0;   // wall seconds that frame took to draw
    float undrawnDt_ = 0;       // game time a script run has not drawn yet
    bool inScript_ = false;
    double lastTicks_ = 0;
    bool quit_ = false;
    bool consoleOpen_ = false;
    std::string consoleLine_;
    std::deque<std::string> consoleLog_;
    bool showFrameTimes_ = false;
    std::deque<float> frameTimes_;
    double lastWall_ = 0;
    std::string hookName_;
    FontMetrics fontMetrics_; // what layoutcheck measures labels with, read at its first run
};

} // namespace engine
