#pragma once
// Draws a UiLayout over the room in one batch of quads: pictures in their tint (textures when
// the pixels are loaded, the fill amount cut from the left), controls as panels, labels in the
// baked font wrapped inside their rect, everything at its canvas groups' opacity.

#include "engine/gl/FontAtlas.h"
#include "engine/gl/GlProgram.h"
#include "engine/ui/Rect.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class UiLayout;
struct Texture;

class UiRenderer {
public:
    UiRenderer() = default;
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    bool init(const std::filesystem::path& fontFile);
    /// Draws the layout into a window of `width` x `height` pixels.
    void draw(const UiLayout& layout, int width, int height);
    /// Adds a solid rectangle or a line of text in window pixels (top-left origin) to the frame
    /// (the console overlay); drawn at the end of the next draw().
    void overlayRect(Rect pixels, Color color);
    void overlayText(std::string_view text, float x, float y, float pixels, Color color);
    /// Quads drawn by the last frame.
    std::size_t lastQuadCount() const { return lastQuads_; }

private:
    struct Vertex {
        float x, y, s, t, r, g, b, a;
    };
    struct Batch {
        GLuint texture;
        std::size_t first;
        std::size_t count;
    };
    void quad(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1, Color c, GLuint texture);
    void solid(float x0, float y0, float x1, float y1, Color c);
    // A solid rect turned by `degrees` (counter-clockwise on screen) about its centre.
    void solidTurned(Rect px, float degrees, Color c);
    // Text inside a box (pixels, top-left origin), wrapped at word breaks; returns the used height.
    void text(std::string_view s, Rect box, float pixels, Color c, bool centred);
    GLuint textureFor(const std::shared_ptr<Texture>& texture);

    GlProgram program_;
    GLuint vao_ = 0, vbo_ = 0, atlas_ = 0;
    FontAtlas font_;
    std::vector<Vertex> vertices_;
    std::vector<Batch> batches_;
    struct Uploaded {
        std::weak_ptr<Texture> texture;
        GLuint id = 0;
        uint64_t revision = 0;
        int width = 0, height = 0;
    };
    std::vector<Uploaded> textures_;
    std::vector<std::pair<Rect, Color>> overlayRects_;
    struct OverlayLine {
        std::string text;
        float x, y, pixels;
        Color color;
    };
    std::vector<OverlayLine> overlayLines_;
    std::size_t lastQuads_ = 0;
};

} // namespace engine
