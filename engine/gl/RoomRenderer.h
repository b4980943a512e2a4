#pragma once
// Draws the 3D world through the active Camera. Objects whose name has a model (models.json next
// to the style sheet) are drawn as that model's boxes scaled to their box collider; others as
// shaded boxes, named shapes from the style sheet, walls around the floor with the room's
// furniture, the "_OutlineSize" highlight as a rim, and ParticleEffect bursts as soft sparks and
// coins. Light: a sun with a shadow map, two fill lights, a sky/floor ambient with per-vertex
// occlusion, per-material roughness and metalness, shaded in linear light and written gamma
// corrected. Fans and LEDs under an object that has a "Fan" child spin and blink while that fan
// turns (a rig mining). A material naming a texture shows that screen's canvas (the style
// sheet's "screens", see CanvasTexture). Quality levels: 0 Low (no shadows, no occlusion, no
// edge smoothing), 1 Medium (a 1024 shadow map; occlusion), 2 High (a 2048 shadow map;
// occlusion; edges smoothed: 4x multisampling on a GPU, the edge pass on a software rasteriser).
// The sun's map is drawn again only when a shadow caster moved (casters coming to rest taken in
// together); boxes outside the view or smaller than a pixel (three at Low) are not drawn, the rest
// nearest first, as world-placed faces turned to the eye (see README.md).

#include "engine/core/Math.h"
#include "engine/core/ObjectId.h"
#include "engine/core/Texture.h"
#include "engine/gl/CanvasTexture.h"
#include "engine/gl/GlProgram.h"
#include "engine/render/ModelLibrary.h"

