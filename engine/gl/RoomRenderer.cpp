#include "engine/gl/RoomRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/Renderer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace engine {

namespace {

const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in mat4 aModel;
layout(location = 6) in vec4 aColor;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec3 vWorld;
out vec4 vColor;
void main() {
    // Boxes only: a face normal scaled by the model stays along its rotated axis.
    vNormal = mat3(aModel) * aNormal;
    vec4 world = aModel * vec4(aPos, 1.0);
    vWorld = world.xyz;
    vColor = aColor;
    gl_Position = uViewProj * world;
}
)";

const char* kFragment = R"(#version 330 core
in vec3 vNormal;
in vec3 vWorld;
in vec4 vColor;
out vec4 outColor;
void main() {
    vec3 n = normalize(vNormal);
    vec3 sun = normalize(vec3(0.35, 1.0, -0.45));
    float diffuse = max(dot(n, sun), 0.0);
    // A ceiling lamp over the room's middle keeps the inner faces apart.
    vec3 toLamp = vec3(0.0, 2.9, 0.0) - vWorld;
    float lamp = max(dot(n, normalize(toLamp)), 0.0) / (1.0 + 0.04 * dot(toLamp, toLamp));
    float light = 0.42 + 0.4 * diffuse + 0.35 * lamp;
    outColor = vec4(vColor.rgb * light, vColor.a);
}
)";

using Mat = float[16];

void multiply(const float* a, const float* b, float* out) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a[k * 4 + r] * b[c * 4 + k];
            out[c * 4 + r] = s;
        }
}

// Column-major model matrix: translate, rotate, scale.
void trs(Vec3 t, Quat q, Vec3 s, float* m) {
    const Vec3 x = q * Vec3{1, 0, 0}, y = q * Vec3{0, 1, 0}, z = q * Vec3{0, 0, 1};
    const float v[16] = {x.x * s.x, x.y * s.x, x.z * s.x, 0, y.x * s.y, y.y * s.y, y.z * s.y, 0,
                         z.x * s.z, z.y * s.z, z.z * s.z, 0, t.x,       t.y,       t.z,       1};
    std::copy(v, v + 16, m);
}

Color readColor(const nlohmann::json& j, Color fallback) {
    if (!j.is_array() || j.size() < 3) return fallback;
    for (const auto& v : j)
        if (!v.is_number()) return fallback;
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() > 3 ? j[3].get<float>() : 1.0f};
}

Vec3 readVec3(const nlohmann::json& j, Vec3 fallback) {
    if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number()) return fallback;
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

} // namespace

