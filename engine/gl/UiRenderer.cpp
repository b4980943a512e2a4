/*
 * Paints a laid-out user interface with OpenGL as one stream of textured, tinted quads. The init()
 * method must succeed first, since it builds the shader, the font atlas texture and the vertex
 * layout that draw() relies on; a skin and a pointer position are optional inputs that shape how
 * controls look. Within draw(), elements are visited in layout order, and the shape, text and icon
 * helpers append vertices to a shared list, while batchFor() cuts that list wherever the texture
 * or clip changes. Focus rings and then queued overlays come last, so they cover the rest. The
 * whole list is uploaded once and issued batch by batch.
 */
#include "engine/gl/UiRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiLayout.h"
#include "engine/ui/UiLayoutCheck.h"

#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace engine {

namespace {

// Positions arrive in window pixels with y running down, so y is flipped on the way to clip space:
// with uScreen.y at 1000, y = 0 gives 1.0 (top) and y = 1000 gives -1.0 (bottom). The local
// position and shape are passed through for the rounded-rect cut in the fragment stage.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec4 aShape;
layout(location = 5) in float aRing;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
out vec4 vShape;
out float vRing;
void main() {
    vRing = aRing;
    vUv = aUv;
    vColor = aColor;
    vLocal = aLocal;
    vShape = aShape;
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// The atlas is one channel (coverage); picture textures are RGBA. A quad with a shape is cut to
// a rounded rect by its distance field (soft by its blur: shadows), or to the band of that
// width inside its edge (rings).
const char* kFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
in vec4 vShape;
in float vRing;
uniform sampler2D uTexture;
uniform int uAlphaOnly;
out vec4 outColor;
void main() {
    vec4 t = texture(uTexture, vUv);
    outColor = uAlphaOnly == 1 ? vec4(vColor.rgb, vColor.a * t.r) : vColor * t;
    if (vShape.z > 0.0 || vShape.w > 0.0) {
        vec2 q = abs(vLocal) - vShape.xy + vShape.z;
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.z;
        outColor.a *= 1.0 - smoothstep(-0.5 - vShape.w, 0.5 + vShape.w, d);
        if (vRing > 0.0) outColor.a *= smoothstep(-0.5, 0.5, d + vRing);
    }
}
)";

// Multiplies alpha as well, so tinting with a translucent colour also thins the result.
Color mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
Color fade(Color c, float alpha) { return {c.r, c.g, c.b, c.a * alpha}; }
// Brightens or darkens by a factor and leaves alpha alone. Channels are capped at 1, so a factor
// above 1 cannot lift white any further.
Color shade(Color c, float k) { return {std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), c.a}; }

// Accepts three or four numbers, with alpha defaulting to 1 when it is left out. On failure out is
// untouched, which is what lets loadSkin() keep the default for a bad palette entry.
bool readColor(const nlohmann::json& j, Color& out) {
    if (!j.is_array() || j.size() < 3 || j.size() > 4) return false;
    for (const auto& v : j)
        if (!v.is_number()) return false;
    out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() > 3 ? j[3].get<float>() : 1.0f};
    return true;
}

} // namespace

// The GL context that made these names must still be current here. The zero checks cover an object
// whose init() failed or was never called.
UiRenderer::~UiRenderer() {
    for (Uploaded& u : textures_) glDeleteTextures(1, &u.id);
    if (atlas_) glDeleteTextures(1, &atlas_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

// The font is loaded before any GL object is made because its pixels fill the atlas texture. A
// false return from either early check leaves the atlas, buffer and vertex array names uncreated.
bool UiRenderer::init(const std::filesystem::path& fontFile) {
    if (!font_.load(fontFile)) return false;
    if (!program_.build(kVertex, kFragment, "ui")) return false;
    glGenTextures(1, &atlas_);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    // Atlas rows are one byte per pixel and tightly packed; the default alignment of 4 would
    // misread rows whose width is not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::kSize, FontAtlas::kSize, 0, GL_RED, GL_UNSIGNED_BYTE, font_.pixels().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    // The buffer has to be bound before the attribute pointers are set, because each pointer
    // records the buffer bound at that moment into the vertex array.
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // The offsets mirror the order of the floats in Vertex: 2 position, 2 uv, 4 colour, 2 local, 4
    // shape, 1 ring, so the attributes start at floats 0, 2, 4, 8, 10 and 14. Adding or moving a
    // field means changing these, the shader's locations and the braces that fill Vertex.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(4 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(8 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(10 * sizeof(float)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(5, 1, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(14 * sizeof(float)));
    glEnableVertexAttribArray(5);
    glBindVertexArray(0);
    return true;
}

// Gives the GL name for a texture's pixels, uploading when they are new or their revision moved
// on. Zero means there is nothing usable to draw, and callers in draw() then fall back to another
// look. The pointer must not be null, as it is read without a check.
GLuint UiRenderer::textureFor(const std::shared_ptr<Texture>& tex) {
    // Cache entries watch their texture without owning it, so GL memory for dropped textures is
    // released here, on the next lookup. Batches hold bare GL names, so a texture has to stay
    // alive until draw() has issued them.
    std::erase_if(textures_, [](Uploaded& u) {
        if (!u.texture.expired()) return false;
        glDeleteTextures(1, &u.id);
        return true;
    });
    // The upload reads width * height * 4 bytes, so a shorter buffer is refused: a 64 by 32
    // picture needs 8192 bytes.
    if (tex->width <= 0 || tex->height <= 0 || tex->rgba.size() < static_cast<std::size_t>(tex->width * tex->height * 4))
        return 0;
    Uploaded* found = nullptr;
    for (Uploaded& u : textures_)
        if (u.texture.lock() == tex) found = &u;
    // Whoever rewrites the pixels must change the revision too, or the old picture stays on
    // screen.
    if (found && found->revision == tex->revision) return found->id;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (found) {
        // A video frame written over the same pixels: refresh in place unless the size changed.
        glBindTexture(GL_TEXTURE_2D, found->id);
        // Sub-image updates write into storage that already exists and so need matching
        // dimensions; a new size gets new storage under the same GL name, keeping the filters
        // already set on it.
        if (found->width == tex->width && found->height == tex->height)
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, tex->width, tex->height, GL_RGBA, GL_UNSIGNED_BYTE, tex->rgba.data());
        else glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex->width, tex->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, tex->rgba.data());
        *found = {tex, found->id, tex->revision, tex->width, tex->height};
        return found->id;
    }
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex->width, tex->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, tex->rgba.data());
    // The default minifying filter expects mipmaps, and none are made here, so without this line
    // the texture would be incomplete and would not sample properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    textures_.push_back({tex, id, tex->revision, tex->width, tex->height});
    return id;
}

