#pragma once
// Free shortcuts to the running Engine's SceneManager finders.

#include "engine/core/SceneManager.h"

namespace engine {

/// First component of type T on an active object of the loaded scenes.
template <class T> T* findObjectOfType(bool includeInactive = false) {
    return SceneManager::get().findObjectOfType<T>(includeInactive);
}
template <class T> std::vector<T*> findObjectsOfType(bool includeInactive = false) {
    return SceneManager::get().findObjectsOfType<T>(includeInactive);
}
/// First active object named `name`.
inline Handle<GameObject> findByName(std::string_view name) { return SceneManager::get().findByName(name); }
/// First active object tagged `tag`.
inline Handle<GameObject> findWithTag(std::string_view tag) { return SceneManager::get().findWithTag(tag); }
inline std::vector<Handle<GameObject>> findAllWithTag(std::string_view tag) { return SceneManager::get().findAllWithTag(tag); }

} // namespace engine