RoomRenderer::~RoomRenderer() {
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (instances_) glDeleteBuffers(1, &instances_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

bool RoomRenderer::init(const std::filesystem::path& styleFile) {
    if (std::ifstream in(styleFile); in) {
        nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
        if (!j.is_object()) {
            Log::warning("room style: \"" + styleFile.string() + "\" is not JSON; default colours");
        } else {
            if (j.contains("colors") && j["colors"].is_array())
                for (const auto& e : j["colors"])
                    if (e.is_object() && e.contains("match") && e["match"].is_string())
                        style_.colors.emplace_back(e["match"].get<std::string>(), readColor(e.value("color", nlohmann::json()), Color::white()));
            if (j.contains("shapes") && j["shapes"].is_object())
                for (const auto& [name, s] : j["shapes"].items()) {
                    if (!s.is_object()) continue;
                    Shape shape;
                    shape.size = readVec3(s.value("size", nlohmann::json()), shape.size);
                    shape.offset = readVec3(s.value("offset", nlohmann::json()), shape.offset);
                    shape.cross = s.value("cross", false);
                    shape.bob = s.value("bob", false);
                    if (s.contains("extra") && s["extra"].is_array())
                        for (const auto& b : s["extra"])
                            if (b.is_array() && b.size() == 6) {
                                bool numbers = true;
                                for (const auto& x : b) numbers = numbers && x.is_number();
                                if (numbers)
                                    shape.extra.push_back({{b[0].get<float>(), b[1].get<float>(), b[2].get<float>()},
                                                           {b[3].get<float>(), b[4].get<float>(), b[5].get<float>()}});
                            }
                    style_.shapes[name] = shape;
                }
            if (j.contains("frames") && j["frames"].is_array())
                for (const auto& f : j["frames"])
                    if (f.is_string()) style_.frames.push_back(f.get<std::string>());
            style_.wallsAround = j.value("wallsAround", style_.wallsAround);
            style_.wallHeight = j.value("wallHeight", style_.wallHeight);
            style_.wallColor = readColor(j.value("wallColor", nlohmann::json()), style_.wallColor);
            style_.outlineColor = readColor(j.value("outlineColor", nlohmann::json()), style_.outlineColor);
            style_.sky = readColor(j.value("sky", nlohmann::json()), style_.sky);
        }
    } else {
        Log::warning("room style: no sheet at \"" + styleFile.string() + "\"; default colours");
    }

    if (!program_.build(kVertex, kFragment, "room")) return false;
    uViewProj_ = program_.uniform("uViewProj");
    // Unit cube centred at the origin, six faces with their normals.
    std::vector<float> v;
    auto face = [&](Vec3 n, Vec3 a, Vec3 b) {
        const Vec3 c = n * 0.5f;
        const Vec3 p[4] = {c - a * 0.5f - b * 0.5f, c + a * 0.5f - b * 0.5f, c + a * 0.5f + b * 0.5f, c - a * 0.5f + b * 0.5f};
        for (int i : {0, 1, 2, 0, 2, 3}) v.insert(v.end(), {p[i].x, p[i].y, p[i].z, n.x, n.y, n.z});
    };
    face({1, 0, 0}, {0, 0, 1}, {0, 1, 0});
    face({-1, 0, 0}, {0, 0, -1}, {0, 1, 0});
    face({0, 1, 0}, {1, 0, 0}, {0, 0, 1});
    face({0, -1, 0}, {1, 0, 0}, {0, 0, -1});
    face({0, 0, 1}, {-1, 0, 0}, {0, 1, 0});
    face({0, 0, -1}, {1, 0, 0}, {0, 1, 0});
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(1);
    // Per box: its model matrix (four columns) and colour.
    glGenBuffers(1, &instances_);
    glBindBuffer(GL_ARRAY_BUFFER, instances_);
    for (int c = 0; c < 5; ++c) {
        glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, 20 * sizeof(float), reinterpret_cast<void*>(c * 4 * sizeof(float)));
        glEnableVertexAttribArray(2 + c);
        glVertexAttribDivisor(2 + c, 1);
    }
    glBindVertexArray(0);
    return true;
}

Color RoomRenderer::colorFor(const GameObject& o) const {
    Color base{0.6f, 0.6f, 0.62f, 1};
    for (const auto& [match, color] : style_.colors)
        if (o.name().find(match) != std::string::npos) {
            base = color;
            break;
        }
    if (const Renderer* r = o.getComponent<Renderer>()) {
        const Color t = r->color();
        base = {base.r * t.r, base.g * t.g, base.b * t.b, base.a * t.a};
    }
    return base;
}

void RoomRenderer::drawBoxes(const std::vector<Instance>& boxes) {
    if (boxes.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, instances_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(boxes.size() * sizeof(Instance)), boxes.data(), GL_STREAM_DRAW);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 36, static_cast<GLsizei>(boxes.size()));
    boxes_ += static_cast<int>(boxes.size());
}

void RoomRenderer::spawnBursts(const std::vector<ParticleEffect*>& effects) {
    auto rand01 = [this] {
        rng_ = rng_ * 1664525u + 1013904223u;
        return static_cast<float>(rng_ >> 8) / 16777216.0f;
    };
    for (ParticleEffect* p : effects) {
        int& seen = bursts_[p->id()];
        if (p->burstCount() <= seen) {
            seen = p->burstCount();
            continue;
        }
        seen = p->burstCount();
        const Vec3 at = p->transform().position();
        const Color c = colorFor(p->gameObject());
        for (int i = 0; i < 28; ++i) {
            const Vec3 v{rand01() * 2 - 1, 1.5f + rand01() * 2, rand01() * 2 - 1};
            sparks_.push_back({at + Vec3{0, 0.1f, 0}, v, 0.9f + rand01() * 0.5f, c});
        }
    }
}

RoomRenderer::Instance RoomRenderer::instance(const Mat4& m, Color c) {
    Instance i;
    std::copy(m.m, m.m + 16, i.v);
    i.v[16] = c.r;
    i.v[17] = c.g;
    i.v[18] = c.b;
    i.v[19] = c.a;
    return i;
}

void RoomRenderer::Batches::push(const Mat4& m, Color c, bool outline) {
    (c.a < 0.99f ? clear : opaque).push_back(instance(m, c));
    if (outline) outlined.push_back(instance(m, c));
}

