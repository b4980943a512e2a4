#include "engine/gl/RoomRenderer.h"

#include "engine/time/Time.h"

#include "engine/gl/UiRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/Renderer.h"
#include "engine/time/Time.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>

namespace engine {

namespace {

// The room's shaders come in variants (defines put in front): a software rasteriser runs every
// branch of a shader for every pixel, so what a quality level leaves out must not be there at all.
// CHEAP: the sun's diffuse and the ambient only (Low); OCCLUSION: the baked foot and floor
// darkening; SHADOWS: one filtered tap of the sun's map.
// What both stages of the room's shader share: the ambient and the display's tone curve.
const char* kCommon = R"(
const float PI = 3.14159265;
vec3 ambientOf(vec3 n) { return mix(vec3(0.16, 0.13, 0.1), vec3(0.3, 0.34, 0.42), n.y * 0.5 + 0.5); }
// Filmic curve, then back to the display's gamma: x^(1/2.2) within a hundredth over the range,
// from a square root.
vec3 display(vec3 c) {
    c = clamp((c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14), 0.0, 1.0);
    return 1.138 * sqrt(c) - 0.138 * c;
}
)";

const char* kVertex = R"(
// A face's corner, placed in the world on the CPU (see Corner): its normal is the box's axis,
// the same at its four corners, so it goes flat, normalised once a corner and not once a pixel.
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aMaterial; // roughness metalness emission occlusion
uniform mat4 uViewProj;
uniform mat4 uLightVP;
uniform vec3 uSun;
uniform vec3 uEye;
flat out vec3 vNormal;
out vec3 vWorld;
flat out vec4 vAlbedo;
flat out vec3 vMaterial;
out vec3 vShadow;
out float vOcclusion;
void main() {
    vec3 n = normalize(aNormal);
    // Seen from behind (the eye on the plane's far side, at every corner alike): lit as its front.
    if (dot(n, uEye - aPos) < 0.0) n = -n;
    vNormal = n;
    vWorld = aPos;
    vMaterial = aMaterial.xyz;
    vShadow = vec3(0.0);
#if CHEAP
    // Low: no light varies across a face, so its colour is worked out at its corners and the
    // rasteriser only fills (the sun's diffuse and the ambient).
    vec3 albedo = aColor.rgb;
    vec3 diffuse = albedo * (1.0 - aMaterial.y);
    vec3 f0 = mix(vec3(0.04), albedo, aMaterial.y);
    vec3 c = diffuse * (1.25 / PI) * vec3(2.7, 2.55, 2.35) * max(dot(n, uSun), 0.0);
    c += ambientOf(n) * (diffuse + f0 * (1.2 - aMaterial.x));
    c += albedo * aMaterial.z;
    vAlbedo = vec4(display(c), aColor.a);
#else
    // Per box (flat): the colour, already in linear light.
    vAlbedo = aColor;
#endif
#if SHADOWS
    // The sun's view is orthographic: its map coordinates interpolate straight. Pushed out along
    // the normal, further the more the face turns from the sun: a face the light grazes crosses
    // several of the map's depth steps within one of its texels (a dotted pattern otherwise).
    float grazing = 1.0 - abs(dot(n, uSun));
    vShadow = (uLightVP * vec4(aPos + n * (0.012 + 0.03 * grazing), 1.0)).xyz * 0.5 + 0.5;
#endif
#if OCCLUSION
    vOcclusion = aMaterial.w;
#else
    vOcclusion = 1.0;
#endif
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* kFragment = R"(
flat in vec3 vNormal;
in vec3 vWorld;
flat in vec4 vAlbedo;
flat in vec3 vMaterial;
in vec3 vShadow;
in float vOcclusion;
uniform sampler2DShadow uShadowMap;
uniform vec3 uSun;
uniform vec3 uEye;
uniform vec3 uFillAt[2];
uniform vec3 uFillColor[2];
out vec4 outColor;

float lit() {
    // Outside the map the border (depth 1) reads lit.
    vec3 p = vec3(vShadow.xy, vShadow.z - 0.0006);
#if SHADOWS
    // One filtered tap (the driver's 2x2 comparison); High's map has twice the detail.
    return texture(uShadowMap, p);
#else
    return 1.0;
#endif
}

// Normalised Blinn-Phong with Schlick's Fresnel: roughness sets the highlight's spread,
// metalness moves the colour from the diffuse into the reflection. The highlight's power is
// Schlick's rational stand-in for pow (x / (p - p x + x)): one division instead of a log and an
// exponential a light, which a software rasteriser pays for every pixel.
vec3 shade(vec3 n, vec3 v, vec3 l, vec3 radiance, vec3 diffuse, vec3 f0, float power) {
    float ndl = max(dot(n, l), 0.0);
    vec3 h = normalize(l + v);
    float x = 1.0 - max(dot(h, v), 0.0);
    float x2 = x * x;
    vec3 f = f0 + (1.0 - f0) * (x2 * x2 * x);
    float ndh = max(dot(n, h), 0.0);
    float lobe = ndh / (power - power * ndh + ndh);
    vec3 specular = f * ((power + 8.0) / (8.0 * PI)) * lobe;
    return (diffuse * (1.0 - f) * (1.0 / PI) + specular) * (radiance * ndl);
}

void main() {
#if CHEAP
    outColor = vAlbedo;
#else
    vec3 albedo = vAlbedo.rgb;
    float rough = vMaterial.x, metal = vMaterial.y, glow = vMaterial.z;
    vec3 n = vNormal;
    vec3 v = normalize(uEye - vWorld);
    vec3 f0 = mix(vec3(0.04), albedo, metal);
    vec3 diffuse = albedo * (1.0 - metal);
    float a = rough * rough;
    float power = min(2.0 / max(a * a, 0.0005) - 2.0, 2048.0);
    vec3 c = shade(n, v, uSun, vec3(2.7, 2.55, 2.35) * lit(), diffuse, f0, power);
    // The fill lights light diffusely: their highlights, small and dim beside the sun's, cost a
    // software rasteriser a third of the room's shading.
    vec3 fill = vec3(0.0);
    for (int i = 0; i < 2; ++i) {
        vec3 d = uFillAt[i] - vWorld;
        float d2 = dot(d, d);
        fill += uFillColor[i] * (max(dot(n, d), 0.0) * inversesqrt(d2) / (1.0 + 0.35 * d2));
    }
    c += diffuse * (1.0 - f0) * (1.0 / PI) * fill;
    c += ambientOf(n) * vOcclusion * (diffuse + f0 * (1.2 - rough));
    c += albedo * glow;
    outColor = vec4(display(c), vAlbedo.a);
#endif
}
)";

// A screen's face: the texture it shows (already in the display's colours, as the window shows
// the canvas) on its front (-z) face, the material's colour dimmed on its edges.
const char* kScreenVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in mat4 aModel;
layout(location = 6) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
flat out float vFront;
flat out vec4 vColor;
void main() {
    vUv = aPos.xy + 0.5;
    vFront = aNormal.z < -0.5 ? 1.0 : 0.0;
    vColor = aColor;
    gl_Position = uViewProj * aModel * vec4(aPos, 1.0);
}
)";

const char* kScreenFragment = R"(#version 330 core
in vec2 vUv;
flat in float vFront;
flat in vec4 vColor;
uniform sampler2D uScreen;
out vec4 outColor;
void main() {
    vec3 c = vFront > 0.5 ? texture(uScreen, vUv).rgb * 0.94 : sqrt(vColor.rgb) * 0.3;
    outColor = vec4(c, 1.0);
}
)";

