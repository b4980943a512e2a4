/*
 * Looks up and stores named floats in one map, where absence means the property does not exist.
 */
#include "engine/render/Renderer.h"

namespace engine {

bool Renderer::hasFloat(std::string_view name) const { return floats_.find(name) != floats_.end(); }

std::optional<float> Renderer::getFloat(std::string_view name) const {
    auto it = floats_.find(name);
    if (it == floats_.end()) return std::nullopt;
    return it->second;
}

// Overwriting builds no key string; only a new name is copied.
void Renderer::setFloat(std::string_view name, float value) {
    auto it = floats_.find(name);
    if (it == floats_.end()) floats_.emplace(std::string(name), value);
    else it->second = value;
}

} // namespace engine