// Finds the batch that the next vertices belong to. A new batch starts at the current end of the
// vertex list, so callers append their vertices right after this call and then raise the count by
// the same number. The reference is good until the next batch is added.
UiRenderer::Batch& UiRenderer::batchFor(GLuint texture) {
    // Just the last batch is considered, since joining an earlier one would paint the new quad
    // beneath things queued in between. Atlas, picture, atlas therefore makes three batches, while
    // three atlas quads in a row under one clip make one.
    if (batches_.empty() || batches_.back().texture != texture || batches_.back().scissor != scissor_)
        batches_.push_back({texture, vertices_.size(), 0, scissor_});
    return batches_.back();
}

// Queues an axis-aligned quad as two triangles. Nearly invisible colours are dropped before
// batchFor() so that they don't split a batch. The braces stop after the colour, leaving the shape
// fields at their defaults.
void UiRenderer::quad(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1, Color c, GLuint texture) {
    if (c.a <= 0.001f) return;
    Batch& batch = batchFor(texture);
    const Vertex v[6] = {{x0, y0, s0, t0, c.r, c.g, c.b, c.a}, {x1, y0, s1, t0, c.r, c.g, c.b, c.a},
                         {x1, y1, s1, t1, c.r, c.g, c.b, c.a}, {x0, y0, s0, t0, c.r, c.g, c.b, c.a},
                         {x1, y1, s1, t1, c.r, c.g, c.b, c.a}, {x0, y1, s0, t1, c.r, c.g, c.b, c.a}};
    vertices_.insert(vertices_.end(), v, v + 6);
    batch.count += 6;
}

// All four corners take the same atlas point, so the fill has one even coverage. Using the atlas
// rather than a separate white texture lets fills and text share a batch.
void UiRenderer::solid(float x0, float y0, float x1, float y1, Color c) {
    quad(x0, y0, x1, y1, font_.whiteS(), font_.whiteT(), font_.whiteS(), font_.whiteT(), c, atlas_);
}

// Turns the rect about its centre. A positive angle looks counter-clockwise on screen: at 90
// degrees the middle of the right edge moves to the top.
void UiRenderer::solidTurned(Rect px, float degrees, Color c) {
    if (c.a <= 0.001f) return;
    Batch& batch = batchFor(atlas_);
    const float a = -degrees * 3.14159265f / 180.0f; // pixels run y down
    const float cs = std::cos(a), sn = std::sin(a);
    const float cx = px.x + px.width / 2, cy = px.y + px.height / 2, hx = px.width / 2, hy = px.height / 2;
    auto corner = [&](float x, float y) {
        return Vertex{cx + x * cs - y * sn, cy + x * sn + y * cs, font_.whiteS(), font_.whiteT(), c.r, c.g, c.b, c.a};
    };
    const Vertex v[6] = {corner(-hx, -hy), corner(hx, -hy), corner(hx, hy), corner(-hx, -hy), corner(hx, hy), corner(-hx, hy)};
    vertices_.insert(vertices_.end(), v, v + 6);
    batch.count += 6;
}