// High's edge pass on a software rasteriser, where multisampling costs the CPU four times the
// depth and colour work: where the luma changes across a pixel, blend along the edge (the
// well-known fast approximate scheme: four corners decide the edge's direction, two or four taps
// along it blend).
const char* kEdgeVertex = R"(#version 330 core
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kEdgeFragment = R"(#version 330 core
#extension GL_ARB_gpu_shader5 : enable
in vec2 vUv;
uniform sampler2D uColor;
uniform vec2 uTexel;
out vec4 outColor;
void main() {
    // Green stands in for luma (it carries most of it): four neighbours across and below, above and
    // beside. Every read costs a software rasteriser about as much as the pass itself; two
    // gathers of four bring in what four reads would.
#ifdef GL_ARB_gpu_shader5
    vec4 below = textureGather(uColor, vUv - 0.5 * uTexel, 1); // left, this, below, below left
    vec4 above = textureGather(uColor, vUv + 0.5 * uTexel, 1); // above, above right, right, this
    float w = below.x, s = below.z, n = above.x, e = above.z;
#else
    ivec2 at = ivec2(gl_FragCoord.xy);
    ivec2 last = textureSize(uColor, 0) - 1;
    float w = texelFetch(uColor, ivec2(max(at.x - 1, 0), at.y), 0).g;
    float e = texelFetch(uColor, ivec2(min(at.x + 1, last.x), at.y), 0).g;
    float s = texelFetch(uColor, ivec2(at.x, max(at.y - 1, 0)), 0).g;
    float n = texelFetch(uColor, ivec2(at.x, min(at.y + 1, last.y)), 0).g;
#endif
    // Along the edge (across the change), stretched the more the edge runs along a pixel axis;
    // two filtered taps on it blend. On a flat face the taps land on the pixel itself.
    vec2 dir = 2.0 * vec2(s - n, w - e);
    float reduce = max((n + s + e + w) * (0.25 / 8.0), 1.0 / 128.0);
    float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * scale, vec2(-8.0), vec2(8.0)) * uTexel;
    vec3 a = 0.5 * (texture(uColor, vUv - dir * (1.0 / 6.0)).rgb + texture(uColor, vUv + dir * (1.0 / 6.0)).rgb);
    outColor = vec4(a, 1.0);
}
)";

const char* kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * vec4(aPos, 1.0); }
)";

const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

// Sparks glow (added, soft edged); coins are gold discs turning about their vertical axis.
const char* kSparkVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec3 aInfo;
uniform mat4 uViewProj;
uniform float uPixelsPerUnit;
out vec4 vColor;
out vec2 vInfo;
void main() {
    gl_Position = uViewProj * vec4(aPos, 1.0);
    gl_PointSize = clamp(aInfo.x * uPixelsPerUnit / max(gl_Position.w, 0.05), 1.0, 96.0);
    vColor = aColor;
    vInfo = aInfo.yz;
}
)";

const char* kSparkFragment = R"(#version 330 core
in vec4 vColor;
in vec2 vInfo;
out vec4 outColor;
void main() {
    vec2 d = gl_PointCoord * 2.0 - 1.0;
    if (vInfo.x > 0.5) {
        float squash = max(abs(cos(vInfo.y)), 0.18);
        vec2 e = vec2(d.x / squash, d.y);
        float r = dot(e, e);
        if (r > 1.0) discard;
        float rim = smoothstep(0.55, 0.8, r);
        vec3 gold = mix(vec3(1.0, 0.82, 0.08), vec3(0.78, 0.52, 0.02), rim) * (0.85 + 0.3 * (1.0 - d.y));
        outColor = vec4(gold * vColor.a, vColor.a);
    } else {
        float r = dot(d, d);
        float a = exp(-r * 4.0) * (1.0 - min(r, 1.0)) * vColor.a;
        outColor = vec4(vColor.rgb * a * 1.6, 0.0);
    }
}
)";

constexpr float kPi = 3.14159265358979f;
constexpr GLenum kFrontFace = GL_CCW;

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

// View of an eye looking at a target, in the engine's left-handed world (as the cameras see it).
void lookAt(Vec3 eye, Vec3 target, Vec3 up, float* out) {
    const Vec3 f = (target - eye).normalized();
    const Vec3 r = up.cross(f).normalized();
    const Vec3 u = f.cross(r);
    const float vm[16] = {r.x, u.x, -f.x, 0, r.y, u.y, -f.y, 0, r.z, u.z, -f.z, 0, -r.dot(eye), -u.dot(eye), f.dot(eye), 1};
    std::copy(vm, vm + 16, out);
}

void perspective(float fovDegrees, float aspect, float n, float fa, float* out) {
    const float t = 1.0f / std::tan(fovDegrees * kPi / 360.0f);
    const float pm[16] = {t / aspect, 0, 0, 0, 0, t, 0, 0, 0, 0, (fa + n) / (n - fa), -1, 0, 0, 2 * fa * n / (n - fa), 0};
    std::copy(pm, pm + 16, out);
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

Color mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

const Vec3 kSun = Vec3{0.38f, 1.0f, -0.52f}.normalized();

} // namespace

RoomRenderer::RoomRenderer() = default;

RoomRenderer::~RoomRenderer() {
    const GLuint buffers[] = {vbo_, ibo_, instances_, sparkVbo_, faceVbo_, faceIbo_};
    for (GLuint b : buffers)
        if (b) glDeleteBuffers(1, &b);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (sparkVao_) glDeleteVertexArrays(1, &sparkVao_);
    if (faceVao_) glDeleteVertexArrays(1, &faceVao_);
    if (shadowTex_) glDeleteTextures(1, &shadowTex_);
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (msColor_) glDeleteRenderbuffers(1, &msColor_);
    if (msDepth_) glDeleteRenderbuffers(1, &msDepth_);
    if (msFbo_) glDeleteFramebuffers(1, &msFbo_);
    if (sceneColor_) glDeleteTextures(1, &sceneColor_);
    if (sceneDepth_) glDeleteRenderbuffers(1, &sceneDepth_);
    if (sceneFbo_) glDeleteFramebuffers(1, &sceneFbo_);
    if (edgeVao_) glDeleteVertexArrays(1, &edgeVao_);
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
                        style_.colors.emplace_back(e["match"].get<std::string>(),
                                                   readColor(e.value("color", nlohmann::json()), Color::white()));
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
            wallMaterial_.roughness = j.value("wallRoughness", 0.85f);
            if (j.contains("screens") && j["screens"].is_array())
                for (const auto& e : j["screens"]) {
                    if (!e.is_object() || !e.contains("object") || !e["object"].is_string() || !e.contains("texture") ||
                        !e["texture"].is_string()) {
                        Log::warning("room style: a screen needs an \"object\" and a \"texture\" name; skipped");
                        continue;
                    }
                    CanvasTexture::Setup setup;
                    setup.object = e["object"].get<std::string>();
                    setup.texture = e["texture"].get<std::string>();
                    if (const auto& size = e.value("size", nlohmann::json());
                        size.is_array() && size.size() == 2 && size[0].is_number_integer() && size[1].is_number_integer()) {
                        setup.width = std::clamp(size[0].get<int>(), 16, 2048);
                        setup.height = std::clamp(size[1].get<int>(), 16, 2048);
                    }
                    if (e.contains("perSecond") && e["perSecond"].is_number())
                        setup.perSecond = std::clamp(e["perSecond"].get<float>(), 0.1f, 60.0f);
                    screens_.push_back(std::make_unique<CanvasTexture>(setup));
                }
            if (j.contains("screenFont") && j["screenFont"].is_string()) screenFont_ = j["screenFont"].get<std::string>();
        }
    } else {
        Log::warning("room style: no sheet at \"" + styleFile.string() + "\"; default colours");
    }
    models_.load(styleFile.parent_path() / "models.json");
    styleDir_ = styleFile.parent_path();

    // Low; shaded without the sun's map (pictures); with it (Medium, High).
    const char* variants[] = {"#define CHEAP 1\n#define OCCLUSION 0\n#define SHADOWS 0\n",
                              "#define CHEAP 0\n#define OCCLUSION 1\n#define SHADOWS 0\n",
                              "#define CHEAP 0\n#define OCCLUSION 1\n#define SHADOWS 1\n"};
    for (std::size_t i = 0; i < std::size(variants); ++i) {
        const std::string head = std::string("#version 330 core\n") + variants[i] + kCommon;
        if (!programs_[i].build((head + kVertex).c_str(), (head + kFragment).c_str(), "room " + std::to_string(i))) return false;
    }
    if (!depthProgram_.build(kDepthVertex, kDepthFragment, "room depth") ||
        !sparkProgram_.build(kSparkVertex, kSparkFragment, "sparks") ||
        !edgeProgram_.build(kEdgeVertex, kEdgeFragment, "room edges") ||
        !screenProgram_.build(kScreenVertex, kScreenFragment, "room screens"))
        return false;
    // Unit cube centred at the origin, six faces with their normals.
    // Four corners a face, indexed: the software rasteriser shades each corner once.
    std::vector<float> v;
    std::vector<uint16_t> idx;
    auto face = [&](Vec3 n, Vec3 a, Vec3 b) {
        const Vec3 c = n * 0.5f;
        const Vec3 p[4] = {c - a * 0.5f - b * 0.5f, c + a * 0.5f - b * 0.5f, c + a * 0.5f + b * 0.5f, c - a * 0.5f + b * 0.5f};
        const auto first = static_cast<uint16_t>(v.size() / 6);
        for (const Vec3& q : p) v.insert(v.end(), {q.x, q.y, q.z, n.x, n.y, n.z});
        for (int i : {0, 1, 2, 0, 2, 3}) idx.push_back(static_cast<uint16_t>(first + i));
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
    glGenBuffers(1, &ibo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint16_t)), idx.data(), GL_STATIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(1);
    // Per box: its model matrix (four columns), colour and material.
    glGenBuffers(1, &instances_);
    glBindBuffer(GL_ARRAY_BUFFER, instances_);
    for (int c = 0; c < 6; ++c) {
        glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(c * 4 * sizeof(float)));
        glEnableVertexAttribArray(2 + c);
        glVertexAttribDivisor(2 + c, 1);
    }
    // The faces' corners (drawFaces): a buffer refilled every draw, indices four corners a face.
    glGenVertexArrays(1, &faceVao_);
    glGenBuffers(1, &faceVbo_);
    glGenBuffers(1, &faceIbo_);
    glBindVertexArray(faceVao_);
    glBindBuffer(GL_ARRAY_BUFFER, faceVbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, faceIbo_);
    const int sizes[] = {3, 3, 4, 4};
    for (int a = 0, at = 0; a < 4; at += sizes[a], ++a) {
        glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, sizeof(Corner), reinterpret_cast<void*>(at * sizeof(float)));
        glEnableVertexAttribArray(a);
    }
    glGenVertexArrays(1, &sparkVao_);
    glGenBuffers(1, &sparkVbo_);
    glBindVertexArray(sparkVao_);
    glBindBuffer(GL_ARRAY_BUFFER, sparkVbo_);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 10 * sizeof(float), nullptr);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 10 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, 10 * sizeof(float), reinterpret_cast<void*>(7 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glBindVertexArray(0);
    if (!screens_.empty()) {
        // The screens' canvases in the window's own skin and sheet, with the product pictures.
        screenUi_ = std::make_unique<UiRenderer>();
        if (!screenUi_->init(styleDir_ / screenFont_)) {
            Log::warning("room style: no font for the screens at \"" + (styleDir_ / screenFont_).string() +
                         "\"; screens stay plain");
            screenUi_.reset();
            screens_.clear();
        } else {
            screenUi_->loadSkin(styleDir_ / "ui_style.json");
            screenUi_->setPictures([this](std::string_view model) { return picture(model); });
            for (auto& screen : screens_) screen->loadSheet(styleDir_ / "ui_layout.json");
        }
    }
    return true;
}

