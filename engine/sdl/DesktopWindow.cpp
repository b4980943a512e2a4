#include "engine/sdl/DesktopWindow.h"

#include "engine/core/Log.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>

namespace engine {

DesktopWindow::~DesktopWindow() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (window_ || context_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool DesktopWindow::displayAvailable(std::string* reason) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (reason) *reason = SDL_GetError();
        return false;
    }
    // SDL falls back to drawing nowhere when no screen answers; that is no display for a
    // player, unless SDL_VIDEODRIVER asked for it.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    const bool asked = std::getenv("SDL_VIDEODRIVER") != nullptr;
    if (!asked && (driver == "offscreen" || driver == "dummy" || driver == "evdev")) {
        if (reason) *reason = "only SDL's " + driver + " video driver answered";
        return false;
    }
    return true;
}

bool DesktopWindow::open(const std::string& title, Placement placement, bool vsync) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::error(std::string("window: no display (") + SDL_GetError() + ")");
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (placement.positioned) {
        bool seen = false;
        for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
            SDL_Rect r;
            // The title bar's corner must land on some display.
            if (SDL_GetDisplayBounds(i, &r) == 0 && placement.x >= r.x && placement.y >= r.y && placement.x < r.x + r.w - 40 &&
                placement.y < r.y + r.h - 40)
                seen = true;
        }
        if (seen) {
            x = placement.x;
            y = placement.y;
        }
    }
    window_ = SDL_CreateWindow(title.c_str(), x, y, placement.width, placement.height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        Log::error(std::string("window: cannot open (") + SDL_GetError() + ")");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        Log::error(std::string("window: no OpenGL 3.3 core context (") + SDL_GetError() + ")");
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_GL_SetSwapInterval(vsync ? 1 : 0);
    windowed_ = placement;
    if (placement.fullscreen) setFullscreen(true);
    return true;
}

double DesktopWindow::refreshRate() const {
    if (!window_) return 0;
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
    return mode.refresh_rate;
}

int DesktopWindow::width() const {
    int w = 0, h = 0;
    if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int DesktopWindow::height() const {
    int w = 0, h = 0;
    if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

void DesktopWindow::resize(int width, int height) {
    if (window_) SDL_SetWindowSize(window_, width, height);
}

int DesktopWindow::pointWidth() const {
    int w = 0, h = 0;
    if (window_) SDL_GetWindowSize(window_, &w, &h);
    return w;
}

int DesktopWindow::pointHeight() const {
    int w = 0, h = 0;
    if (window_) SDL_GetWindowSize(window_, &w, &h);
    return h;
}

DesktopWindow::Placement DesktopWindow::placement() const {
    if (!window_ || fullscreen_)
        return Placement{windowed_.x, windowed_.y, windowed_.width, windowed_.height, windowed_.positioned, fullscreen_};
    Placement p;
    SDL_GetWindowPosition(window_, &p.x, &p.y);
    SDL_GetWindowSize(window_, &p.width, &p.height);
    p.positioned = true;
    return p;
}

void DesktopWindow::setFullscreen(bool on) {
    if (!window_ || on == fullscreen_) return;
    if (on) {
        windowed_ = placement();
        if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            Log::warning(std::string("window: cannot go fullscreen (") + SDL_GetError() + ")");
            return;
        }
    } else {
        SDL_SetWindowFullscreen(window_, 0);
        // Without a window manager (or with a forgetful one) the window keeps the screen's size.
        SDL_SetWindowSize(window_, windowed_.width, windowed_.height);
        if (windowed_.positioned) SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    }
    fullscreen_ = on;
}

void DesktopWindow::swap() {
    if (window_) SDL_GL_SwapWindow(window_);
}

void DesktopWindow::setPointerCaptured(bool captured) {
    if (captured == captured_ || !window_) return;
    captured_ = captured;
    SDL_SetRelativeMouseMode(captured ? SDL_TRUE : SDL_FALSE);
}

} // namespace engine
