#pragma once
// The room's models as data: materials (sRGB colour, roughness, metalness, glow) and, per model,
// boxes in metres around its object's box centre. A model is found by its object's exact name
// first, then by the first kind whose name part the object's name contains. Headless builds
// never load it; the desktop renderers draw from it.

#include "engine/core/Math.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct Material {
    Color color = Color::white();
    float roughness = 0.6f;
    float metalness = 0;
    float emission = 0;  // > 0 glows with its own colour
    std::string texture; // a screen: shows the texture of that name on its front (-z) face while there is one
};

struct ModelPart {
    Vec3 size{0.1f, 0.1f, 0.1f};
    Vec3 offset{};
    float turn = 0;     // degrees about y, before placing
    int material = 0;   // index into ModelLibrary::materials()
    bool spins = false; // turns about `pivot` (y axis) with its rig's fans
    Vec3 pivot{};
    bool blinks = false; // an LED: lit and blinking while its rig runs
};

struct Model {
    std::string name;
    Vec3 size{1, 1, 1}; // the size it was made at; drawn scaled to its object's box
    std::vector<ModelPart> parts;
    bool hasSpinning = false;
};

class ModelLibrary {
public:
    /// Reads a models file; false (logged, library left empty) when it is missing or malformed.
    bool load(const std::filesystem::path& file);
    bool empty() const { return models_.empty(); }

    /// The model for an object name, or nullptr.
    const Model* find(std::string_view objectName) const;
    /// The model of that exact name, or nullptr.
    const Model* model(std::string_view name) const;
    const std::vector<Material>& materials() const { return materials_; }
    /// Fixed room furniture, in metres above the floor's top centre.
    const std::vector<ModelPart>& decor() const { return decor_; }
    const std::map<std::string, Model, std::less<>>& models() const { return models_; }

private:
    std::vector<Material> materials_;
    std::map<std::string, int, std::less<>> materialIndex_;
    std::map<std::string, Model, std::less<>> models_;
    std::vector<std::pair<std::string, std::string>> kinds_; // name part → model name
    std::vector<ModelPart> decor_;
};

} // namespace engine