// Lays words out in lines no wider than the box, then queues one quad per glyph. The block is
// centred vertically; lines are centred or start 4 pixels in from the left. Nothing is cut to the
// box here, so overlong text runs past it unless the current scissor stops it.
void UiRenderer::text(std::string_view s, Rect box, float px, Color c, bool centred) {
    if (s.empty() || c.a <= 0.001f) return;
    // Glyph quads are measured at the atlas's baked size, so their offsets are scaled to the
    // wanted size; measure() is given the wanted size directly.
    const float k = px / FontAtlas::kBakedPixels;
    // Word wrap into lines that fit the box.
    std::vector<std::string> lines;
    std::string line;
    std::size_t i = 0;
    // The bound is inclusive so that the last word, which ends at s.size() with no separator after
    // it, goes through the same steps. The index then becomes size + 1 and the loop ends.
    while (i <= s.size()) {
        std::size_t end = s.find_first_of(" \n", i);
        if (end == std::string_view::npos) end = s.size();
        std::string word(s.substr(i, end - i));
        std::string trial = line.empty() ? word : line + " " + word;
        // The test for an empty line lets a single word wider than the box stand on a line by
        // itself instead of pushing a blank line ahead of it.
        if (!line.empty() && font_.measure(trial, px) > box.width - 4) {
            lines.push_back(line);
            line = word;
        } else {
            line = trial;
        }
        // A newline closes the line even when it is empty, so "a\n\nb" gives three lines with a
        // blank one in the middle. A trailing newline adds no extra line, because the leftover
        // empty line is not pushed.
        if (end < s.size() && s[end] == '\n') {
            lines.push_back(line);
            line.clear();
        }
        i = end + 1;
    }
    if (!line.empty()) lines.push_back(line);
    const float lineH = px * 1.25f;
    const float total = lineH * static_cast<float>(lines.size());
    // Two lines at 16 pixels are 40 high, so in a box 60 high the block starts 10 down and the
    // first y is 10 + 15.2 = 25.2 below the box top. The max keeps a block taller than its box
    // starting at the top, with the excess running out below.
    float y = box.y + std::max(0.0f, (box.height - total) / 2) + px * 0.95f;
    for (const std::string& l : lines) {
        float pen = 0;
        const float w = font_.measure(l, px);
        const float x = centred ? box.x + (box.width - w) / 2 : box.x + 4;
        // No step in the loop header: nextCodepoint() moves j past a whole character, which may be
        // several bytes.
        for (std::size_t j = 0; j < l.size();) {
            GlyphQuad q{};
            font_.glyph(FontAtlas::nextCodepoint(l, j), pen, q);
            quad(x + q.x0 * k, y + q.y0 * k, x + q.x1 * k, y + q.y1 * k, q.s0, q.t0, q.s1, q.t1, c, atlas_);
        }
        y += lineH;
    }
}

// Overlay rects and lines wait for the next draw(), which paints them in window pixels without
// clipping and then forgets them, so a lasting overlay must be queued again for every frame. Rects
// go beneath lines whatever the order of the calls.
void UiRenderer::overlayRect(Rect r, Color c) { overlayRects_.emplace_back(r, c); }

void UiRenderer::overlayText(std::string_view s, float x, float y, float px, Color c) {
    // The characters are copied, since the caller's view may be gone by the time draw() runs.
    overlayLines_.push_back({std::string(s), x, y, px, c});
}

// Reads a JSON skin over a fresh set of defaults and swaps it in at the end. Keys that are missing
// or of the wrong type keep their default rather than the value of a previously loaded skin. A
// false return leaves the current skin as it was.
bool UiRenderer::loadSkin(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) {
        Log::warning("ui skin: no file at \"" + file.string() + "\"; default look");
        return false;
    }
    // Exceptions are turned off, so malformed text yields a discarded value, which the object test
    // below turns away along with arrays and bare values.
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (!j.is_object()) {
        Log::warning("ui skin: \"" + file.string() + "\" is not JSON; default look");
        return false;
    }
    Skin k;
    if (j.contains("palette") && j["palette"].is_object()) {
        const auto& p = j["palette"];
        const std::pair<const char*, Color*> names[] = {{"control", &k.control},
                                                        {"controlHover", &k.controlHover},
                                                        {"controlPressed", &k.controlPressed},
                                                        {"controlDisabled", &k.controlDisabled},
                                                        {"controlText", &k.controlText},
                                                        {"focus", &k.focus},
                                                        {"panel", &k.panel},
                                                        {"plate", &k.plate},
                                                        {"shadow", &k.shadow},
                                                        {"field", &k.field},
                                                        {"fieldText", &k.fieldText},
                                                        {"track", &k.track},
                                                        {"focusRing", &k.focusRing},
                                                        {"focusHalo", &k.focusHalo}};
        for (const auto& [name, out] : names)
            if (p.contains(name) && !readColor(p[name], *out))
                Log::warning(std::string("ui skin: palette \"") + name + "\" is not a colour; kept");
    }
    if (j.contains("typeScale") && j["typeScale"].is_array()) {
        std::vector<float> steps;
        for (const auto& v : j["typeScale"])
            if (v.is_number() && v.get<float>() > 4) steps.push_back(v.get<float>());
        // typeSize() takes the first step as the smallest, and calls front() on the list, so the
        // steps are sorted and an empty result never replaces the defaults.
        std::sort(steps.begin(), steps.end());
        if (!steps.empty()) k.typeScale = steps;
    }
    // Out-of-range numbers are pulled to the nearest limit rather than refused: a cornerRadius of
    // 100 becomes 40.
    auto number = [&](const char* name, float& out, float lo, float hi) {
        if (j.contains(name) && j[name].is_number()) out = std::clamp(j[name].get<float>(), lo, hi);
    };
    number("cornerRadius", k.radius, 0, 40);
    number("spacing", k.spacing, 0, 24);
    number("shadowOffset", k.shadowOffset, 0, 24);
    number("shadowBlur", k.shadowBlur, 0, 40);
    number("focusRingWidth", k.focusRingWidth, 0, 12);
    number("focusRingGap", k.focusRingGap, 0, 12);
    // Entries are merged by name into the tables the defaults already hold: a repeated name is
    // overwritten and values that are not strings are passed over.
    for (auto [table, into] : {std::pair{"icons", &k.icons}, {"pictures", &k.pictures}, {"captions", &k.captions}})
        if (j.contains(table) && j[table].is_object())
            for (const auto& [name, v] : j[table].items())
                if (v.is_string()) (*into)[name] = v.get<std::string>();
    skin_ = std::move(k);
    return true;
}

