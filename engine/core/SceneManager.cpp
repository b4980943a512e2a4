/*
 * Switches scenes and walks the objects in them. loadScene and loadSceneAsync only record a
 * request; applyPending later passes it to activate, which tears down the old scenes, runs the
 * registered builder and raises the events. The survivors' scene is kept outside the scene list,
 * so a load leaves it alone, while searches and unloadAll include it. The find methods go through
 * forEachObject, which holds handles rather than pointers because callbacks may destroy objects
 * during the walk.
 */
#include "engine/core/SceneManager.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <utility>

namespace engine {
namespace {

// Destroys every root of `scene`, also roots that teardown callbacks add meanwhile.
void destroyAllRoots(Scene& scene) {
    // The limit of 64 passes keeps a teardown callback that adds a new root every time from
    // looping forever.
    for (int guard = 0; guard < 64; ++guard) {
        std::vector<Handle<GameObject>> roots = scene.rootObjects();
        if (roots.empty()) return;
        for (Handle<GameObject>& h : roots) GameObject::destroyImmediate(h);
    }
}

// The first object `accept` takes, in forEachObject's order.
Handle<GameObject> findFirst(SceneManager& scenes, const std::function<bool(const GameObject&)>& accept) {
    Handle<GameObject> found;
    scenes.forEachObject([&](GameObject& o) {
        if (!accept(o)) return true;
        found = o.handle();
        return false;
    });
    return found;
}

} // namespace

// An empty scene is active from the start, so root objects created before the first load have
// somewhere to go.
SceneManager::SceneManager() : survivors_(std::make_unique<Scene>(kSurvivorsScene)) {
    scenes_.push_back(std::make_unique<Scene>("Untitled"));
    active_ = scenes_.back().get();
}

SceneManager::~SceneManager() = default;

SceneManager& SceneManager::get() { return Engine::get().scenes(); }

void SceneManager::registerScene(std::string name, std::function<void(Scene&)> builder) {
    builders_[std::move(name)] = std::move(builder);
}

bool SceneManager::hasScene(std::string_view name) const { return builders_.find(name) != builders_.end(); }

std::vector<std::string> SceneManager::sceneNames() const {
    std::vector<std::string> out;
    for (const auto& [name, b] : builders_) out.push_back(name);
    return out;
}

bool SceneManager::canLoad(std::string_view name) const {
    if (hasScene(name)) return true;
    Log::error("Scene '" + std::string(name) + "' couldn't be loaded because it has not been registered");
    return false;
}

void SceneManager::loadScene(std::string_view name) {
    // There is one slot: a second request before the next applyPending replaces the first.
    if (canLoad(name)) pending_ = std::string(name);
}

std::shared_ptr<AsyncLoad> SceneManager::loadSceneAsync(std::string_view name) {
    if (!canLoad(name)) return nullptr;
    auto op = std::make_shared<AsyncLoad>(std::string(name));
    // The queue and the caller share this object, and applyPending writes the progress into it.
    asyncLoads_.push_back(op);
    return op;
}

std::vector<Scene*> SceneManager::loadedScenes() const {
    std::vector<Scene*> out;
    for (const auto& s : scenes_) out.push_back(s.get());
    return out;
}

void SceneManager::applyPending() {
    // Only loads asked for before this frame; those asked for while a scene loads wait a frame.
    std::optional<std::string> pending = std::exchange(pending_, std::nullopt);
    // Background loads go one at a time: a few frames to 0.9, then wait for permission.
    if (!asyncLoads_.empty()) {
        std::shared_ptr<AsyncLoad> op = asyncLoads_.front();
        if (op->progress_ < 0.9f) {
            // From 0, progress reads 0.3, 0.6 and 0.9 after three calls, and a fourth can
            // activate. The cap lands on exactly 0.9f, which ends this branch.
            op->progress_ = std::min(0.9f, op->progress_ + 0.3f);
        } else if (op->allow_) {
            // Leaves the queue before activation, since the builder and event listeners may queue
            // more loads. `op` keeps the object alive for the writes below.
            asyncLoads_.erase(asyncLoads_.begin());
            activate(op->sceneName_);
            op->progress_ = 1.0f;
            op->done_ = true;
        }
    }
    // Runs after the background load, so when both fall in the same frame the directly requested
    // scene is the one that stays.
    if (pending) activate(*pending);
}

// The order matters: the new scene is listed and made active, the old objects are destroyed, the
// builder fills the new scene, and only then do listeners hear of it.
void SceneManager::activate(const std::string& name) {
    auto it = builders_.find(name);
    if (it == builders_.end()) return;
    std::function<void(Scene&)> builder = it->second; // the builder may re-register

    // The local list keeps the old Scene objects alive until this function returns; `previous`
    // points to one of them and is still passed to activeSceneChanged.
    std::vector<std::unique_ptr<Scene>> old = std::move(scenes_);
    scenes_.clear();
    Scene* previous = active_;
    scenes_.push_back(std::make_unique<Scene>(name));
    Scene* next = scenes_.back().get();
    GameObject::structureChanged();
    // New objects made while the old scenes go down land in the new one.
    active_ = next;
    for (auto& s : old) {
        destroyAllRoots(*s);
        s->loaded_ = false;
    }
    if (builder) builder(*next);
    if (previous) activeSceneChanged.raise(*previous, *next);
    // unloadAll clears the loaded flag but keeps the Scene object, so if the builder or a listener
    // called it, this check skips sceneLoaded.
    if (next->isLoaded() && active_ == next) sceneLoaded.raise(*next);
}

void SceneManager::forEachObject(const std::function<bool(GameObject&)>& fn, bool includeInactive) {
    std::vector<Scene*> scenes = loadedScenes();
    scenes.push_back(survivors_.get());
    for (Scene* s : scenes) {
        std::vector<Handle<GameObject>> stack;
        std::vector<Handle<GameObject>> roots = s->rootObjects();
        // Pushed last to first, so that they pop in sibling order; the children below are pushed
        // the same way.
        for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back(*it);
        while (!stack.empty()) {
            Handle<GameObject> h = stack.back();
            stack.pop_back();
            GameObject* o = h.get();
            // The object was destroyed after its handle was pushed.
            if (!o) continue;
            if (!includeInactive && !o->activeSelf()) continue; // the whole subtree is inactive
            if (!fn(*o)) return;
            // The callback may have destroyed the object, so the pointer is fetched again.
            // Children are read only now, so those the callback added are visited too.
            if (!(o = h.get())) continue;
            for (std::size_t i = o->childCount(); i-- > 0;) stack.push_back(o->child(i));
        }
    }
}

Handle<GameObject> SceneManager::findByName(std::string_view name) {
    return findFirst(*this, [name](const GameObject& o) { return o.name() == name; });
}

Handle<GameObject> SceneManager::findWithTag(std::string_view tag) {
    return findFirst(*this, [tag](const GameObject& o) { return o.tag() == tag; });
}

// includeInactive keeps its default, so tagged objects that are inactive or below an inactive
// parent are left out.
std::vector<Handle<GameObject>> SceneManager::findAllWithTag(std::string_view tag) {
    std::vector<Handle<GameObject>> out;
    forEachObject([&](GameObject& o) {
        if (o.tag() == tag) out.push_back(o.handle());
        return true;
    });
    return out;
}

// Requests made so far are dropped first, so none is applied later. The Scene objects stay in the
// list and active_ stays valid, so teardown callbacks can still create roots, which
// destroyAllRoots collects. Survivors go last and are still there while the other scenes come
// down.
void SceneManager::unloadAll() {
    GameObject::structureChanged();
    pending_.reset();
    asyncLoads_.clear();
    for (auto& s : scenes_) {
        destroyAllRoots(*s);
        s->loaded_ = false;
    }
    destroyAllRoots(*survivors_);
}

} // namespace engine