RoomRenderer::Mat4 RoomRenderer::viewProjection(const Camera& cam) {
    // View: the engine is left-handed (z forward); GL looks down -z.
    const Transform& ct = cam.transform();
    const Vec3 p = ct.position();
    const Quat q = ct.rotation();
    const Vec3 r = q * Vec3{1, 0, 0}, u = q * Vec3{0, 1, 0}, f = q * Vec3{0, 0, 1};
    Mat4 view;
    const float vm[16] = {r.x, u.x, -f.x, 0, r.y, u.y, -f.y, 0, r.z, u.z, -f.z, 0,
                          -r.dot(p), -u.dot(p), f.dot(p), 1};
    std::copy(vm, vm + 16, view.m);
    Mat4 proj;
    const float n = cam.nearClip(), fa = cam.farClip();
    const float t = 1.0f / std::tan(cam.fieldOfView() * 3.14159265f / 360.0f);
    const float pm[16] = {t / cam.aspect(), 0, 0, 0, 0, t, 0, 0, 0, 0, (fa + n) / (n - fa), -1, 0, 0, 2 * fa * n / (n - fa), 0};
    std::copy(pm, pm + 16, proj.m);
    Mat4 vp;
    multiply(proj.m, view.m, vp.m);
    return vp;
}

void RoomRenderer::collect(SceneManager& scenes, const Camera& cam, Batches& out, std::vector<ParticleEffect*>& effects) {
    // The body the camera rides in is not drawn: the view would start inside it.
    std::vector<const GameObject*> viewer;
    for (const GameObject* g = &cam.gameObject(); g; g = g->parentPtr()) viewer.push_back(g);
    // One walk over the scene: boxes to draw and the effects whose bursts become sparks.
    scenes.forEachObject([&](GameObject& o) {
        if (std::find(viewer.begin(), viewer.end(), &o) != viewer.end()) return true;
        if (auto* fx = o.getComponent<ParticleEffect>()) effects.push_back(fx);
        const Renderer* rend = o.getComponent<Renderer>();
        if (rend && !rend->visible()) return true;
        const bool outline = rend && rend->getFloat("_OutlineSize").value_or(0) > 0;
        if (const BoxCollider* box = o.getComponent<BoxCollider>()) {
            collectBox(o, *box, outline, out);
        } else if (auto shape = style_.shapes.find(o.name()); shape != style_.shapes.end()) {
            collectShape(o, shape->second, outline, out);
        } else if (rend) {
            // A shown material without its own shape takes its parent's box (holograms).
            const Transform& tr = o.transform();
            GameObject* parent = o.parentPtr();
            const BoxCollider* pbox = parent ? parent->getComponent<BoxCollider>() : nullptr;
            Mat4 base, local, model;
            trs(tr.position(), tr.rotation(), tr.lossyScale(), base.m);
            trs(pbox ? pbox->center() : Vec3{0, 0.15f, 0}, Quat::identity(), pbox ? pbox->size() * 1.04f : Vec3{0.3f, 0.3f, 0.3f}, local.m);
            multiply(base.m, local.m, model.m);
            out.push(model, colorFor(o), outline);
        }
        return true;
    });
}

void RoomRenderer::collectBox(const GameObject& o, const BoxCollider& box, bool outline, Batches& out) const {
    const Transform& tr = o.transform();
    Mat4 base, local, model;
    trs(tr.position(), tr.rotation(), tr.lossyScale(), base.m);
    trs(box.center(), Quat::identity(), box.size(), local.m);
    multiply(base.m, local.m, model.m);
    Color c = colorFor(o);
    if (box.isTrigger()) c.a = std::min(c.a, 0.35f);
    const bool frame = std::any_of(style_.frames.begin(), style_.frames.end(),
                                   [&](const std::string& f) { return o.name().find(f) != std::string::npos; });
    if (frame && !box.isTrigger()) {
        // Four posts and two plates in the box's local unit space.
        const float t = 0.08f;
        const Vec3 parts[6][2] = {{{-0.5f + t / 2, 0, -0.5f + t / 2}, {t, 1, t}}, {{0.5f - t / 2, 0, -0.5f + t / 2}, {t, 1, t}},
                                  {{-0.5f + t / 2, 0, 0.5f - t / 2}, {t, 1, t}},  {{0.5f - t / 2, 0, 0.5f - t / 2}, {t, 1, t}},
                                  {{0, -0.5f + t / 4, 0}, {1, t / 2, 1}},         {{0, 0.5f - t / 4, 0}, {1, t / 2, 1}}};
        for (const auto& part : parts) {
            Mat4 pm, m;
            trs(part[0], Quat::identity(), part[1], pm.m);
            multiply(model.m, pm.m, m.m);
            out.push(m, c, outline);
        }
    } else {
        out.push(model, c, outline);
    }
    if (o.name() != style_.wallsAround) return;
    // Walls stand on the floor's edges.
    const Vec3 s = box.size();
    const Vec3 top = tr.position() + box.center() + Vec3{0, s.y / 2, 0};
    const float h = style_.wallHeight, th = 0.2f;
    const Vec3 walls[5][2] = {{{0, h + th / 2, 0}, {s.x + 2 * th, th, s.z + 2 * th}},
                              {{0, h / 2, s.z / 2 + th / 2}, {s.x + 2 * th, h, th}},
                              {{0, h / 2, -s.z / 2 - th / 2}, {s.x + 2 * th, h, th}},
                              {{s.x / 2 + th / 2, h / 2, 0}, {th, h, s.z}},
                              {{-s.x / 2 - th / 2, h / 2, 0}, {th, h, s.z}}};
    for (const auto& w : walls) {
        Mat4 m;
        trs(top + w[0], Quat::identity(), w[1], m.m);
        out.push(m, style_.wallColor, false);
    }
}

