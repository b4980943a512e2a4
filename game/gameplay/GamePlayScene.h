#pragma once
// Builds the "GamePlay" scene: the room (floor, storage spots, rig slots, the desk computer, the
// sale zone, guide arrows), the player, the HUD, the store page and the product templates, all
// from the content file "game/GamePlay".

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"

#include <cstdint>

namespace engine {
class Scene;
class SceneManager;
} // namespace engine
struct GameContent;
struct ProductInfo;

class GamePlayScene {
public:
    static constexpr const char* kName = "GamePlay";
    /// Layer of the player's own collider, which the aim ray skips.
    static constexpr int kPlayerLayer = 9;

    /// Registers the scene's builder under "GamePlay".
    static void Register(engine::SceneManager& scenes);
    /// Builds the scene's objects in the active scene.
    static void Build(engine::Scene& scene);
    /// Same, from given content.
    static void Build(const GameContent& content);
    /// One product's boxed object tree, as the store delivers it; the box is returned hidden.
    /// Unboxed: the part alone, hidden, for a part restored out of its box.
    static engine::Handle<engine::GameObject> BuildProduct(const ProductInfo& product, engine::Handle<engine::GameObject> parent,
                                                           bool boxed = true);
};