GLuint RoomRenderer::screenTexture(std::string_view name) const {
    for (const auto& screen : screens_)
        if (screen->setup().texture == name) return screen->texture();
    return 0;
}

const CanvasTexture* RoomRenderer::screen(std::string_view name) const {
    for (const auto& screen : screens_)
        if (screen->setup().texture == name) return screen.get();
    return nullptr;
}

void RoomRenderer::redrawScreens(SceneManager& scenes) {
    if (!screenUi_) return;
    for (auto& screen : screens_) screen->redraw(scenes, *screenUi_);
}

void RoomRenderer::drawScreens(const Batches& b, const float* vp) {
    if (b.screens.empty()) return;
    glUseProgram(screenProgram_.id());
    glUniformMatrix4fv(screenProgram_.uniform("uViewProj"), 1, GL_FALSE, vp);
    glUniform1i(screenProgram_.uniform("uScreen"), 0);
    glActiveTexture(GL_TEXTURE0);
    std::vector<Instance> same;
    for (std::size_t i = 0; i < b.screens.size(); ++i) {
        if (i > 0 && b.screens[i].first == b.screens[i - 1].first) continue;
        same.clear();
        for (std::size_t k = i; k < b.screens.size(); ++k)
            if (b.screens[k].first == b.screens[i].first) same.push_back(b.screens[k].second);
        glBindTexture(GL_TEXTURE_2D, b.screens[i].first);
        drawBoxes(same);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

Color RoomRenderer::colorFor(const GameObject& o) const {
    Color base{0.6f, 0.6f, 0.62f, 1};
    for (const auto& [match, color] : style_.colors)
        if (o.name().find(match) != std::string::npos) {
            base = color;
            break;
        }
    if (const Renderer* r = o.getComponent<Renderer>()) base = mul(base, r->color());
    return base;
}

void RoomRenderer::drawBoxes(const std::vector<Instance>& boxes) {
    if (boxes.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, instances_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(boxes.size() * sizeof(Instance)), boxes.data(), GL_STREAM_DRAW);
    glDrawElementsInstanced(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(boxes.size()));
    boxes_ += static_cast<int>(boxes.size());
}

void RoomRenderer::drawFaces(const std::vector<Instance>& boxes, Facing facing, Vec3 toward, bool occlusion,
                             std::size_t flushParts) {
    if (boxes.empty()) return;
    // A software rasteriser pays per corner and per triangle on its one submitting thread, and
    // per instance more than for a plain list: the boxes go as one list of world-placed faces,
    // each box only with the faces turned towards the eye (or the sun), at most three of six.
    corners_.clear();
    corners_.reserve(boxes.size() * 12);
    for (const Instance& in : boxes) {
        const float* m = in.v;
        const Vec3 axis[3] = {{m[0], m[1], m[2]}, {m[4], m[5], m[6]}, {m[8], m[9], m[10]}};
        const Vec3 c{m[12], m[13], m[14]};
        // Occlusion baked per corner (Medium, High): a box darkens towards its foot (over its
        // lowest 40 cm) and near the floor.
        const float h = axis[1].length();
        const float rise = h / std::max(std::min(h, 0.4f), 1e-6f);
        for (int f = 0; f < 6; ++f) {
            const int k = f / 2;
            const float sign = f % 2 ? -1.0f : 1.0f;
            const Vec3 n = axis[k] * sign;
            const Vec3 centre = c + n * 0.5f;
            if (facing != Facing::All) {
                // The face's true normal (the other two axes' cross, as long as the face's area),
                // turned outwards.
                Vec3 g = axis[(k + 1) % 3].cross(axis[(k + 2) % 3]);
                if (g.dot(n) < 0) g = g * -1.0f;
                const Vec3 e = facing == Facing::Eye ? toward - centre : toward;
                const float d = g.dot(e);
                if (d <= 0) continue;
                if (faceCut_ > 0 && facing == Facing::Eye) {
                    // What the face covers on the screen: its area turned to the eye over the
                    // distance squared, in pixels (g.e / |e|^3 * metre^2), compared squared: under
                    // two pixels it is only cost.
                    const float e2 = e.dot(e);
                    if (d * d * faceCut_ * faceCut_ < 4.0f * e2 * e2 * e2) continue;
                }
            }
            // The unit cube's face corners (as the screens' cube has them): +x, -x, +y, -y, +z, -z.
            static const int kA[6] = {2, 2, 0, 0, 0, 0}, kB[6] = {1, 1, 2, 2, 1, 1};
            static const float kSa[6] = {1, -1, 1, 1, -1, 1}, kSb[6] = {1, 1, 1, -1, 1, 1};
            const Vec3 a = axis[kA[f]] * (0.5f * kSa[f]), b = axis[kB[f]] * (0.5f * kSb[f]);
            const Vec3 p[4] = {centre - a - b, centre + a - b, centre + a + b, centre - a + b};
            // Each corner's height in the box, 0 at its foot, 1 at its top.
            auto upOf = [&](float sa, float sb) {
                return 0.5f + 0.5f * ((k == 1 ? sign : 0.0f) + (kA[f] == 1 ? sa * kSa[f] : 0.0f) + (kB[f] == 1 ? sb * kSb[f] : 0.0f));
            };
            const float ups[4] = {upOf(-1, -1), upOf(1, -1), upOf(1, 1), upOf(-1, 1)};
            for (int i = 0; i < 4; ++i) {
                Corner q;
                q.v[0] = p[i].x;
                q.v[1] = p[i].y;
                q.v[2] = p[i].z;
                q.v[3] = n.x;
                q.v[4] = n.y;
                q.v[5] = n.z;
                std::copy(in.v + 16, in.v + 23, q.v + 6);
                float o = 1;
                if (occlusion) {
                    o = in.v[23] * (0.62f + 0.38f * std::clamp(ups[i] * rise, 0.0f, 1.0f));
                    o *= 0.8f + 0.2f * std::clamp(p[i].y * 3.0f, 0.0f, 1.0f);
                }
                q.v[13] = o;
                corners_.push_back(q);
            }
        }
    }
    boxes_ += static_cast<int>(boxes.size());
    if (corners_.empty()) return;
    const std::size_t quads = corners_.size() / 4;
    glBindVertexArray(faceVao_);
    if (quads > faceQuads_) {
        faceQuads_ = std::max(quads, faceQuads_ * 2);
        std::vector<uint32_t> idx;
        idx.reserve(faceQuads_ * 6);
        for (std::size_t q = 0; q < faceQuads_; ++q)
            for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) idx.push_back(static_cast<uint32_t>(4 * q) + i);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(), GL_STATIC_DRAW);
    }
    glBindBuffer(GL_ARRAY_BUFFER, faceVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners_.size() * sizeof(Corner)), corners_.data(), GL_STREAM_DRAW);
    // A software rasteriser bins every triangle on this thread and shades them on its own
    // threads only once the work is handed over (a flush): handed over in parts, the near boxes
    // are shaded while the far ones are still binned.
    const std::size_t parts = std::max<std::size_t>(1, std::min<std::size_t>(flushParts, quads / 512));
    for (std::size_t k = 0; k < parts; ++k) {
        const std::size_t from = quads * k / parts, to = quads * (k + 1) / parts;
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>((to - from) * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(from * 6 * sizeof(uint32_t)));
        if (k + 1 < parts) glFlush();
    }
    glBindVertexArray(vao_);
}