void RoomRenderer::collectShape(const GameObject& o, const Shape& s, bool outline, Batches& out) const {
    const Transform& tr = o.transform();
    Vec3 at = tr.position() + tr.rotation() * s.offset;
    if (s.bob) at.y += 0.08f * std::sin(time_ * 3.0f);
    Mat4 m;
    trs(at, tr.rotation(), s.size, m.m);
    out.push(m, colorFor(o), outline);
    for (const auto& [size, offset] : s.extra) {
        trs(tr.position() + tr.rotation() * offset, tr.rotation(), size, m.m);
        out.push(m, colorFor(o), false);
    }
    if (s.cross) {
        trs(at, tr.rotation() * Quat::fromEuler({0, 0, 90}), s.size, m.m);
        out.push(m, colorFor(o), outline);
    }
}

void RoomRenderer::drawOutlines(const std::vector<Instance>& outlined) {
    if (outlined.empty()) return;
    // Highlight: a slightly larger box behind the object, then the object again over it.
    std::vector<Instance> rims;
    for (const Instance& it : outlined) {
        Mat4 model, grow, big;
        std::copy(it.v, it.v + 16, model.m);
        trs({}, Quat::identity(), {1.08f, 1.08f, 1.08f}, grow.m);
        multiply(model.m, grow.m, big.m);
        rims.push_back(instance(big, style_.outlineColor));
    }
    glDepthMask(GL_FALSE);
    drawBoxes(rims);
    glDepthMask(GL_TRUE);
    // Same depth as the first pass: equal must pass for the object to show inside its rim.
    glDepthFunc(GL_LEQUAL);
    drawBoxes(outlined);
    glDepthFunc(GL_LESS);
}

void RoomRenderer::drawSparks(const std::vector<ParticleEffect*>& effects, float dt) {
    spawnBursts(effects);
    for (Spark& s : sparks_) {
        s.velocity.y -= 6.0f * dt;
        s.position += s.velocity * dt;
        s.life -= dt;
    }
    std::erase_if(sparks_, [](const Spark& s) { return s.life <= 0; });
    std::vector<Instance> sparks;
    for (const Spark& s : sparks_) {
        Mat4 m;
        trs(s.position, Quat::fromEuler({time_ * 200, time_ * 150, 0}), {0.05f, 0.05f, 0.05f}, m.m);
        sparks.push_back(instance(m, {std::min(1.0f, s.color.r + 0.3f), std::min(1.0f, s.color.g + 0.3f), s.color.b, 1}));
    }
    drawBoxes(sparks);
}

void RoomRenderer::drawTranslucent(const std::vector<Instance>& clear) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    drawBoxes(clear);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void RoomRenderer::draw(SceneManager& scenes, int width, int height, float dt) {
    boxes_ = 0;
    time_ += dt;
    glViewport(0, 0, width, height);
    glClearColor(style_.sky.r, style_.sky.g, style_.sky.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Camera* cam = Camera::current();
    if (!cam || width <= 0 || height <= 0) return;
    cam->setPixelSize(width, height);
    const Mat4 vp = viewProjection(*cam);

    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glUseProgram(program_.id());
    glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, vp.m);
    glBindVertexArray(vao_);

    Batches batches;
    std::vector<ParticleEffect*> effects;
    collect(scenes, *cam, batches, effects);
    drawBoxes(batches.opaque);
    drawOutlines(batches.outlined);
    drawSparks(effects, dt);
    drawTranslucent(batches.clear);
    glBindVertexArray(0);
}

} // namespace engine
