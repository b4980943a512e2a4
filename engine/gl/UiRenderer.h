#pragma once
// Draws a UiLayout over the room in one batch of quads: pictures in their tint (textures when
// the pixels are loaded, a product's rendered picture when the sprite or the holder is named
// after a model, the fill amount cut from the left), controls as rounded faces with a shadow in
// their state's colour (normal, hovered, pressed, disabled), panels as rounded cards, labels in
// the baked font wrapped inside their rect with their icon drawn in front, a ring around the
// control the keyboard's focus is on, everything at its canvas groups' opacity and cut to the
// viewport it lies in. Colours, type sizes, radius and spacing come from one skin file.

#include "engine/core/Math.h"
#include "engine/gl/FontAtlas.h"
#include "engine/gl/GlProgram.h"
#include "engine/ui/Rect.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class UiLayout;
class GameObject;
struct Texture;

class UiRenderer {
public:
    UiRenderer() = default;
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    struct Skin {
        Color control{0.42f, 0.64f, 0.98f, 1}, controlHover{0.6f, 0.78f, 1, 1}, controlPressed{0.26f, 0.45f, 0.8f, 1};
        Color controlDisabled{0.55f, 0.57f, 0.62f, 1}, controlText{0.08f, 0.1f, 0.16f, 1}, focus{1, 0.8f, 0.25f, 1};
        Color panel{0.96f, 0.97f, 0.99f, 1}, plate{1, 1, 1, 0.72f}, shadow{0.02f, 0.04f, 0.1f, 0.35f};
        Color field{1, 1, 1, 1}, fieldText{0.1f, 0.1f, 0.12f, 1}, track{0.78f, 0.81f, 0.87f, 1};
        std::vector<float> typeScale{14, 16, 20, 26}; // label sizes snap to the nearest step
        float radius = 8;                             // canvas units
        float spacing = 4;                            // inset of a control's face and of text in it
        float shadowOffset = 3, shadowBlur = 6;
        // The keyboard focus's ring and its light rim; width and gap to the control in canvas units.
        Color focusRing{0.16f, 0.22f, 0.72f, 1}, focusHalo{1, 1, 1, 0.85f};
        float focusRingWidth = 3, focusRingGap = 2;
        std::map<std::string, std::string, std::less<>> icons;    // label name part → icon
        std::map<std::string, std::string, std::less<>> pictures; // sprite name → model name
        std::map<std::string, std::string, std::less<>> captions; // sprite name → words beside its picture
    };
    using PictureSource = std::function<std::shared_ptr<Texture>(std::string_view modelName)>;

    bool init(const std::filesystem::path& fontFile);
    /// Reads the skin (palette, type scale, radius, spacing, icons); a missing or broken file
    /// keeps the defaults and says so.
    bool loadSkin(const std::filesystem::path& file);
    const Skin& skin() const { return skin_; }
    /// Where product pictures come from (the room renderer); none leaves those squares flat.
    void setPictures(PictureSource source) { pictures_ = std::move(source); }
    /// The pointer in window points (top-left origin) on a surface of `surface` points, and
    /// whether its button is down; none while it looks around the room.
    void setPointer(std::optional<Vec2> at, Vec2 surface, bool down);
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
        float lx = 0, ly = 0, hx = 0, hy = 0, radius = 0, blur = 0; // rounded-rect shape around the quad's centre
        float ring = 0;                                             // > 0: only this wide a band inside its edge
    };
    struct Batch {
        GLuint texture;
        std::size_t first;
        std::size_t count;
        std::optional<std::array<int, 4>> scissor; // x, y, width, height in GL window pixels
    };
    // The batch the next quad goes into: a new one when the texture or the viewport changes.
    Batch& batchFor(GLuint texture);
    void quad(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1, Color c, GLuint texture);
    void solid(float x0, float y0, float x1, float y1, Color c);
    // A solid rect turned by `degrees` (counter-clockwise on screen) about its centre.
    void solidTurned(Rect px, float degrees, Color c);
    // Text inside a box (pixels, top-left origin), wrapped at word breaks; returns the used height.
    void text(std::string_view s, Rect box, float pixels, Color c, bool centred);
    GLuint textureFor(const std::shared_ptr<Texture>& texture);
    // A solid rounded rect (top and bottom colours), blurred by `blur` pixels past its edge; with
    // `ring`, only a band that wide inside the edge.
    void rounded(Rect px, Color top, Color bottom, float radius, float blur, float ring = 0);
    void icon(const std::string& kind, Rect px, float alpha);
    std::shared_ptr<Texture> pictureFor(const GameObject& object, const std::string& spriteName);
    float typeSize(int fontSize) const;

    GlProgram program_;
    GLuint vao_ = 0, vbo_ = 0, atlas_ = 0;
    FontAtlas font_;
    std::vector<Vertex> vertices_;
    std::vector<Batch> batches_;
    std::optional<std::array<int, 4>> scissor_; // the viewport cutting what is added now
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
    Skin skin_;
    PictureSource pictures_;
    std::optional<Vec2> pointer_;
    Vec2 surface_{1, 1};
    bool pointerDown_ = false;
};

} // namespace engine
