#pragma once
// A UI tree drawn into a texture a few times a second: a screen in the room showing a canvas
// (the computer's desktop on the desk's monitor). Which tree, the texture's name, its size and
// the rate come from the room's style sheet; a model's material names the texture it shows. The
// tree is laid out alone, its root shown even while switched off, so the screen shows the
// canvas's current state (icons, open windows) while nobody sits at it.

#include "engine/gl/Gl.h"
#include "engine/ui/UiLayout.h"

#include <filesystem>
#include <string>

namespace engine {

class SceneManager;
class UiRenderer;

class CanvasTexture {
public:
    struct Setup {
        std::string object;  // "Name" or "Name/Child/..." (the first found by name, the rest a path under it)
        std::string texture; // the name materials show it by
        int width = 512, height = 288;
        float perSecond = 4;                             // redraws a second (real time)
        float canvasHeight = UiLayout::kReferenceHeight; // units the tree is laid out in, as tall as the window's
    };

    explicit CanvasTexture(Setup setup) : setup_(std::move(setup)) {}
    ~CanvasTexture();
    CanvasTexture(const CanvasTexture&) = delete;
    CanvasTexture& operator=(const CanvasTexture&) = delete;

    /// The layout sheet the window's UI uses (placements of elements without rect transforms).
    void loadSheet(const std::filesystem::path& file) { layout_.loadSheet(file); }
    /// Draws the tree again when `dt` (real seconds) has brought its turn and the tree is
    /// there; true when it drew. Leaves the framebuffer and viewport as it found them.
    bool update(SceneManager& scenes, UiRenderer& ui, float dt);
    /// Draws now, whatever the time (a screen seen for the first time); true when it drew.
    bool redraw(SceneManager& scenes, UiRenderer& ui);

    /// The texture (0 until first drawn, and again while its tree is gone).
    GLuint texture() const { return live_ ? texture_ : 0; }
    const Setup& setup() const { return setup_; }
    int drawCount() const { return draws_; }

private:
    bool ensureTarget();

    Setup setup_;
    UiLayout layout_;
    GLuint fbo_ = 0, texture_ = 0;
    bool targetOk_ = false, targetTried_ = false, live_ = false;
    float due_ = 0;
    int draws_ = 0;
};

} // namespace engine