void UiRenderer::setPointer(std::optional<Vec2> at, Vec2 surface, bool down) {
    pointer_ = at;
    // draw() divides by the surface height to place the pointer, so a minimised window reporting 0
    // must not get through.
    surface_ = {std::max(1.0f, surface.x), std::max(1.0f, surface.y)};
    // Without a position there is nothing to press, so the button state is dropped with it.
    pointerDown_ = down && at.has_value();
}

// Queues a rounded rect with a vertical gradient, whose outline the fragment shader cuts. A blur
// softens the edge for shadows, and a ring above 0 keeps just a band of that width inside the
// edge.
void UiRenderer::rounded(Rect px, Color top, Color bottom, float radius, float blur, float ring) {
    if (top.a <= 0.001f && bottom.a <= 0.001f) return;
    Batch& batch = batchFor(atlas_);
    const float hx = px.width / 2, hy = px.height / 2;
    // Capping at half the shorter side lets callers ask for "fully round" with any big radius: 99
    // on a 40 by 20 rect becomes 10, a pill, and on a square it gives a circle.
    radius = std::min({radius, hx, hy});
    // The quad is grown past the rect because the fade goes on outside the edge, reaching zero at
    // blur + 0.5. With a blur of 12 the quad extends 13 pixels, so the shadow is not chopped off.
    const float cx = px.x + hx, cy = px.y + hy, e = blur + 1;
    auto v = [&](float x, float y, Color c) {
        return Vertex{cx + x, cy + y, font_.whiteS(),         font_.whiteT(), c.r, c.g, c.b, c.a, x, y,
                      hx,     hy,     std::max(radius, 0.0f), blur,           ring};
    };
    // Local coordinates grow with the quad while hx and hy stay those of the true rect, which is
    // how the shader knows where the edge lies.
    const Vertex q[6] = {v(-hx - e, -hy - e, top), v(hx + e, -hy - e, top),   v(hx + e, hy + e, bottom),
                         v(-hx - e, -hy - e, top), v(hx + e, hy + e, bottom), v(-hx - e, hy + e, bottom)};
    vertices_.insert(vertices_.end(), q, q + 6);
    batch.count += 6;
}

// Snaps a font size to the nearest step of the skin's type scale. The strict comparison gives ties
// to the smaller step: with steps 12, 16 and 20, a size of 14 becomes 12.
float UiRenderer::typeSize(int fontSize) const {
    const float want = static_cast<float>(std::max(fontSize, 1));
    float best = skin_.typeScale.front();
    for (float step : skin_.typeScale)
        if (std::fabs(step - want) < std::fabs(best - want)) best = step;
    return std::max(best, skin_.typeScale.front());
}

// Asks the picture source for an element's picture, first by sprite name, which the skin may map
// to another name, then by the parent's name. Null when no source is set or there is no parent to
// fall back on.
std::shared_ptr<Texture> UiRenderer::pictureFor(const GameObject& o, const std::string& sprite) {
    if (!pictures_) return nullptr;
    if (!sprite.empty()) {
        auto it = skin_.pictures.find(sprite);
        if (auto t = pictures_(it != skin_.pictures.end() ? std::string_view(it->second) : std::string_view(sprite))) return t;
    }
    // The store names a product's button after it; its picture is the button's image.
    const GameObject* parent = o.parentPtr();
    return parent ? pictures_(parent->name()) : nullptr;
}

