#pragma once
// Scenes of the running Engine: registered builders by name, the loaded scenes, the survivors'
// scene ("DontDestroyOnLoad") and finding objects across them. Loads are applied at the start of
// the next frame; they replace every loaded scene except the survivors'.

#include "engine/core/AsyncLoad.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Scene.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SceneManager {
public:
    /// Name of the scene that keeps objects across loads.
    static constexpr const char* kSurvivorsScene = "DontDestroyOnLoad";

    SceneManager();
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    /// The running Engine's scene manager.
    static SceneManager& get();

    /// Registers (or replaces) the builder that creates scene `name`'s objects.
    void registerScene(std::string name, std::function<void(Scene&)> builder);
    bool hasScene(std::string_view name) const;
    /// Names of the registered scenes, sorted.
    std::vector<std::string> sceneNames() const;
    /// Replaces all loaded scenes (but the survivors') with `name` at the next frame start.
    /// Unknown names are refused with an error line.
    void loadScene(std::string_view name);
    /// Same, in the background: see AsyncLoad. Unknown names give nullptr and an error line.
    std::shared_ptr<AsyncLoad> loadSceneAsync(std::string_view name);
    /// The scene new root objects go to.
    Scene* activeScene() { return active_; }
    /// The survivors' scene.
    Scene& survivorsScene() { return *survivors_; }
    /// Loaded scenes, survivors' excluded.
    std::vector<Scene*> loadedScenes() const;
    /// True while a load waits to be applied.
    bool loadPending() const { return pending_.has_value() || !asyncLoads_.empty(); }

    /// Raised after a scene has been loaded and its objects created.
    Event<const Scene&> sceneLoaded;
    /// Raised when the active scene changes: (previous, next).
    Event<const Scene&, const Scene&> activeSceneChanged;

    /// First component of type T on an active object (any object with includeInactive).
    template <class T> T* findObjectOfType(bool includeInactive = false);
    template <class T> std::vector<T*> findObjectsOfType(bool includeInactive = false);
    /// First active object with that name.
    Handle<GameObject> findByName(std::string_view name);
    /// First active object with that tag.
    Handle<GameObject> findWithTag(std::string_view tag);
    std::vector<Handle<GameObject>> findAllWithTag(std::string_view tag);
    /// Visits every object of the loaded scenes and the survivors' (depth first, scene order).
    /// Stop early by returning false.
    void forEachObject(const std::function<bool(GameObject&)>& fn, bool includeInactive = false);

    /// Frame phase: advances background loads and applies a pending load.
    void applyPending();
    /// Destroys every object of every scene, survivors' too (engine shutdown).
    void unloadAll();

private:
    // True when `name` is registered; otherwise logs why it cannot be loaded.
    bool canLoad(std::string_view name) const;
    void activate(const std::string& name);

    std::map<std::string, std::function<void(Scene&)>, std::less<>> builders_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    std::unique_ptr<Scene> survivors_;
    Scene* active_ = nullptr;
    std::optional<std::string> pending_;
    std::vector<std::shared_ptr<AsyncLoad>> asyncLoads_;
};

template <class T> T* SceneManager::findObjectOfType(bool includeInactive) {
    T* found = nullptr;
    forEachObject(
        [&](GameObject& o) {
            found = o.getComponent<T>();
            return found == nullptr;
        },
        includeInactive);
    return found;
}

template <class T> std::vector<T*> SceneManager::findObjectsOfType(bool includeInactive) {
    std::vector<T*> out;
    forEachObject(
        [&](GameObject& o) {
            for (T* t : o.getComponents<T>()) out.push_back(t);
            return true;
        },
        includeInactive);
    return out;
}

} // namespace engine