void RoomRenderer::drawCulled(Facing facing, Vec3 toward, bool occlusion) {
    const bool software = softwareGl();
    drawFaces(visible_, facing, toward, occlusion, software ? kFlushParts : 1);
    if (software) glFlush();
    drawFaces(crossing_, facing, toward, occlusion);
}

void RoomRenderer::advanceSparks(std::size_t first, float dt) {
    for (std::size_t i = first; i < sparks_.size(); ++i) {
        Spark& s = sparks_[i];
        const float g = s.coin ? 5.0f : 6.0f;
        s.position += s.velocity * dt + Vec3{0, -0.5f * g * dt * dt, 0};
        s.velocity.y -= g * dt;
        s.life -= dt;
    }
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
        // A burst drawn late (a script's frames go undrawn) starts as far into its flight as it has been.
        const float late = std::max(0.0f, Time::unscaledTime() - p->lastBurstAt());
        const std::size_t first = sparks_.size();
        const Vec3 at = p->transform().position();
        const bool coins = p->gameObject().name().find("Coin") != std::string::npos;
        const Color c = colorFor(p->gameObject());
        for (int i = 0; i < (coins ? 16 : 36); ++i) {
            if (coins) {
                const Vec3 v{(rand01() * 2 - 1) * 0.5f, 2.2f + rand01() * 1.2f, (rand01() * 2 - 1) * 0.5f};
                const float life = 1.0f + rand01() * 0.4f;
                sparks_.push_back({at + Vec3{0, 0.05f, 0}, v, life, life, {1, 0.85f, 0.3f, 1}, true});
            } else {
                const Vec3 v{rand01() * 2 - 1, 1.5f + rand01() * 2, rand01() * 2 - 1};
                const float life = 0.6f + rand01() * 0.6f;
                const Color glow{std::min(1.0f, c.r + 0.35f), std::min(1.0f, c.g + 0.3f), std::min(1.0f, c.b * 0.6f + 0.2f), 1};
                sparks_.push_back({at + Vec3{0, 0.1f, 0}, v, life, life, glow, false});
            }
        }
        if (late > 0) advanceSparks(first, late);
    }
}

Color RoomRenderer::linear(Color c) {
    // In linear light once a box (or a model part) on the CPU, not once a corner in the shader.
    return {std::pow(c.r, 2.2f), std::pow(c.g, 2.2f), std::pow(c.b, 2.2f), c.a};
}

RoomRenderer::Instance RoomRenderer::instance(const Mat4& m, Color c, const Material& mat, float ao) {
    return placed(m, linear(c), mat, ao);
}

RoomRenderer::Instance RoomRenderer::placed(const Mat4& m, Color lin, const Material& mat, float ao) {
    Instance i;
    std::copy(m.m, m.m + 16, i.v);
    i.v[16] = lin.r;
    i.v[17] = lin.g;
    i.v[18] = lin.b;
    i.v[19] = lin.a;
    i.v[20] = mat.roughness;
    i.v[21] = mat.metalness;
    i.v[22] = mat.emission;
    i.v[23] = ao;
    return i;
}

void RoomRenderer::push(Batches& out, const Mat4& m, Color c, const Material& mat, bool outline, Vec3 worldSize, float ao,
                        bool casts) const {
    pushPlaced(out, instance(m, c, mat, ao), outline, worldSize, casts);
}

void RoomRenderer::pushPlaced(Batches& out, const Instance& in, bool outline, Vec3 worldSize, bool casts) const {
    (in.v[19] < 0.99f ? out.clear : casts && !movingNow_ ? out.opaque : out.moving).push_back(in);
    if (!outline) return;
    out.outlined.push_back(in);
    Mat4 m;
    std::copy(in.v, in.v + 16, m.m);
    // The rim: the same box grown by a couple of centimetres on every side.
    auto grow = [](float s) { return s > 1e-4f ? (s + 0.025f) / s : 1.0f; };
    Mat4 g, rim;
    trs({}, Quat::identity(), {grow(worldSize.x), grow(worldSize.y), grow(worldSize.z)}, g.m);
    multiply(m.m, g.m, rim.m);
    Material glow;
    glow.emission = 0.8f;
    out.rims.push_back(instance(rim, style_.outlineColor, glow));
}

RoomRenderer::Mat4 RoomRenderer::viewProjection(const Camera& cam) {
    // View: the engine is left-handed (z forward); GL looks down -z.
    const Transform& ct = cam.transform();
    const Vec3 p = ct.position();
    const Quat q = ct.rotation();
    const Vec3 r = q * Vec3{1, 0, 0}, u = q * Vec3{0, 1, 0}, f = q * Vec3{0, 0, 1};
    Mat4 view;
    const float vm[16] = {r.x, u.x, -f.x, 0, r.y, u.y, -f.y, 0, r.z, u.z, -f.z, 0, -r.dot(p), -u.dot(p), f.dot(p), 1};
    std::copy(vm, vm + 16, view.m);
    Mat4 proj;
    perspective(cam.fieldOfView(), cam.aspect(), cam.nearClip(), cam.farClip(), proj.m);
    Mat4 vp;
    multiply(proj.m, view.m, vp.m);
    return vp;
}