void UiRenderer::icon(const std::string& kind, Rect r, float alpha) {
    // Drawn from rounded rects: no picture files to ship.
    const float s = std::min(r.width, r.height);
    // The icon is a square on the rect's shorter side, flush left and centred vertically: a 30 by
    // 50 rect gives a 30-pixel square starting 10 down. The shapes below are fractions of that
    // square, and an unknown kind draws nothing.
    const Rect b{r.x, r.y + (r.height - s) / 2, s, s};
    auto at = [&](float x, float y, float w, float h) { return Rect{b.x + x * s, b.y + y * s, w * s, h * s}; };
    if (kind == "cash") {
        rounded(at(0, 0.2f, 1, 0.6f), fade({0.3f, 0.7f, 0.35f, 1}, alpha), fade({0.2f, 0.55f, 0.28f, 1}, alpha), s * 0.08f, 0);
        rounded(at(0.36f, 0.32f, 0.28f, 0.36f), fade({0.75f, 0.92f, 0.75f, 1}, alpha), fade({0.75f, 0.92f, 0.75f, 1}, alpha),
                s * 0.14f, 0);
    } else if (kind == "coin") {
        // A radius of s is more than half the side, so rounded() caps it and both squares come out
        // as discs.
        rounded(at(0.05f, 0.05f, 0.9f, 0.9f), fade({1, 0.85f, 0.3f, 1}, alpha), fade({0.85f, 0.6f, 0.1f, 1}, alpha), s, 0);
        rounded(at(0.25f, 0.25f, 0.5f, 0.5f), fade({0.92f, 0.7f, 0.15f, 1}, alpha), fade({1, 0.85f, 0.35f, 1}, alpha), s, 0);
    } else if (kind == "watts") {
        const Color y = fade({1, 0.82f, 0.15f, 1}, alpha);
        // Negative turns lean the top of a bar to the right; the level bar between the two joins
        // them into a bolt.
        solidTurned(at(0.3f, 0.05f, 0.22f, 0.5f), -25, y);
        solidTurned(at(0.25f, 0.42f, 0.5f, 0.14f), 0, y);
        solidTurned(at(0.45f, 0.45f, 0.22f, 0.5f), -25, y);
    } else if (kind == "hash") {
        const Color c = fade({0.1f, 0.28f, 0.62f, 1}, alpha);
        solidTurned(at(0.28f, 0.05f, 0.12f, 0.9f), -12, c);
        solidTurned(at(0.6f, 0.05f, 0.12f, 0.9f), -12, c);
        solid(b.x + 0.08f * s, b.y + 0.3f * s, b.x + 0.95f * s, b.y + 0.42f * s, c);
        solid(b.x + 0.05f * s, b.y + 0.6f * s, b.x + 0.92f * s, b.y + 0.72f * s, c);
    } else if (kind == "globe") {
        const Color blue = fade({0.3f, 0.62f, 0.95f, 1}, alpha), light = fade({0.85f, 0.93f, 1, 1}, alpha);
        rounded(at(0.05f, 0.05f, 0.9f, 0.9f), blue, fade({0.2f, 0.45f, 0.8f, 1}, alpha), s, 0);
        rounded(at(0.3f, 0.08f, 0.4f, 0.84f), light, light, s, 0, std::max(1.0f, s * 0.06f));
        solid(b.x + 0.1f * s, b.y + 0.47f * s, b.x + 0.9f * s, b.y + 0.53f * s, light);
        solid(b.x + 0.47f * s, b.y + 0.08f * s, b.x + 0.53f * s, b.y + 0.92f * s, light);
    } else if (kind == "power") {
        const Color red = fade({0.92f, 0.35f, 0.3f, 1}, alpha);
        rounded(at(0.12f, 0.16f, 0.76f, 0.76f), red, red, s, 0, std::max(1.5f, s * 0.1f));
        // The order matters: this pale block hides the top of the ring to open a gap, and the red
        // stem is then drawn inside it.
        rounded(at(0.38f, 0.02f, 0.24f, 0.5f), fade({0.97f, 0.97f, 0.98f, 1}, alpha), fade({0.97f, 0.97f, 0.98f, 1}, alpha),
                s * 0.05f, 0);
        solid(b.x + 0.45f * s, b.y + 0.06f * s, b.x + 0.55f * s, b.y + 0.48f * s, red);
    } else if (kind == "bill") {
        rounded(at(0.15f, 0.02f, 0.7f, 0.96f), fade({0.98f, 0.98f, 0.96f, 1}, alpha), fade({0.9f, 0.9f, 0.88f, 1}, alpha),
                s * 0.06f, 0);
        // The last of the four lines ends at 0.5 instead of 0.74, like a short closing line of
        // text.
        for (int i = 0; i < 4; ++i)
            solid(b.x + 0.26f * s, b.y + (0.2f + 0.17f * static_cast<float>(i)) * s, b.x + (i == 3 ? 0.5f : 0.74f) * s,
                  b.y + (0.26f + 0.17f * static_cast<float>(i)) * s, fade({0.45f, 0.48f, 0.55f, 1}, alpha));
    }
}

