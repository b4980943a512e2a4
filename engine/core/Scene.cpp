/*
 * Gives each scene instance a serial, counted up from 1, and hands out its roots as a list of
 * handles.
 */
#include "engine/core/Scene.h"

#include "engine/core/GameObject.h"

namespace engine {
namespace {
uint64_t nextSerial() {
    static uint64_t serial = 0;
    return ++serial;
}
} // namespace

Scene::Scene(std::string name) : name_(std::move(name)), serial_(nextSerial()) {}

// Roots are destroyed while the scene's other members still exist.
Scene::~Scene() { roots_.clear(); }

// Returns a snapshot, so callers can add or destroy roots while walking it.
std::vector<Handle<GameObject>> Scene::rootObjects() const {
    std::vector<Handle<GameObject>> out;
    out.reserve(roots_.size());
    for (const auto& r : roots_) out.emplace_back(r.get());
    return out;
}

} // namespace engine