RoomRenderer::Drive RoomRenderer::driveFor(const GameObject& o) {
    // The nearest holder (itself or above) with a "Fan" child drives the spin and the LEDs.
    for (const GameObject* g = &o; g; g = g->parentPtr())
        for (std::size_t i = 0; i < g->childCount(); ++i) {
            const GameObject* c = g->childPtr(i);
            if (!c || c->name() != "Fan") continue;
            const Quat q = c->transform().localRotation();
            // The fan's turn about its own axis (z), in degrees.
            const float angle = 2.0f * std::atan2(q.z, q.w) * 180.0f / kPi;
            fanAngles_[c->id()] = angle;
            auto last = lastFanAngles_.find(c->id());
            return {angle, last != lastFanAngles_.end() && std::fabs(last->second - angle) > 1e-3f};
        }
    return {};
}

const std::vector<RoomRenderer::PartPlace>& RoomRenderer::placesOf(const Model& model) const {
    // A part's place in its model and its colour in linear light never change: worked out once.
    auto [at, fresh] = partPlaces_.try_emplace(&model);
    if (fresh) {
        const auto& mats = models_.materials();
        for (const ModelPart& p : model.parts) {
            PartPlace place;
            trs(p.offset, Quat::fromEuler({0, p.turn, 0}), p.size, place.local.m);
            place.color = linear(mats[static_cast<std::size_t>(p.material)].color);
            at->second.push_back(place);
        }
    }
    return at->second;
}

void RoomRenderer::collectModel(const GameObject* o, const Model& model, const Mat4& base, Color tint, bool outline, Drive drive,
                                Batches& out, bool casts) const {
    const auto& mats = models_.materials();
    const auto& places = placesOf(model);
    const float scaleOf = std::sqrt(std::fabs(base.m[0] * base.m[0] + base.m[1] * base.m[1] + base.m[2] * base.m[2]));
    const Color tintLinear = linear(tint);
    static const float kDark = std::pow(0.35f, 2.2f); // an LED off, in linear light
    for (std::size_t i = 0; i < model.parts.size(); ++i) {
        const ModelPart& p = model.parts[i];
        const Material* mat = &mats[static_cast<std::size_t>(p.material)];
        Color c = mul(places[i].color, tintLinear);
        Material off;
        if (p.blinks) {
            // LEDs: off on a rig at rest, blinking in their own rhythm while it runs.
            const bool on = drive.running &&
                            std::fmod(time_ * (1.3f + 0.4f * static_cast<float>(i % 3)) + 0.37f * static_cast<float>(i), 1.0f) <
                                0.6f;
            if (!on && o) {
                off = *mat;
                off.emission = 0.04f;
                mat = &off;
                c = {c.r * kDark, c.g * kDark, c.b * kDark, c.a};
            }
        }
        Mat4 m;
        if (p.spins && drive.angle != 0) {
            Mat4 spin, moved;
            const Quat q = Quat::fromEuler({0, drive.angle, 0});
            // About the pivot: p' = pivot + q (p - pivot).
            const Vec3 shift = p.pivot - q * p.pivot;
            trs(shift, q, {1, 1, 1}, spin.m);
            multiply(spin.m, places[i].local.m, moved.m);
            multiply(base.m, moved.m, m.m);
        } else {
            multiply(base.m, places[i].local.m, m.m);
        }
        if (!mat->texture.empty() && o) {
            // A screen showing a canvas: drawn with its texture while there is one.
            if (const GLuint tex = screenTexture(mat->texture)) {
                out.screens.emplace_back(tex, placed(m, c, *mat));
                if (outline) out.outlined.push_back(out.screens.back().second);
                continue;
            }
        }
        // Turning parts (fans, inside their shrouds) cast no sun shadow: the map is kept while they
        // turn, and a rig starting or stopping does not draw it again.
        pushPlaced(out, placed(m, c, *mat), outline, p.size * scaleOf, casts && !p.spins);
    }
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
        auto shape = style_.shapes.find(o.name());
        const BoxCollider* box = o.getComponent<BoxCollider>();
        if (box || rend || shape != style_.shapes.end() || o.name() == "Fan") movingNow_ = moved(o);
        if (box) {
            collectBox(o, *box, outline, out);
        } else if (const Model* model = shape != style_.shapes.end() || o.name() == "Fan" ? models_.find(o.name()) : nullptr) {
            collectShape(o, shape != style_.shapes.end() ? &shape->second : nullptr, model, outline, out);
        } else if (shape != style_.shapes.end()) {
            collectShape(o, &shape->second, nullptr, outline, out);
        } else if (rend) {
            // A shown material without its own shape takes its parent's box (holograms).
            const Transform& tr = o.transform();
            GameObject* parent = o.parentPtr();
            const BoxCollider* pbox = parent ? parent->getComponent<BoxCollider>() : nullptr;
            Mat4 base, local, model;
            trs(tr.position(), tr.rotation(), tr.lossyScale(), base.m);
            const Vec3 size = pbox ? pbox->size() * 1.04f : Vec3{0.3f, 0.3f, 0.3f};
            trs(pbox ? pbox->center() : Vec3{0, 0.15f, 0}, Quat::identity(), size, local.m);
            multiply(base.m, local.m, model.m);
            Material glow;
            glow.emission = 0.5f;
            push(out, model, colorFor(o), glow, outline, size);
        }
        return true;
    });
}

bool RoomRenderer::moved(const GameObject& o) {
    // Where it stands, to the millimetre and a tenth of a degree. It counts as moving until it
    // has stood still for half a second: a body settling or nudged now and then does not make
    // the sun's map be drawn again every few frames.
    const Transform& tr = o.transform();
    const Vec3 p = tr.position(), s = tr.lossyScale();
    const Quat q = tr.rotation();
    const float parts[] = {p.x * 1000, p.y * 1000, p.z * 1000, q.x * 2000, q.y * 2000,
                           q.z * 2000, q.w * 2000, s.x * 1000, s.y * 1000, s.z * 1000};
    uint64_t key = 1469598103934665603ull;
    for (float f : parts) key = (key ^ static_cast<uint32_t>(std::lrint(f))) * 1099511628211ull;
    Placement now{key, kStillFrames, p};
    const auto last = lastPlacements_.find(o.id());
    if (last != lastPlacements_.end()) {
        now.stillFrames = last->second.key == key ? std::min(last->second.stillFrames + 1, kStillFrames) : 0;
        if (now.stillFrames < kStillFrames) now.restAt = last->second.restAt;
        // Gone a couple of centimetres from where it stood casting: the shadow it left there is
        // plainly wrong (once, as it goes). A nudge of a millimetre, a turn in place (a fan) wait
        // for the next map.
        const Vec3 d = p - now.restAt;
        now.away = now.stillFrames < kStillFrames && d.dot(d) > 0.02f * 0.02f;
        if (now.away && !last->second.away) castersLeft_ = true;
    }
    placements_[o.id()] = now;
    return now.stillFrames < kStillFrames;
}