// Rebuilds the vertex list from scratch on each call, then submits it. Sizes come from the
// framebuffer's pixels, and the layout's canvas height must not be zero, as the scale divides by
// it.
void UiRenderer::draw(const UiLayout& layout, int width, int height) {
    vertices_.clear();
    batches_.clear();
    const float scale = static_cast<float>(height) / layout.canvasSize().y;
    // Hover follows the pointer over the same hit test clicks use.
    const GameObject* hovered = nullptr;
    if (pointer_) {
        // The pointer has its own factor because its surface may differ in size from the
        // framebuffer. It also flips y: with a canvas 540 high and a surface 1080 high, a pointer
        // 100 down lands at (1080 - 100) * 0.5 = 490 canvas units up.
        const float k = layout.canvasSize().y / surface_.y;
        hovered = layout.hitTest({pointer_->x * k, (surface_.y - pointer_->y) * k});
    }
    // The keyboard's focus wears a ring, drawn over everything in its viewport.
    const GameObject* focused = layout.focused();
    // So does what a guide's card points at (an element lifted into its modal panel).
    std::vector<std::pair<Rect, std::optional<std::array<int, 4>>>> rings;
    const float radius = skin_.radius * scale, inset = skin_.spacing * scale;
    const float shadowOff = skin_.shadowOffset * scale, shadowBlur = skin_.shadowBlur * scale;
    // The shadow is queued first so that the face covers it, and it is thinned by the face's own
    // alpha so a see-through card does not cast a full shadow.
    auto card = [&](Rect px, Color top, Color bottom, float alpha) {
        rounded({px.x, px.y + shadowOff, px.width, px.height}, fade(skin_.shadow, alpha * top.a),
                fade(skin_.shadow, alpha * top.a), radius, shadowBlur);
        rounded(px, fade(top, alpha), fade(bottom, alpha), radius, 0);
    };
    auto scissorFor = [&](const std::optional<Rect>& clip) -> std::optional<std::array<int, 4>> {
        if (!clip) return std::nullopt;
        // Canvas units run y up from the bottom, as GL window pixels do.
        const int x0 = static_cast<int>(std::lround(clip->x * scale)), y0 = static_cast<int>(std::lround(clip->y * scale));
        const int x1 = static_cast<int>(std::lround((clip->x + clip->width) * scale));
        const int y1 = static_cast<int>(std::lround((clip->y + clip->height) * scale));
        // glScissor rejects negative sizes; a clip turned inside out becomes an empty one that
        // shows nothing.
        return std::array<int, 4>{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    };
    for (const UiElement& e : layout.elements()) {
        const GameObject* o = e.object.get();
        if (!o || !e.graphic || !layout.shown(*o)) continue;
        // Set before anything of this element is queued, because batchFor() stamps the current
        // scissor on the batch.
        scissor_ = scissorFor(e.clip);
        const float x0 = e.rect.x * scale, x1 = (e.rect.x + e.rect.width) * scale;
        // The layout's y runs up and the vertices' y runs down, so the rect's top edge gives y0.
        // At scale 1 in a window 1080 high, y = 100 with height 50 gives y0 = 930 and y1 = 980.
        const float y0 = static_cast<float>(height) - (e.rect.y + e.rect.height) * scale;
        const float y1 = static_cast<float>(height) - e.rect.y * scale;
        const Rect px{x0, y0, x1 - x0, y1 - y0};
        const auto* sel = o->getComponent<Selectable>();
        Color face = skin_.control;
        // Disabled is tested first, so a control that can't be used shows no hover or press
        // colour.
        if (sel && !sel->isInteractable()) face = skin_.controlDisabled;
        else if (sel && o == hovered) face = pointerDown_ ? skin_.controlPressed : skin_.controlHover;
        const bool pressed = sel && o == hovered && pointerDown_ && sel->isInteractable();
        if (const Image* img = o->getComponent<Image>()) {
            // On a control the image colour tints the state's face colour, so hover and press
            // still show through; plain images keep their own colour.
            Color c = fade(sel ? mul(face, img->color()) : img->color(), e.alpha);
            if (auto tint = layout.tintFor(*o, img->spriteName())) c = mul(c, *tint);
            const float turn = o->transform().localEulerAngles().z;
            // Filled images lose their right part: from x0 = 100 to x1 = 300, a fill of 0.25 ends
            // at 150.
            const float fx1 = img->type() == Image::Type::Filled ? x0 + (x1 - x0) * img->fillAmount() : x1;
            GLuint tex = img->sprite() ? textureFor(img->sprite()) : 0;
            // Looked up just when the image has no usable sprite of its own. With neither, the
            // branches below settle on a plain shape.
            std::shared_ptr<Texture> picture = tex ? nullptr : pictureFor(*o, img->spriteName());
            if (tex && img->preserveAspect() && img->sprite()->height > 0) {
                const float aspect = static_cast<float>(img->sprite()->width) / static_cast<float>(img->sprite()->height);
                // Takes the largest size that fits both ways: a 200 by 100 sprite in a 100 by 100
                // rect has aspect 2, so h is 50, w is 100, and it sits 25 down.
                const float h = std::min(px.height, px.width / aspect), w = h * aspect;
                const float cx = x0 + (px.width - w) / 2, cy = y0 + (px.height - h) / 2;
                quad(cx, cy, cx + w, cy + h, 0, 0, 1, 1, c, tex);
            } else if (tex) {
                // The texture is cut at the same fraction as the quad, so a fill reveals the
                // picture instead of squeezing it.
                quad(x0, y0, fx1, y1, 0, 0, img->type() == Image::Type::Filled ? img->fillAmount() : 1, 1, c, tex);
            } else if (GLuint pic = picture ? textureFor(picture) : 0) {
                // A product's picture: square, centred, on a soft card; with words for it, at the
                // left with the words beside it (a rig's missing part says which).
                const float side = std::min(px.width, px.height);
                const auto caption = skin_.captions.find(img->spriteName());
                // Words are shown when the rect is more than three times as wide as the picture's
                // side: 200 by 40 qualifies, since 200 > 120.
                const bool worded = caption != skin_.captions.end() && px.width > side * 3;
                const Rect sq{worded ? x0 + inset : x0 + (px.width - side) / 2, y0 + (px.height - side) / 2, side, side};
                if (worded)
                    text(caption->second, {sq.x + side + inset, y0, px.width - side - 3 * inset, px.height}, typeSize(15) * scale,
                         fade(skin_.controlText, e.alpha), false);
                rounded(sq, fade({0.93f, 0.95f, 0.98f, 1}, e.alpha), fade({0.8f, 0.84f, 0.9f, 1}, e.alpha), radius, 0);
                quad(sq.x, sq.y, sq.x + sq.width, sq.y + sq.height, 0, 0, 1, 1, fade(Color::white(), e.alpha * img->color().a),
                     pic);
            } else if (std::fabs(turn) > 0.01f && std::fabs(turn - 360) > 0.01f) {
                // Reached without a texture. The test accepts angles near both 0 and 360 as
                // unturned, since a rotation of nothing may read as either.
                solidTurned(px, turn, c);
            } else if (sel) {
                // A pressed control sinks by one canvas unit, face and shadow together.
                const Rect f = pressed ? Rect{x0, y0 + scale, px.width, px.height} : px;
                // Alpha is 1 here because c was already faded by the element's alpha; passing it
                // again would fade the card twice.
                card(f, shade(c, 1.04f), shade(c, 0.94f), 1);
            } else if (img->spriteName().find("Circle") != std::string::npos) {
                rounded(px, c, c, std::max(px.width, px.height), 0);
            } else if (img->type() != Image::Type::Filled && px.width >= 12 && px.height >= 12 &&
                       (px.width < static_cast<float>(width) - 1 || px.height < static_cast<float>(height) - 1)) {
                // Plates and windows share the controls' corners; what covers the window stays square.
                rounded(px, c, c, std::min(radius, px.height / 2), 0);
            } else {
                // Fill bars, slivers under 12 pixels and window-sized covers end here; fx1 equals
                // x1 unless the image is filled.
                solid(x0, y0, fx1, y1, c);
            }
        } else if (const RawImage* raw = o->getComponent<RawImage>()) {
            GLuint tex = raw->texture() ? textureFor(raw->texture()) : 0;
            const Color c = fade(raw->color(), e.alpha);
            if (tex) {
                // Fitted in its own proportions, or covering the rect (backdrops).
                const RawImage::Placement at = raw->placeIn(px);
                const Rect& a = at.area;
                quad(a.x, a.y, a.x + a.width, a.y + a.height, at.uv.x, at.uv.y, at.uv.x + at.uv.width, at.uv.y + at.uv.height, c,
                     tex);
            } else {
                // With no texture to show, the rect is still painted in the element's colour.
                solid(x0, y0, x1, y1, c);
            }
        } else if (sel) {
            const Rect f = pressed ? Rect{x0, y0 + scale, px.width, px.height} : px;
            card(f, shade(face, 1.04f), shade(face, 0.94f), e.alpha);
        } else if (auto panel = layout.panelColor(*o)) {
            card(px, *panel, shade(*panel, 0.96f), e.alpha);
        }
        // The clip is saved with the rect, because rings are drawn after the loop, when scissor_
        // belongs to another element.
        if ((sel && o == focused) || e.lifted) rings.emplace_back(px, scissor_);
        // A faint white sheen over the face, queued before the marks and captions below so that it
        // does not veil them.
        if (sel && o == hovered && sel->isInteractable())
            rounded({x0 - 1, y0 - 1, px.width + 2, px.height + 2}, fade({1, 1, 1, 0.16f}, e.alpha),
                    fade({1, 1, 1, 0.05f}, e.alpha), radius + 1, 0);
        if (const Slider* s = o->getComponent<Slider>()) {
            const float range = s->maxValue() - s->minValue();
            // An empty range puts the knob at the left end instead of dividing by zero. For a
            // range of 0 to 10 and a value of 4, t is 0.4; between x0 = 100 and x1 = 312 the knob
            // centres on 106 + 200 * 0.4 = 186.
            const float t = range > 0 ? (s->value() - s->minValue()) / range : 0;
            rounded({x0 + 6, (y0 + y1) / 2 - 3, x1 - x0 - 12, 6}, fade(skin_.track, e.alpha), fade(skin_.track, e.alpha), 3, 0);
            const float hx = x0 + 6 + (x1 - x0 - 12) * t;
            rounded({x0 + 6, (y0 + y1) / 2 - 3, hx - x0 - 6, 6}, fade(skin_.focus, e.alpha), fade(skin_.focus, e.alpha), 3, 0);
            rounded({hx - 8, y0 + 3, 16, y1 - y0 - 6}, fade(Color::white(), e.alpha), fade({0.85f, 0.87f, 0.9f, 1}, e.alpha), 8,
                    0);
        }
        if (const Toggle* tg = o->getComponent<Toggle>(); tg && tg->isOn())
            rounded({x0 + 6, y0 + 6, px.height - 12, px.height - 12}, fade(skin_.focus, e.alpha),
                    fade(shade(skin_.focus, 0.85f), e.alpha), radius / 2, 0);
        if (const Dropdown* d = o->getComponent<Dropdown>()) {
            const int v = d->value();
            // A value outside the options, such as -1, leaves the dropdown without a caption.
            if (v >= 0 && v < static_cast<int>(d->options().size()))
                text(d->options()[static_cast<std::size_t>(v)] + "  v", px, typeSize(16) * scale,
                     fade(skin_.controlText, e.alpha), true);
        }
        if (const InputField* in = o->getComponent<InputField>()) {
            rounded({x0 + inset, y0 + inset, px.width - 2 * inset, px.height - 2 * inset}, fade(skin_.field, e.alpha),
                    fade(skin_.field, e.alpha), radius / 2, 0);
            text(in->text(), {x0 + inset, y0, px.width - 2 * inset, px.height}, typeSize(16) * scale,
                 fade(skin_.fieldText, e.alpha), false);
        }
        if (const Text* t = o->getComponent<Text>()) {
            const GameObject* parent = o->parentPtr();
            // A caption counts as part of a control when it sits on the control itself or directly
            // beneath it; deeper descendants do not.
            const bool inControl = sel || (parent && parent->getComponent<Selectable>());
            const float size = typeSize(std::max(t->fontSize(), 15)) * scale;
            Rect box = px;
            std::string iconKind;
            for (const auto& [part, kind] : skin_.icons)
                if (o->name().find(part) != std::string::npos) iconKind = kind;
            // A control's caption takes the icon of the control's own name, named whole.
            if (const GameObject* owner = sel ? o : parent; inControl && owner && iconKind.empty())
                if (auto found = skin_.icons.find(owner->name()); found != skin_.icons.end()) iconKind = found->second;
            const float iconSide = !iconKind.empty() ? std::min(px.height, size * 1.2f) : 0;
            if (!t->text().empty() && layout.labelOnPlate(*o)) {
                // Plain labels over the room get a light plate so they read on any background.
                const float w = std::min(px.width, font_.measure(t->text(), size) + 10 + iconSide + (iconSide > 0 ? inset : 0));
                // Under centred words the plate is centred too.
                const float px0 = t->centred() ? x0 + (px.width - w) / 2 : x0;
                rounded({px0, y0, w, px.height}, fade(skin_.plate, e.alpha), fade(skin_.plate, e.alpha),
                        std::min(radius, px.height / 2), 0);
                // A lifted element has just pushed its ring above, so the last entry is its own.
                if (e.lifted && !rings.empty()) rings.back().first = {px0, y0, w, px.height}; // the ring hugs the plate
            }
            if (iconSide > 0) {
                icon(iconKind, {x0 + inset / 2, y0, iconSide, px.height}, e.alpha);
                // Words start after the icon and lose that width, so wrapping and centring use the
                // space that is left.
                box = {x0 + iconSide + inset / 2, y0, px.width - iconSide - inset / 2, px.height};
            }
            // A colour that stands out more against black than against white counts as light.
            const bool light = contrastRatio(t->color(), Color::black()) > contrastRatio(t->color(), Color::white());
            if (!inControl && t->fontSize() >= 34 && light) {
                // Big light headings over pictures stand off them on a soft shadow; dark ones
                // sit on light cards, where a shadow only smudges them.
                const float off = std::max(1.0f, size / 24);
                // Queued before the words so that it lies behind them; the offset is a 24th of the
                // size, 2 pixels at 48, and at least 1.
                text(t->text(), {box.x + off, box.y + off, box.width, box.height}, size,
                     fade(skin_.shadow, e.alpha * t->color().a * 1.6f), t->centred());
            }
            text(t->text(), box, size, fade(t->color(), e.alpha), inControl || t->centred());
        }
    }
    for (const auto& ring : rings) {
        const Rect& f = ring.first;
        scissor_ = ring.second;
        // A dark ring with a light rim outside it reads on light cards and on the room alike.
        const float out = (skin_.focusRingGap + skin_.focusRingWidth) * scale, rim = std::max(1.0f, scale);
        auto grown = [&](float by) { return Rect{f.x - by, f.y - by, f.width + 2 * by, f.height + 2 * by}; };
        // With a gap of 2, a width of 3 and scale 1, out is 5 and rim is 1. The halo runs from 6
        // down to 4.5 pixels outside the element and the ring from 5 down to 2, so the two overlap
        // by half a pixel with no seam and the gap stays open.
        rounded(grown(out + rim), skin_.focusHalo, skin_.focusHalo, radius + out + rim, 0, rim + 0.5f);
        rounded(grown(out), skin_.focusRing, skin_.focusRing, radius + out, 0, std::max(1.0f, skin_.focusRingWidth * scale));
    }
    // Overlays belong to the window, so the last ring's clip must not cut them.
    scissor_.reset();
    for (const auto& [r, c] : overlayRects_) solid(r.x, r.y, r.x + r.width, r.y + r.height, c);
    for (const OverlayLine& l : overlayLines_)
        text(l.text, Rect{l.x, l.y, static_cast<float>(width) - l.x, l.pixels * 1.3f}, l.pixels, l.color, false);
    // Emptied ahead of the early return below, so that overlays too faint to queue any vertices do
    // not pile up from frame to frame.
    overlayRects_.clear();
    overlayLines_.clear();

    lastQuads_ = vertices_.size() / 6;
    if (vertices_.empty()) return;
    glViewport(0, 0, width, height);
    // Elements are layered purely by drawing order. Depth testing stays off on return, so a later
    // pass that needs it has to turn it on.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_.id());
    glUniform2f(program_.uniform("uScreen"), static_cast<float>(width), static_cast<float>(height));
    glUniform1i(program_.uniform("uTexture"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // One upload serves all the batches, which index into it by their first vertex.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data(), GL_STREAM_DRAW);
    const GLint alphaOnly = program_.uniform("uAlphaOnly");
    for (const Batch& b : batches_) {
        if (b.scissor) {
            glEnable(GL_SCISSOR_TEST);
            glScissor((*b.scissor)[0], (*b.scissor)[1], (*b.scissor)[2], (*b.scissor)[3]);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glBindTexture(GL_TEXTURE_2D, b.texture);
        // The atlas holds coverage in its red channel, so it scales alpha alone; any other texture
        // is a full-colour picture to be multiplied in.
        glUniform1i(alphaOnly, b.texture == atlas_ ? 1 : 0);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
    }
    glBindVertexArray(0);
    // The last batch may have left a clip on, which would also restrict later clears and draws.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
}

} // namespace engine
