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

    /// Opens the window; false (logged) when there is no display or no GL 3.3 context.
    bool open(const std::string& title, int width, int height, bool vsync);
    bool isOpen() const { return window_ != nullptr; }
    /// Drawable size in pixels.
    int width() const;
    int height() const;
    void resize(int width, int height);
    void swap();
    /// Locks the pointer to the window and reports relative motion (walking), or frees it.
    void setPointerCaptured(bool captured);
    bool pointerCaptured() const { return captured_; }

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool captured_ = false;
};

} // namespace engine
