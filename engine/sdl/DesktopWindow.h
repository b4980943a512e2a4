#pragma once
// The game's window: SDL2 with an OpenGL 3.3 core context, resizable, pointer capture. It makes
// the context current and calls no GL itself: drawing and read-back are the GL half's (engine/gl).

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;

namespace engine {

class DesktopWindow {
public:
    DesktopWindow() = default;
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    /// True when a display can be reached (SDL's video starts); says why not in `reason`.
    static bool displayAvailable(std::string* reason = nullptr);

    /// Where and how large the window stands, in screen points (what is remembered between runs).
    struct Placement {
        int x = 0, y = 0;
        int width = 1280, height = 720;
        bool positioned = false; // false: centred
        bool fullscreen = false;
    };

    /// Opens the window; false (logged) when there is no display or no GL 3.3 context. A
    /// position off every display is dropped (the window centres) so it never opens unseen.
    bool open(const std::string& title, Placement placement, bool vsync);
    bool open(const std::string& title, int width, int height, bool vsync) {
        return open(title, Placement{0, 0, width, height, false, false}, vsync);
    }
    bool isOpen() const { return window_ != nullptr; }
    /// Drawable size in pixels.
    int width() const;
    int height() const;
    void resize(int width, int height);
    /// Size in screen points (mouse coordinates); larger than width() on high-DPI screens.
    int pointWidth() const;
    int pointHeight() const;
    /// The windowed placement (while fullscreen: the one it returns to).
    Placement placement() const;
    void setFullscreen(bool on);
    bool fullscreen() const { return fullscreen_; }
    void swap();
    /// The refresh rate of the display the window stands on, in hertz (0 when it is not known).
    double refreshRate() const;
    /// Locks the pointer to the window and reports relative motion (walking), or frees it.
    void setPointerCaptured(bool captured);
    bool pointerCaptured() const { return captured_; }

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool captured_ = false;
    bool fullscreen_ = false;
    Placement windowed_;
};

} // namespace engine
