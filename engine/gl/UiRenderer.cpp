#include "engine/gl/UiRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Texture.h"
#include "engine/ui/UiLayout.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// The atlas is one channel (coverage); picture textures are RGBA.
const char* kFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform int uAlphaOnly;
out vec4 outColor;
void main() {
    vec4 t = texture(uTexture, vUv);
    outColor = uAlphaOnly == 1 ? vec4(vColor.rgb, vColor.a * t.r) : vColor * t;
}
)";

constexpr Color kControl{0.56f, 0.72f, 0.95f, 1};
constexpr Color kControlOff{0.62f, 0.64f, 0.68f, 1};

Color mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
Color fade(Color c, float alpha) { return {c.r, c.g, c.b, c.a * alpha}; }

} // namespace

UiRenderer::~UiRenderer() {
    for (Uploaded& u : textures_) glDeleteTextures(1, &u.id);
    if (atlas_) glDeleteTextures(1, &atlas_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

bool UiRenderer::init(const std::filesystem::path& fontFile) {
    if (!font_.load(fontFile)) return false;
    if (!program_.build(kVertex, kFragment, "ui")) return false;
    glGenTextures(1, &atlas_);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::kSize, FontAtlas::kSize, 0, GL_RED, GL_UNSIGNED_BYTE, font_.pixels().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(4 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glBindVertexArray(0);
    return true;
}

GLuint UiRenderer::textureFor(const std::shared_ptr<Texture>& tex) {
    std::erase_if(textures_, [](Uploaded& u) {
        if (!u.texture.expired()) return false;
        glDeleteTextures(1, &u.id);
        return true;
    });
    if (tex->width <= 0 || tex->height <= 0 || tex->rgba.size() < static_cast<std::size_t>(tex->width * tex->height * 4)) return 0;
    Uploaded* found = nullptr;
    for (Uploaded& u : textures_)
        if (u.texture.lock() == tex) found = &u;
    if (found && found->revision == tex->revision) return found->id;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (found) {
        // A video frame written over the same pixels: refresh in place unless the size changed.
        glBindTexture(GL_TEXTURE_2D, found->id);
        if (found->width == tex->width && found->height == tex->height)
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, tex->width, tex->height, GL_RGBA, GL_UNSIGNED_BYTE, tex->rgba.data());
        else
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex->width, tex->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, tex->rgba.data());
        *found = {tex, found->id, tex->revision, tex->width, tex->height};
        return found->id;
    }
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex->width, tex->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, tex->rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    textures_.push_back({tex, id, tex->revision, tex->width, tex->height});
    return id;
}

void UiRenderer::quad(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1, Color c, GLuint texture) {
    if (c.a <= 0.001f) return;
    if (batches_.empty() || batches_.back().texture != texture) batches_.push_back({texture, vertices_.size(), 0});
    const Vertex v[6] = {{x0, y0, s0, t0, c.r, c.g, c.b, c.a}, {x1, y0, s1, t0, c.r, c.g, c.b, c.a},
                         {x1, y1, s1, t1, c.r, c.g, c.b, c.a}, {x0, y0, s0, t0, c.r, c.g, c.b, c.a},
                         {x1, y1, s1, t1, c.r, c.g, c.b, c.a}, {x0, y1, s0, t1, c.r, c.g, c.b, c.a}};
    vertices_.insert(vertices_.end(), v, v + 6);
    batches_.back().count += 6;
}

void UiRenderer::solid(float x0, float y0, float x1, float y1, Color c) {
    quad(x0, y0, x1, y1, font_.whiteS(), font_.whiteT(), font_.whiteS(), font_.whiteT(), c, atlas_);
}

void UiRenderer::solidTurned(Rect px, float degrees, Color c) {
    if (c.a <= 0.001f) return;
    if (batches_.empty() || batches_.back().texture != atlas_) batches_.push_back({atlas_, vertices_.size(), 0});
    const float a = -degrees * 3.14159265f / 180.0f;  // pixels run y down
    const float cs = std::cos(a), sn = std::sin(a);
    const float cx = px.x + px.width / 2, cy = px.y + px.height / 2, hx = px.width / 2, hy = px.height / 2;
    auto corner = [&](float x, float y) {
        return Vertex{cx + x * cs - y * sn, cy + x * sn + y * cs, font_.whiteS(), font_.whiteT(), c.r, c.g, c.b, c.a};
    };
    const Vertex v[6] = {corner(-hx, -hy), corner(hx, -hy), corner(hx, hy), corner(-hx, -hy), corner(hx, hy), corner(-hx, hy)};
    vertices_.insert(vertices_.end(), v, v + 6);
    batches_.back().count += 6;
}

void UiRenderer::text(std::string_view s, Rect box, float px, Color c, bool centred) {
    if (s.empty() || c.a <= 0.001f) return;
    const float k = px / FontAtlas::kBakedPixels;
    // Word wrap into lines that fit the box.
    std::vector<std::string> lines;
    std::string line;
    std::size_t i = 0;
    while (i <= s.size()) {
        std::size_t end = s.find_first_of(" \n", i);
        if (end == std::string_view::npos) end = s.size();
        std::string word(s.substr(i, end - i));
        std::string trial = line.empty() ? word : line + " " + word;
        if (!line.empty() && font_.measure(trial, px) > box.width - 4) {
            lines.push_back(line);
            line = word;
        } else {
            line = trial;
        }
        if (end < s.size() && s[end] == '\n') {
            lines.push_back(line);
            line.clear();
        }
        i = end + 1;
    }
    if (!line.empty()) lines.push_back(line);
    const float lineH = px * 1.25f;
    const float total = lineH * static_cast<float>(lines.size());
    float y = box.y + std::max(0.0f, (box.height - total) / 2) + px * 0.95f;
    for (const std::string& l : lines) {
        float pen = 0;
        const float w = font_.measure(l, px);
        const float x = centred ? box.x + (box.width - w) / 2 : box.x + 4;
        for (std::size_t j = 0; j < l.size();) {
            GlyphQuad q{};
            font_.glyph(FontAtlas::nextCodepoint(l, j), pen, q);
            quad(x + q.x0 * k, y + q.y0 * k, x + q.x1 * k, y + q.y1 * k, q.s0, q.t0, q.s1, q.t1, c, atlas_);
        }
        y += lineH;
    }
}

void UiRenderer::overlayRect(Rect r, Color c) { overlayRects_.emplace_back(r, c); }

void UiRenderer::overlayText(std::string_view s, float x, float y, float px, Color c) {
    overlayLines_.push_back({std::string(s), x, y, px, c});
}

void UiRenderer::draw(const UiLayout& layout, int width, int height) {
    vertices_.clear();
    batches_.clear();
    const float scale = static_cast<float>(height) / layout.canvasSize().y;
    for (const UiElement& e : layout.elements()) {
        const GameObject* o = e.object.get();
        if (!o || !e.graphic || !o->activeInHierarchy()) continue;
        const float x0 = e.rect.x * scale, x1 = (e.rect.x + e.rect.width) * scale;
        const float y0 = static_cast<float>(height) - (e.rect.y + e.rect.height) * scale;
        const float y1 = static_cast<float>(height) - e.rect.y * scale;
        const Rect px{x0, y0, x1 - x0, y1 - y0};
        const auto* sel = o->getComponent<Selectable>();
        const Color face = sel && !sel->isInteractable() ? kControlOff : kControl;
        if (const Image* img = o->getComponent<Image>()) {
            Color c = fade(sel ? mul(face, img->color()) : img->color(), e.alpha);
            if (auto tint = layout.tintFor(*o, img->spriteName())) c = mul(c, *tint);
            const float turn = o->transform().localEulerAngles().z;
            const float fx1 = img->type() == Image::Type::Filled ? x0 + (x1 - x0) * img->fillAmount() : x1;
            GLuint tex = img->sprite() ? textureFor(img->sprite()) : 0;
            if (tex) quad(x0, y0, fx1, y1, 0, 0, img->type() == Image::Type::Filled ? img->fillAmount() : 1, 1, c, tex);
            else if (std::fabs(turn) > 0.01f && std::fabs(turn - 360) > 0.01f) solidTurned(px, turn, c);
            else solid(x0, y0, fx1, y1, c);
        } else if (const RawImage* raw = o->getComponent<RawImage>()) {
            GLuint tex = raw->texture() ? textureFor(raw->texture()) : 0;
            const Color c = fade(raw->color(), e.alpha);
            if (tex) {
                // Kept in its own proportions, centred in the rect.
                const float aspect = static_cast<float>(raw->texture()->width) / static_cast<float>(raw->texture()->height);
                float w = px.width, h = w / aspect;
                if (h > px.height) {
                    h = px.height;
                    w = h * aspect;
                }
                const float cx = x0 + (px.width - w) / 2, cy = y0 + (px.height - h) / 2;
                quad(cx, cy, cx + w, cy + h, 0, 0, 1, 1, c, tex);
            } else {
                solid(x0, y0, x1, y1, c);
            }
        } else if (sel) {
            solid(x0, y0, x1, y1, fade(face, e.alpha));
        } else if (auto panel = layout.panelColor(*o)) {
            solid(x0, y0, x1, y1, fade(*panel, e.alpha));
        }
        if (const Slider* s = o->getComponent<Slider>()) {
            const float range = s->maxValue() - s->minValue();
            const float t = range > 0 ? (s->value() - s->minValue()) / range : 0;
            solid(x0 + 6, (y0 + y1) / 2 - 3, x1 - 6, (y0 + y1) / 2 + 3, fade({0.2f, 0.25f, 0.35f, 1}, e.alpha));
            const float hx = x0 + 6 + (x1 - x0 - 12) * t;
            solid(hx - 6, y0 + 3, hx + 6, y1 - 3, fade({0.15f, 0.3f, 0.6f, 1}, e.alpha));
        }
        if (const Toggle* tg = o->getComponent<Toggle>(); tg && tg->isOn())
            solid(x0 + 6, y0 + 6, x0 + px.height - 6, y1 - 6, fade({0.15f, 0.3f, 0.6f, 1}, e.alpha));
        if (const Dropdown* d = o->getComponent<Dropdown>()) {
            const int v = d->value();
            if (v >= 0 && v < static_cast<int>(d->options().size()))
                text(d->options()[static_cast<std::size_t>(v)] + "  v", px, 16 * scale, fade({0.1f, 0.1f, 0.15f, 1}, e.alpha), true);
        }
        if (const InputField* in = o->getComponent<InputField>()) {
            solid(x0 + 3, y0 + 3, x1 - 3, y1 - 3, fade({1, 1, 1, 1}, e.alpha));
            text(in->text(), px, 16 * scale, fade({0.1f, 0.1f, 0.1f, 1}, e.alpha), false);
        }
        if (const Text* t = o->getComponent<Text>()) {
            const GameObject* parent = o->parentPtr();
            const bool inControl = sel || (parent && parent->getComponent<Selectable>());
            const float size = static_cast<float>(std::max(t->fontSize(), 15)) * scale;
            if (!inControl && !o->getComponent<Image>() && !t->text().empty() && !(parent && layout.panelColor(*parent))) {
                // Plain labels over the room get a light plate so they read on any background.
                const float w = std::min(px.width, font_.measure(t->text(), size) + 10);
                solid(x0, y0, x0 + w, y1, fade({1, 1, 1, 0.6f}, e.alpha));
            }
            text(t->text(), px, size, fade(t->color(), e.alpha), inControl);
        }
    }
    for (const auto& [r, c] : overlayRects_) solid(r.x, r.y, r.x + r.width, r.y + r.height, c);
    for (const OverlayLine& l : overlayLines_) text(l.text, Rect{l.x, l.y, static_cast<float>(width) - l.x, l.pixels * 1.3f}, l.pixels, l.color, false);
    overlayRects_.clear();
    overlayLines_.clear();

    lastQuads_ = vertices_.size() / 6;
    if (vertices_.empty()) return;
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_.id());
    glUniform2f(program_.uniform("uScreen"), static_cast<float>(width), static_cast<float>(height));
    glUniform1i(program_.uniform("uTexture"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data(), GL_STREAM_DRAW);
    const GLint alphaOnly = program_.uniform("uAlphaOnly");
    for (const Batch& b : batches_) {
        glBindTexture(GL_TEXTURE_2D, b.texture);
        glUniform1i(alphaOnly, b.texture == atlas_ ? 1 : 0);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}

} // namespace engine
