#pragma once
// Draws the 3D world through the active Camera. Objects whose name has a model (models.json next
// to the style sheet) are drawn as that model's boxes scaled to their box collider; others as
// shaded boxes, named shapes from the style sheet, walls around the floor with the room's
// furniture, the "_OutlineSize" highlight as a rim, and ParticleEffect bursts as soft sparks and
// coins. Light: a sun with a shadow map, two fill lights, a sky/floor ambient with per-vertex
// occlusion, per-material roughness and metalness, shaded in linear light and written gamma
// corrected, through a multisampled target. Fans and LEDs under an object that has a "Fan" child
// spin and blink while that fan turns (a rig mining). Quality levels: 0 Low (no shadows, no
// occlusion, no multisampling), 1 Medium (a 1024 shadow map, one filtered tap; occlusion),
// 2 High (a 2048 shadow map, four filtered taps; occlusion; 4x multisampling).

#include "engine/core/Math.h"
#include "engine/core/ObjectId.h"
#include "engine/core/Texture.h"
#include "engine/gl/GlProgram.h"
#include "engine/render/ModelLibrary.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class SceneManager;
class GameObject;
class ParticleEffect;
class Camera;
class BoxCollider;

class RoomRenderer {
public:
    struct Shape {
        Vec3 size{0.2f, 0.2f, 0.2f};
        Vec3 offset{};
        bool cross = false;                       // two bars at right angles (fan blades) when there is no model
        bool bob = false;                         // floats up and down (guide arrows)
        std::vector<std::pair<Vec3, Vec3>> extra; // more boxes: size, offset (shelf frames)
    };
    struct Style {
        std::vector<std::pair<std::string, Color>> colors; // first name part that matches wins
        std::map<std::string, Shape, std::less<>> shapes;  // objects drawn without a collider
        std::vector<std::string> frames;                   // name parts drawn as open frames when they have no model
        std::string wallsAround = "Floor";
        float wallHeight = 3;
        Color wallColor{0.82f, 0.8f, 0.74f, 1};
        Color outlineColor{1, 0.62f, 0.1f, 1};
        Color sky{0.55f, 0.62f, 0.7f, 1};
    };
    enum class Quality { Low = 0, Medium = 1, High = 2 };

    RoomRenderer() = default;
    ~RoomRenderer();
    RoomRenderer(const RoomRenderer&) = delete;
    RoomRenderer& operator=(const RoomRenderer&) = delete;

    /// Builds the GL objects and reads the style sheet and the models beside it (missing files
    /// keep the defaults: plain boxes).
    bool init(const std::filesystem::path& styleFile);
    /// Draws one frame into the current framebuffer of `width` x `height` pixels; `dt` moves
    /// the sparks. Without an active camera it only clears.
    void draw(SceneManager& scenes, int width, int height, float dt);

    /// The quality level, read at the start of every frame (the game's graphics setting); on a
    /// software rasteriser the setting is capped at Low (setQuality is not).
    void setQualitySource(std::function<int()> source) { qualitySource_ = std::move(source); }
    void setQuality(Quality q) { quality_ = q; }
    Quality quality() const { return quality_; }

    /// The model's picture on a clear background (rendered on first use, then cached), or
    /// nullptr when there is no such model. Needs the GL context current.
    std::shared_ptr<Texture> picture(std::string_view modelName, int size = 128);
    /// Picture of the model an object of that name is drawn with, or nullptr.
    std::shared_ptr<Texture> pictureFor(std::string_view objectName, int size = 128);

    /// Boxes drawn by the last frame (the benchmark's sanity check).
    int lastBoxCount() const { return boxes_; }
    /// Live sparks.
    std::size_t sparkCount() const { return sparks_.size(); }
    const Style& style() const { return style_; }
    const ModelLibrary& models() const { return models_; }

    struct Mat4 {
        float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    };

private:
    struct Spark {
        Vec3 position;
        Vec3 velocity;
        float life;
        float maxLife;
        Color color;
        bool coin;
    };
    struct Instance {
        float v[24]; // model matrix (column-major), colour, roughness metalness emission occlusion
    };
    // What spins and blinks under one rig this frame.
    struct Drive {
        float angle = 0;
        bool running = false;
    };
    // This frame's boxes by pass; an outlined object's boxes are in `outlined` too, its rims in `rims`.
    struct Batches {
        std::vector<Instance> opaque, clear, outlined, rims;
    };
    static Instance instance(const Mat4& model, Color color, const Material& m, float ao = 1);
    static Mat4 viewProjection(const Camera& camera);
    void collect(SceneManager& scenes, const Camera& camera, Batches& out, std::vector<ParticleEffect*>& effects);
    void collectBox(const GameObject& object, const BoxCollider& box, bool outline, Batches& out);
    void collectShape(const GameObject& object, const Shape* shape, const Model* model, bool outline, Batches& out);
    void collectModel(const GameObject* object, const Model& model, const Mat4& base, Color tint, bool outline, Drive drive,
                      Batches& out) const;
    void collectRoom(const GameObject& floor, const BoxCollider& box, Batches& out) const;
    Drive driveFor(const GameObject& object);
    void push(Batches& out, const Mat4& m, Color c, const Material& mat, bool outline, Vec3 worldSize, float ao = 1) const;
    void drawBoxes(const std::vector<Instance>& boxes);
    void drawScene(const Batches& batches, const float* viewProj, Vec3 eye, bool shadows);
    void drawShadowMap(const Batches& batches, const float* lightVP);
    void drawSparks(const std::vector<ParticleEffect*>& effects, float dt, const float* viewProj, int height);
    Color colorFor(const GameObject& object) const;
    void spawnBursts(const std::vector<ParticleEffect*>& effects);
    bool ensureTargets(int width, int height, int samples, int shadowSize);
    void lightMatrix(float* out) const;
    bool softwareGl();

    GlProgram program_, depthProgram_, sparkProgram_;
    GLuint vao_ = 0, vbo_ = 0, ibo_ = 0, instances_ = 0;
    GLuint sparkVao_ = 0, sparkVbo_ = 0;
    GLuint shadowFbo_ = 0, shadowTex_ = 0;
    int shadowSize_ = 0;
    GLuint msFbo_ = 0, msColor_ = 0, msDepth_ = 0;
    int msWidth_ = 0, msHeight_ = 0, msSamples_ = 0, msWanted_ = 0;
    Style style_;
    ModelLibrary models_;
    Material wallMaterial_{};
    std::function<int()> qualitySource_;
    Quality quality_ = Quality::High;
    Quality softwareCap_ = Quality::Low;
    int software_ = -1;
    bool cappedSaid_ = false;
    std::unordered_map<ObjectId, int> bursts_;
    std::unordered_map<ObjectId, float> fanAngles_, lastFanAngles_;
    std::map<std::string, std::shared_ptr<Texture>, std::less<>> pictures_;
    std::vector<Spark> sparks_;
    float time_ = 0;
    int boxes_ = 0;
    uint32_t rng_ = 12345;
};

} // namespace engine