void RoomRenderer::collectBox(const GameObject& o, const BoxCollider& box, bool outline, Batches& out) {
    const Transform& tr = o.transform();
    Mat4 base, local, model;
    trs(tr.position(), tr.rotation(), tr.lossyScale(), base.m);
    // A trigger shows as a see-through volume unless the style gives it a model (a floor mat).
    const Model* m = models_.find(o.name());
    if (m) {
        const Vec3 s = box.size();
        const Vec3 k{m->size.x > 0 ? s.x / m->size.x : 1, m->size.y > 0 ? s.y / m->size.y : 1,
                     m->size.z > 0 ? s.z / m->size.z : 1};
        trs(box.center(), Quat::identity(), k, local.m);
        multiply(base.m, local.m, model.m);
        const Renderer* r = o.getComponent<Renderer>();
        const bool drives = m->hasSpinning ||
                            std::any_of(m->parts.begin(), m->parts.end(), [](const ModelPart& p) { return p.blinks; });
        // The floor, like the walls on it, casts on nothing inside the room.
        collectModel(&o, *m, model, r ? r->color() : Color::white(), outline, drives ? driveFor(o) : Drive{}, out,
                     o.name() != style_.wallsAround);
    } else {
        trs(box.center(), Quat::identity(), box.size(), local.m);
        multiply(base.m, local.m, model.m);
        Color c = colorFor(o);
        if (box.isTrigger()) c.a = std::min(c.a, 0.35f);
        const bool frame = std::any_of(style_.frames.begin(), style_.frames.end(),
                                       [&](const std::string& f) { return o.name().find(f) != std::string::npos; });
        const Material plain;
        if (frame && !box.isTrigger()) {
            // Four posts and two plates in the box's local unit space.
            const float t = 0.08f;
            const Vec3 parts[6][2] = {
                {{-0.5f + t / 2, 0, -0.5f + t / 2}, {t, 1, t}}, {{0.5f - t / 2, 0, -0.5f + t / 2}, {t, 1, t}},
                {{-0.5f + t / 2, 0, 0.5f - t / 2}, {t, 1, t}},  {{0.5f - t / 2, 0, 0.5f - t / 2}, {t, 1, t}},
                {{0, -0.5f + t / 4, 0}, {1, t / 2, 1}},         {{0, 0.5f - t / 4, 0}, {1, t / 2, 1}}};
            for (const auto& part : parts) {
                Mat4 pm, pmw;
                trs(part[0], Quat::identity(), part[1], pm.m);
                multiply(model.m, pm.m, pmw.m);
                const Vec3 s = box.size();
                push(out, pmw, c, plain, outline, {s.x * part[1].x, s.y * part[1].y, s.z * part[1].z});
            }
        } else {
            push(out, model, c, plain, outline, box.size(), 1, o.name() != style_.wallsAround);
        }
    }
    if (o.name() == style_.wallsAround) collectRoom(o, box, out);
}

void RoomRenderer::collectRoom(const GameObject& floor, const BoxCollider& box, Batches& out) const {
    // Walls stand on the floor's edges; the furniture stands on its top.
    const Transform& tr = floor.transform();
    const Vec3 s = box.size();
    const Vec3 top = tr.position() + box.center() + Vec3{0, s.y / 2, 0};
    const float h = style_.wallHeight, th = 0.2f;
    const Vec3 walls[5][2] = {{{0, h + th / 2, 0}, {s.x + 2 * th, th, s.z + 2 * th}},
                              {{0, h / 2, s.z / 2 + th / 2}, {s.x + 2 * th, h, th}},
                              {{0, h / 2, -s.z / 2 - th / 2}, {s.x + 2 * th, h, th}},
                              {{s.x / 2 + th / 2, h / 2, 0}, {th, h, s.z}},
                              {{-s.x / 2 - th / 2, h / 2, 0}, {th, h, s.z}}};
    // The shell casts no sun shadow: the ceiling would put the whole room in its shade.
    for (const auto& w : walls) {
        Mat4 m;
        trs(top + w[0], Quat::identity(), w[1], m.m);
        push(out, m, style_.wallColor, wallMaterial_, false, w[1], 1, false);
    }
    const auto& mats = models_.materials();
    for (const ModelPart& p : models_.decor()) {
        Mat4 m;
        trs(top + p.offset, Quat::fromEuler({0, p.turn, 0}), p.size, m.m);
        const Material& mat = mats[static_cast<std::size_t>(p.material)];
        // Nor do the ceiling's lamps: they are the light, not something standing in it.
        push(out, m, mat.color, mat, false, p.size, 1, p.offset.y < h - 0.5f);
    }
}

void RoomRenderer::collectShape(const GameObject& o, const Shape* s, const Model* model, bool outline, Batches& out) {
    const Transform& tr = o.transform();
    Vec3 at = tr.position() + tr.rotation() * (s ? s->offset : Vec3{});
    if (s && s->bob) at.y += 0.08f * std::sin(time_ * 3.0f);
    Mat4 m;
    if (model) {
        // A model replaces the shape's boxes; it stands where the object is.
        trs(s && !s->extra.empty() ? tr.position() : at, tr.rotation(), tr.lossyScale(), m.m);
        const Renderer* r = o.getComponent<Renderer>();
        // A bobbing one moves every frame: it casts no shadow, as a moving object does not.
        collectModel(&o, *model, m, r ? r->color() : Color::white(), outline, Drive{}, out, !(s && s->bob));
        return;
    }
    const Material plain;
    trs(at, tr.rotation(), s->size, m.m);
    push(out, m, colorFor(o), plain, outline, s->size, 1, !s->bob);
    for (const auto& [size, offset] : s->extra) {
        trs(tr.position() + tr.rotation() * offset, tr.rotation(), size, m.m);
        push(out, m, colorFor(o), plain, false, size);
    }
    if (s->cross) {
        trs(at, tr.rotation() * Quat::fromEuler({0, 0, 90}), s->size, m.m);
        push(out, m, colorFor(o), plain, outline, s->size, 1, !s->bob);
    }
}

void RoomRenderer::lightMatrix(float* out) const {
    // The sun's view over the whole floor: orthographic, 23 m across.
    Mat4 view, proj;
    lookAt(kSun * 20.0f, {0, 0, 0}, {0, 0, 1}, view.m);
    const float half = 11.5f, n = 1.0f, f = 42.0f;
    const float pm[16] = {1 / half, 0, 0, 0, 0, 1 / half, 0, 0, 0, 0, -2 / (f - n), 0, 0, 0, -(f + n) / (f - n), 1};
    std::copy(pm, pm + 16, proj.m);
    multiply(proj.m, view.m, out);
}

bool RoomRenderer::ensureTargets(int width, int height, int samples, int shadowSize) {
    if (shadowSize > 0 && shadowSize != shadowSize_) {
        if (!shadowFbo_) glGenFramebuffers(1, &shadowFbo_);
        if (!shadowTex_) glGenTextures(1, &shadowTex_);
        glBindTexture(GL_TEXTURE_2D, shadowTex_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize, shadowSize, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Beyond the map's edge reads as depth 1: lit.
        const float border[4] = {1, 1, 1, 1};
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        shadowSize_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE ? shadowSize : -1;
        shadowDrawn_ = false;
        if (shadowSize_ < 0) Log::warning("room: no shadow map on this driver; drawn without shadows");
    }
    if (samples > 1 && (width != msWidth_ || height != msHeight_ || samples != msWanted_)) {
        msWanted_ = samples;
        GLint most = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &most);
        samples = std::min(samples, static_cast<int>(most));
        msWidth_ = width;
        msHeight_ = height;
        msSamples_ = -1;
        if (samples <= 1) return false;
        if (!msFbo_) glGenFramebuffers(1, &msFbo_);
        if (!msColor_) glGenRenderbuffers(1, &msColor_);
        if (!msDepth_) glGenRenderbuffers(1, &msDepth_);
        glBindRenderbuffer(GL_RENDERBUFFER, msColor_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, msDepth_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, msFbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepth_);
        const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // A driver without this sample count draws straight into the window from now on.
        msSamples_ = ok ? samples : -1;
        if (!ok) Log::warning("room: no " + std::to_string(samples) + "x multisampling on this driver; drawn without");
    }
    return samples > 1 && msSamples_ > 1;
}

void RoomRenderer::drawShadowMap(const Batches& b, const float* lightVP) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, shadowSize_, shadowSize_);
    glClear(GL_DEPTH_BUFFER_BIT);
    glUseProgram(depthProgram_.id());
    glUniformMatrix4fv(depthProgram_.uniform("uViewProj"), 1, GL_FALSE, lightVP);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    // Closed boxes: the faces turned to the sun are the nearest to it, the rest add no depth.
    // Boxes under a texel across leave no mark worth its corners.
    cull({&b.opaque}, lightVP, {}, 0, 23.0f / static_cast<float>(shadowSize_), false);
    drawCulled(Facing::Sun, kSun, false);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

const GlProgram& RoomRenderer::shading(bool shadows) const {
    if (quality_ == Quality::Low) return programs_[0];
    if (!shadows) return programs_[1];
    return programs_[2];
}

uint64_t RoomRenderer::casterKey(const std::vector<Instance>& casters) {
    // Placements to the millimetre: a body settling by less does not redraw the map.
    uint64_t h = 1469598103934665603ull ^ casters.size();
    for (const Instance& in : casters)
        for (int k = 0; k < 16; ++k) h = (h ^ static_cast<uint32_t>(std::lrint(in.v[k] * 1024.0f))) * 1099511628211ull;
    return h;
}