#include <filesystem>
#include <functional>
#include <initializer_list>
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
class UiRenderer;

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

    RoomRenderer();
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
    /// software rasteriser the setting is capped at Medium (setQuality is not).
    void setQualitySource(std::function<int()> source) { qualitySource_ = std::move(source); }
    void setQuality(Quality q) { quality_ = q; }
    Quality quality() const { return quality_; }

    /// The model's picture on a clear background (rendered on first use, then cached), or
    /// nullptr when there is no such model. Needs the GL context current.
    std::shared_ptr<Texture> picture(std::string_view modelName, int size = 128);
    /// Picture of the model an object of that name is drawn with, or nullptr.
    std::shared_ptr<Texture> pictureFor(std::string_view objectName, int size = 128);

    /// Milliseconds the last frame spent per pass, when pass timing is on.
    struct PassTimes {
        double collect = 0; // the walk over the scene (CPU)
        double shadow = 0;  // the sun's depth map
        double scene = 0;   // the shaded room, sparks and clear boxes
        double resolve = 0; // the multisample resolve or the edge pass
        double screens = 0; // canvases drawn into their textures (a few times a second)
    };
    /// Finishes the GL work after every pass to time it (the benchmark's breakdown; it stalls
    /// the pipeline, so off in the game).
    void setPassTiming(bool on) { passTiming_ = on; }
    const PassTimes& lastPassTimes() const { return passTimes_; }
    /// The texture a screen shows (the style sheet's "screens": a UI tree drawn a few times a
    /// second), 0 while it has not been drawn or its tree is gone.
    GLuint screenTexture(std::string_view name) const;
    const CanvasTexture* screen(std::string_view name) const;
    /// Draws every screen's canvas now (a canvas that just changed, a test).
    void redrawScreens(SceneManager& scenes);
    /// Boxes drawn by the last frame (the benchmark's sanity check).
    int lastBoxCount() const { return boxes_; }
    /// Times the sun's map was drawn so far.
    int shadowDraws() const { return shadowDraws_; }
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
        std::vector<Instance> opaque, moving, clear, outlined, rims; // moving: opaque, casting no shadow
        std::vector<std::pair<GLuint, Instance>> screens;            // faces showing a canvas texture
    };
    static Instance instance(const Mat4& model, Color color, const Material& m, float ao = 1);
    static Instance placed(const Mat4& model, Color linearColor, const Material& m, float ao = 1);
    static Color linear(Color c);
    // A model part's matrix in its model and its colour in linear light, per model (worked out once).
    struct PartPlace {
        Mat4 local;
        Color color;
    };
    mutable std::unordered_map<const Model*, std::vector<PartPlace>> partPlaces_;
    const std::vector<PartPlace>& placesOf(const Model& model) const;
    void pushPlaced(Batches& out, const Instance& in, bool outline, Vec3 worldSize, bool casts) const;
    static Mat4 viewProjection(const Camera& camera);
    void collect(SceneManager& scenes, const Camera& camera, Batches& out, std::vector<ParticleEffect*>& effects);
    void collectBox(const GameObject& object, const BoxCollider& box, bool outline, Batches& out);
    void collectShape(const GameObject& object, const Shape* shape, const Model* model, bool outline, Batches& out);
    void collectModel(const GameObject* object, const Model& model, const Mat4& base, Color tint, bool outline, Drive drive,
                      Batches& out, bool casts = true) const;
    void collectRoom(const GameObject& floor, const BoxCollider& box, Batches& out) const;
    Drive driveFor(const GameObject& object);
    void push(Batches& out, const Mat4& m, Color c, const Material& mat, bool outline, Vec3 worldSize, float ao = 1,
              bool casts = true) const;
    void drawBoxes(const std::vector<Instance>& boxes); // instanced unit cubes: the screens' faces
    // A face's corner in the world: position, the box's axis (normal), linear colour, roughness
    // metalness emission occlusion.
    struct Corner {
        float v[14];
    };
    enum class Facing { All, Eye, Sun }; // which faces: all, those turned to an eye point, to the sun's direction
    // `parts` > 1 hands the list to a software rasteriser's shading threads in that many pieces.
    void drawFaces(const std::vector<Instance>& boxes, Facing facing, Vec3 toward, bool occlusion, std::size_t parts = 1);
    // What the last cull kept: the boxes wholly inside the view in parts, then those crossing its edges.
    void drawCulled(Facing facing, Vec3 toward, bool occlusion);
    GLuint faceVao_ = 0, faceVbo_ = 0, faceIbo_ = 0;
    std::size_t faceQuads_ = 0;
    static constexpr std::size_t kFlushParts = 4;
    std::vector<Corner> corners_;
    void drawScene(const Batches& batches, const float* viewProj, Vec3 eye, bool shadows);
    void drawShadowMap(const Batches& batches, const float* lightVP);
    void drawScreens(const Batches& batches, const float* viewProj);
    // `metre`: a metre's height in pixels at a metre's distance.
    void drawSparks(const std::vector<ParticleEffect*>& effects, float dt, const float* viewProj, float metre);
    Color colorFor(const GameObject& object) const;
    void advanceSparks(std::size_t first, float dt);
    void spawnBursts(const std::vector<ParticleEffect*>& effects);
    bool ensureTargets(int width, int height, int samples, int shadowSize);
    void lightMatrix(float* out) const;
    bool softwareGl();

    // The shaded boxes' variants: 0 Low, 1 without the sun's map, 2 with it.
    GlProgram programs_[3];
    GlProgram depthProgram_, sparkProgram_, edgeProgram_, screenProgram_;
    const GlProgram& shading(bool shadows) const;
    GLuint vao_ = 0, vbo_ = 0, ibo_ = 0, instances_ = 0;
    GLuint sparkVao_ = 0, sparkVbo_ = 0;
    GLuint shadowFbo_ = 0, shadowTex_ = 0;
    int shadowSize_ = 0;
    GLuint msFbo_ = 0, msColor_ = 0, msDepth_ = 0;
    int msWidth_ = 0, msHeight_ = 0, msSamples_ = 0, msWanted_ = 0;
    // High on a software rasteriser: drawn here, then through the edge pass into the target.
    GLuint sceneFbo_ = 0, sceneColor_ = 0, sceneDepth_ = 0, edgeVao_ = 0;
    int sceneWidth_ = 0, sceneHeight_ = 0;
    bool sceneOk_ = false;
    bool ensureSceneTarget(int width, int height);
    // The sun's map is drawn again only when a shadow caster moved (or the map changed size).
    uint64_t shadowKey_ = 0;
    bool shadowDrawn_ = false;
    int shadowDraws_ = 0;
    // Casters that only joined (came to rest) are drawn into the map once the casters have not
    // changed for kShadowCalm frames, or kShadowStale frames after the first change; one that
    // left (castersLeft_: started moving, gone) at once.
    static constexpr int kShadowCalm = 6, kShadowStale = 20;
    uint64_t pendingKey_ = 0;
    int calmFrames_ = 0, staleFrames_ = 0;
    bool castersLeft_ = false;
    static uint64_t casterKey(const std::vector<Instance>& casters);
    // This frame's boxes inside the camera's view, nearest first.
    std::vector<Instance> visible_, crossing_; // wholly inside the view, crossing its edges
    float pixelsPerUnit_ = 0; // a pixel's worth at one metre, for dropping boxes too small to see; 0 keeps all
    float faceCut_ = 0;       // Low: a metre's pixels at a metre, squared, for dropping faces under two pixels; 0 keeps all
    void cullAndSort(const Batches& batches, const float* viewProj, Vec3 eye);
    // The boxes of `lists` inside the view into visible_ (wholly) and crossing_ (across its edges),
    // without those under a pixel (pixelsPerUnit at one metre) or under `smallest` metres across.
    void cull(std::initializer_list<const std::vector<Instance>*> lists, const float* viewProj, Vec3 eye, float pixelsPerUnit,
              float smallest, bool nearestFirst);
    Style style_;
    ModelLibrary models_;
    std::filesystem::path styleDir_;
    std::string screenFont_ = "../fonts/DejaVuSans.ttf";
    std::vector<std::unique_ptr<CanvasTexture>> screens_;
    std::unique_ptr<UiRenderer> screenUi_;
    Material wallMaterial_{};
    std::function<int()> qualitySource_;
    Quality quality_ = Quality::High;
    Quality softwareCap_ = Quality::Medium;
    int software_ = -1;
    bool cappedSaid_ = false;
    std::unordered_map<ObjectId, int> bursts_;
    std::unordered_map<ObjectId, float> fanAngles_, lastFanAngles_;
    // Objects that moved since the last frame (turning fans, a carried part) cast no shadow until
    // they stand still again: the sun's map is kept while only they move.
    struct Placement {
        uint64_t key = 0;
        int stillFrames = 0;
        Vec3 restAt{};     // where it last stood still
        bool away = false; // moving, and a couple of centimetres from there
    };
    std::unordered_map<ObjectId, Placement> placements_, lastPlacements_;
    static constexpr int kStillFrames = 30; // half a second at 60 fps
    bool movingNow_ = false;
    bool moved(const GameObject& object);
    std::map<std::string, std::shared_ptr<Texture>, std::less<>> pictures_;
    std::vector<Spark> sparks_;
    float time_ = 0;
    int boxes_ = 0;
    bool passTiming_ = false;
    PassTimes passTimes_;
    uint32_t rng_ = 12345;
};

} // namespace engine
