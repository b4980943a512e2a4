#pragma once
// Draws the 3D world through the active Camera: every shown object with a box collider as a
// shaded box of that size, named shapes from the style sheet (fans, guide arrows, shelves), walls
// around the floor, the "_OutlineSize" highlight as a rim around its object, and ParticleEffect
// bursts as short-lived sparks. Colours come from the style sheet by name, tinted by the Renderer.

#include "engine/core/Math.h"
#include "engine/core/ObjectId.h"
#include "engine/gl/GlProgram.h"

#include <filesystem>
#include <map>
#include <unordered_map>
#include <optional>
#include <string>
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
        bool cross = false;  // two bars at right angles (fan blades)
        bool bob = false;    // floats up and down (guide arrows)
        std::vector<std::pair<Vec3, Vec3>> extra;  // more boxes: size, offset (shelf frames)
    };
    struct Style {
        std::vector<std::pair<std::string, Color>> colors;  // first name part that matches wins
        std::map<std::string, Shape, std::less<>> shapes;   // objects drawn without a collider
        std::vector<std::string> frames;  // name parts drawn as open frames (racks show what they hold)
        std::string wallsAround = "Floor";
        float wallHeight = 3;
        Color wallColor{0.82f, 0.8f, 0.74f, 1};
        Color outlineColor{1, 0.62f, 0.1f, 1};
        Color sky{0.55f, 0.62f, 0.7f, 1};
    };

    RoomRenderer() = default;
    ~RoomRenderer();
    RoomRenderer(const RoomRenderer&) = delete;
    RoomRenderer& operator=(const RoomRenderer&) = delete;

    /// Builds the GL objects and reads the style sheet (a missing sheet keeps the defaults).
    bool init(const std::filesystem::path& styleFile);
    /// Draws one frame into the current framebuffer of `width` x `height` pixels; `dt` moves
    /// the sparks. Without an active camera it only clears.
    void draw(SceneManager& scenes, int width, int height, float dt);
    /// Boxes drawn by the last frame (the benchmark's sanity check).
    int lastBoxCount() const { return boxes_; }
    /// Live sparks.
    std::size_t sparkCount() const { return sparks_.size(); }
    const Style& style() const { return style_; }

private:
    struct Mat4 {
        float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    };
    struct Spark {
        Vec3 position;
        Vec3 velocity;
        float life;
        Color color;
    };
    struct Instance {
        float v[20];  // model matrix (column-major), then colour
    };
    // This frame's boxes by pass; an outlined box is in its own pass and in `outlined` too.
    struct Batches {
        std::vector<Instance> opaque, clear, outlined;
        void push(const Mat4& model, Color color, bool outline);
    };
    static Instance instance(const Mat4& model, Color color);
    static Mat4 viewProjection(const Camera& camera);
    void collect(SceneManager& scenes, const Camera& camera, Batches& out, std::vector<ParticleEffect*>& effects);
    void collectBox(const GameObject& object, const BoxCollider& box, bool outline, Batches& out) const;
    void collectShape(const GameObject& object, const Shape& shape, bool outline, Batches& out) const;
    void drawBoxes(const std::vector<Instance>& boxes);
    void drawOutlines(const std::vector<Instance>& outlined);
    void drawSparks(const std::vector<ParticleEffect*>& effects, float dt);
    void drawTranslucent(const std::vector<Instance>& clear);
    Color colorFor(const GameObject& object) const;
    void spawnBursts(const std::vector<ParticleEffect*>& effects);

    GlProgram program_;
    GLuint vao_ = 0;
    GLuint vbo_ = 0;
    GLuint instances_ = 0;
    GLint uViewProj_ = -1;
    Style style_;
    std::unordered_map<ObjectId, int> bursts_;
    std::vector<Spark> sparks_;
    float time_ = 0;
    int boxes_ = 0;
    uint32_t rng_ = 12345;
};

} // namespace engine