void RoomRenderer::cullAndSort(const Batches& b, const float* vp, Vec3 eye) {
    cull({&b.opaque, &b.moving}, vp, eye, pixelsPerUnit_, 0, true);
}

void RoomRenderer::cull(std::initializer_list<const std::vector<Instance>*> lists, const float* vp, Vec3 eye,
                        float pixelsPerUnit, float smallest, bool nearestFirst) {
    // The view's six planes from the projection's rows; a box goes when its bounding sphere lies
    // wholly outside one. The rest nearest first, so the depth test spares the shading of what is hidden.
    float planes[6][4];
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k) {
            planes[2 * i][k] = vp[k * 4 + 3] + vp[k * 4 + i];
            planes[2 * i + 1][k] = vp[k * 4 + 3] - vp[k * 4 + i];
        }
    for (auto& p : planes) {
        const float l = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (l > 0)
            for (float& x : p) x /= l;
    }
    struct Seen {
        float d2;
        bool whole; // wholly inside the view: its corners need no clipping
        const Instance* in;
    };
    std::vector<Seen> order;
    std::size_t total = 0;
    for (const auto* list : lists) total += list->size();
    order.reserve(total);
    auto take = [&](const std::vector<Instance>& list) {
        for (const Instance& in : list) {
            const float* m = in.v;
            const Vec3 c{m[12], m[13], m[14]};
            const float r = 0.5f * std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2] + m[4] * m[4] + m[5] * m[5] + m[6] * m[6] +
                                             m[8] * m[8] + m[9] * m[9] + m[10] * m[10]);
            bool inside = true, whole = true;
            for (const auto& p : planes) {
                const float d = p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3];
                if (d < -r) {
                    inside = false;
                    break;
                }
                whole = whole && d > r;
            }
            const float d2 = (c - eye).dot(c - eye);
            // Smaller than a pixel across (pixelsPerUnit_ says how large one is): no visible detail,
            // only the cost of its corners.
            if (inside && pixelsPerUnit > 0 && 2 * r * pixelsPerUnit < std::sqrt(d2)) inside = false;
            // Under `smallest` across (an orthographic view's texel): the same.
            if (2 * r < smallest) inside = false;
            if (inside) order.push_back({d2, whole, &in});
        }
    };
    for (const auto* list : lists) take(*list);
    if (nearestFirst) std::sort(order.begin(), order.end(), [](const Seen& x, const Seen& y) { return x.d2 < y.d2; });
    // Those crossing the view's edges go on their own: a software rasteriser sends every corner
    // of a list with one triangle to clip through its slow clipping path.
    visible_.clear();
    visible_.reserve(order.size());
    crossing_.clear();
    for (const Seen& s : order) (s.whole ? visible_ : crossing_).push_back(*s.in);
}

void RoomRenderer::drawScene(const Batches& b, const float* vp, Vec3 eye, bool shadows) {
    const GlProgram& program = shading(shadows);
    glUseProgram(program.id());
    glUniformMatrix4fv(program.uniform("uViewProj"), 1, GL_FALSE, vp);
    Mat4 light;
    lightMatrix(light.m);
    glUniformMatrix4fv(program.uniform("uLightVP"), 1, GL_FALSE, light.m);
    glUniform1i(program.uniform("uShadowMap"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadows ? shadowTex_ : 0);
    glUniform3f(program.uniform("uSun"), kSun.x, kSun.y, kSun.z);
    glUniform3f(program.uniform("uEye"), eye.x, eye.y, eye.z);
    const float fillAt[6] = {0, 2.8f, 0, 0, 2.8f, -5};
    const float fillColor[6] = {2.2f, 2.0f, 1.7f, 1.4f, 1.5f, 1.7f};
    glUniform3fv(program.uniform("uFillAt"), 2, fillAt);
    glUniform3fv(program.uniform("uFillColor"), 2, fillColor);
    cullAndSort(b, vp, eye);
    const bool occlusion = quality_ != Quality::Low;
    drawCulled(Facing::Eye, eye, occlusion);
    if (!b.outlined.empty()) {
        // Highlight: the grown boxes behind the object, then the object again over them.
        glDepthMask(GL_FALSE);
        drawFaces(b.rims, Facing::Eye, eye, occlusion);
        glDepthMask(GL_TRUE);
        // Same depth as the first pass: equal must pass for the object to show inside its rim.
        glDepthFunc(GL_LEQUAL);
        drawFaces(b.outlined, Facing::Eye, eye, occlusion);
        glDepthFunc(GL_LESS);
    }
}

void RoomRenderer::drawSparks(const std::vector<ParticleEffect*>& effects, float dt, const float* vp, float metre) {
    advanceSparks(0, dt);
    spawnBursts(effects);
    std::erase_if(sparks_, [](const Spark& s) { return s.life <= 0; });
    if (sparks_.empty()) return;
    std::vector<float> v;
    v.reserve(sparks_.size() * 10);
    for (std::size_t i = 0; i < sparks_.size(); ++i) {
        const Spark& s = sparks_[i];
        const float fade = std::min(1.0f, s.life / (0.35f * s.maxLife));
        const float size = s.coin ? 0.13f : 0.07f * (0.6f + 0.4f * s.life / s.maxLife);
        v.insert(v.end(), {s.position.x, s.position.y, s.position.z, s.color.r, s.color.g, s.color.b, s.coin ? 1.0f : fade, size,
                           s.coin ? 1.0f : 0.0f, time_ * 6.0f + static_cast<float>(i)});
    }
    glUseProgram(sparkProgram_.id());
    glUniformMatrix4fv(sparkProgram_.uniform("uViewProj"), 1, GL_FALSE, vp);
    // Points are given in metres: a metre's pixels at a metre turn them into pixels.
    glUniform1f(sparkProgram_.uniform("uPixelsPerUnit"), metre);
    glEnable(GL_PROGRAM_POINT_SIZE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); // coins cover, sparks add
    glDepthMask(GL_FALSE);
    glBindVertexArray(sparkVao_);
    glBindBuffer(GL_ARRAY_BUFFER, sparkVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(sparks_.size()));
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(vao_);
}

void RoomRenderer::draw(SceneManager& scenes, int width, int height, float dt) {
    boxes_ = 0;
    passTimes_ = {};
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    auto mark = [&](double& slot) {
        if (!passTiming_) return;
        glFinish();
        const Clock::time_point now = Clock::now();
        slot = std::chrono::duration<double, std::milli>(now - last).count();
        last = now;
    };
    time_ += dt;
    if (qualitySource_) {
        quality_ = static_cast<Quality>(std::clamp(qualitySource_(), 0, 2));
        if (quality_ > softwareCap_ && softwareGl()) {
            // Mesa's software rasteriser shades on the CPU: High's edge pass costs it more than a playable rate allows.
            if (!cappedSaid_) Log::info("room: software OpenGL; quality capped at Medium");
            cappedSaid_ = true;
            quality_ = softwareCap_;
        }
    }
    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    Camera* cam = Camera::current();
    if (!cam || width <= 0 || height <= 0) {
        glViewport(0, 0, std::max(width, 1), std::max(height, 1));
        glClearColor(style_.sky.r, style_.sky.g, style_.sky.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    if (screenUi_) {
        for (auto& screen : screens_) screen->update(scenes, *screenUi_, dt);
        mark(passTimes_.screens);
    }
    cam->setPixelSize(width, height);
    const Mat4 vp = viewProjection(*cam);

    Batches batches;
    std::vector<ParticleEffect*> effects;
    collect(scenes, *cam, batches, effects);
    lastFanAngles_.swap(fanAngles_);
    fanAngles_.clear();
    lastPlacements_.swap(placements_);
    // What stood still last frame and is not there now (destroyed, hidden) took its shadow along.
    for (const auto& [id, place] : placements_)
        if (place.stillFrames >= kStillFrames && !lastPlacements_.count(id)) {
            castersLeft_ = true;
            break;
        }
    placements_.clear();
    movingNow_ = false;
    mark(passTimes_.collect);

    if (quality_ != Quality::Low) ensureTargets(width, height, 0, quality_ == Quality::High ? 2048 : 1024);
    const bool shadows = quality_ != Quality::Low && shadowSize_ > 0;
    // High smooths its edges: multisampled on a GPU, where that costs little; on a software
    // rasteriser, which would do the depth and colour work four times, by the edge pass.
    const bool high = quality_ == Quality::High;
    const bool multisample = high && !softwareGl() && ensureTargets(width, height, 4, 0);
    const bool edges = high && !multisample && softwareGl() && ensureSceneTarget(width, height);

    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glBindVertexArray(vao_);
    if (shadows) {
        const uint64_t key = casterKey(batches.opaque) ^ static_cast<uint64_t>(shadowSize_);
        // A caster that left (started moving, gone) leaves a wrong shadow: drawn again now. One that
        // only joined (came to rest) lacks its shadow a little longer: a loaded room's parts come to
        // rest a few frames apart, and one map drawn once they all have serves them all.
        if (key != pendingKey_) {
            pendingKey_ = key;
            calmFrames_ = 0;
        } else {
            ++calmFrames_;
        }
        staleFrames_ = key == shadowKey_ ? 0 : staleFrames_ + 1;
        if (!shadowDrawn_ ||
            (key != shadowKey_ && (castersLeft_ || calmFrames_ >= kShadowCalm || staleFrames_ >= kShadowStale))) {
            Mat4 light;
            lightMatrix(light.m);
            drawShadowMap(batches, light.m);
            ++shadowDraws_;
            shadowKey_ = key;
            shadowDrawn_ = true;
        }
    }
    castersLeft_ = false;
    mark(passTimes_.shadow);
    glBindFramebuffer(GL_FRAMEBUFFER, multisample ? msFbo_ : edges ? sceneFbo_ : static_cast<GLuint>(target));
    glViewport(0, 0, width, height);
    glClearColor(style_.sky.r, style_.sky.g, style_.sky.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Closed boxes: their far faces are never seen (the cube winds clockwise, the view mirrors it).
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(kFrontFace);
    // A metre's height in pixels at a metre's distance: the projection's vertical scale (the
    // combined matrix's own shrinks as the view tilts).
    const float metre = 0.5f * static_cast<float>(height) / std::tan(cam->fieldOfView() * kPi / 360.0f);
    // Low also leaves out what is under three pixels across (chips, pins and screws far off),
    // and faces under two pixels of the screen (the sides of chips and sticks).
    pixelsPerUnit_ = metre / (quality_ == Quality::Low ? 3.0f : 1.0f);
    if (quality_ == Quality::Low) faceCut_ = metre * metre;
    drawScene(batches, vp.m, cam->transform().position(), shadows);
    pixelsPerUnit_ = 0;
    faceCut_ = 0;
    drawScreens(batches, vp.m);
    glDisable(GL_CULL_FACE);
    drawSparks(effects, dt, vp.m, metre);
    if (!batches.clear.empty()) {
        glUseProgram(shading(shadows).id());
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        // See-through: the far faces show through the near ones.
        drawFaces(batches.clear, Facing::All, {}, quality_ != Quality::Low);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    glBindVertexArray(0);
    mark(passTimes_.scene);
    if (multisample) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(target));
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    } else if (edges) {
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
        glViewport(0, 0, width, height);
        glDisable(GL_DEPTH_TEST);
        glUseProgram(edgeProgram_.id());
        glUniform1i(edgeProgram_.uniform("uColor"), 0);
        glUniform2f(edgeProgram_.uniform("uTexel"), 1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, sceneColor_);
        glBindVertexArray(edgeVao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        glBindTexture(GL_TEXTURE_2D, 0);
        glEnable(GL_DEPTH_TEST);
    }
    mark(passTimes_.resolve);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    // The room handed over now: shaded while the caller lays out and draws the UI.
    if (softwareGl()) glFlush();
}

bool RoomRenderer::ensureSceneTarget(int width, int height) {
    if (width == sceneWidth_ && height == sceneHeight_) return sceneOk_;
    sceneWidth_ = width;
    sceneHeight_ = height;
    if (!sceneFbo_) glGenFramebuffers(1, &sceneFbo_);
    if (!sceneColor_) glGenTextures(1, &sceneColor_);
    if (!sceneDepth_) glGenRenderbuffers(1, &sceneDepth_);
    if (!edgeVao_) glGenVertexArrays(1, &edgeVao_);
    glBindTexture(GL_TEXTURE_2D, sceneColor_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
    sceneOk_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!sceneOk_) Log::warning("room: no offscreen target on this driver; High drawn without the edge pass");
    return sceneOk_;
}

bool RoomRenderer::softwareGl() {
    if (software_ < 0) {
        const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        const std::string r = name ? name : "";
        software_ = r.find("llvmpipe") != std::string::npos || r.find("softpipe") != std::string::npos ||
                    r.find("Software") != std::string::npos;
    }
    return software_ == 1;
}

std::shared_ptr<Texture> RoomRenderer::pictureFor(std::string_view objectName, int size) {
    const Model* m = models_.find(objectName);
    return m ? picture(m->name, size) : nullptr;
}

std::shared_ptr<Texture> RoomRenderer::picture(std::string_view name, int size) {
    const std::string key = std::string(name) + "@" + std::to_string(size);
    if (auto it = pictures_.find(key); it != pictures_.end()) return it->second;
    const Model* model = models_.model(name);
    if (!model || size <= 0 || !programs_[1].id()) return nullptr;
    // Drawn at twice the size and averaged down: smooth edges without a multisampled target.
    const int big = size * 2;
    GLint target = 0, viewport[4] = {};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLuint fbo = 0, color = 0, depth = 0;
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &color);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, big, big);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, big, big);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    std::shared_ptr<Texture> tex;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        glViewport(0, 0, big, big);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // A three-quarter view from the front, the whole model in frame.
        const float radius = 0.5f * model->size.length();
        const Vec3 dir = Vec3{0.55f, 0.75f, -0.8f}.normalized();
        const float fov = 30;
        const float distance = radius / std::sin(fov * kPi / 360.0f) * 1.02f;
        Mat4 view, proj, vp;
        lookAt(dir * distance, {0, 0, 0}, {0, 1, 0}, view.m);
        perspective(fov, 1, distance * 0.1f, distance * 3, proj.m);
        multiply(proj.m, view.m, vp.m);
        Batches b;
        const Mat4 base;
        const float keep = time_;
        time_ = 0.1f;
        collectModel(nullptr, *model, base, Color::white(), false, Drive{0, true}, b);
        time_ = keep;
        const Quality q = quality_;
        quality_ = Quality::Medium; // occlusion, no shadow map
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glBindVertexArray(vao_);
        const int counted = boxes_;
        drawScene(b, vp.m, dir * distance, false);
        boxes_ = counted;
        glBindVertexArray(0);
        quality_ = q;
        std::vector<uint8_t> px(static_cast<std::size_t>(big) * big * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glReadPixels(0, 0, big, big, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        tex = std::make_shared<Texture>();
        tex->width = size;
        tex->height = size;
        tex->name = std::string(name);
        tex->rgba.resize(static_cast<std::size_t>(size) * size * 4);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                for (int c = 0; c < 4; ++c) {
                    // GL rows run bottom up; the picture's top row first.
                    int sum = 0;
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx)
                            sum += px[(static_cast<std::size_t>(big - 1 - (2 * y + dy)) * big + (2 * x + dx)) * 4 + c];
                    tex->rgba[(static_cast<std::size_t>(y) * size + x) * 4 + c] = static_cast<uint8_t>(sum / 4);
                }
    } else {
        Log::warning("room: cannot draw the picture of \"" + std::string(name) + "\" on this driver");
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glDeleteRenderbuffers(1, &color);
    glDeleteRenderbuffers(1, &depth);
    glDeleteFramebuffers(1, &fbo);
    pictures_[key] = tex;
    return tex;
}

} // namespace engine
