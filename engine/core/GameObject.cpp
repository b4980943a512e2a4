/*
 * Maintains the tree of scene objects: creation, reparenting, activation and destruction.
 * Ownership sits in the child lists and in the scenes' root lists, and a move is a detach()
 * followed by an attach(), which also keep the scene pointers and physics member counts in step.
 * Changes of the active flag spread down the tree through propagateActive(). Destruction runs the
 * callbacks first, then drops the ids from the registry, then takes the object out of its list and
 * hands its memory to the engine's grave. Callbacks can change the tree at nearly any point, so
 * walks hold handles and resolve them again after each call.
 */
#include "engine/core/GameObject.h"

#include "engine/core/ComponentAccess.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectRegistry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/routines/RoutineScheduler.h"
#include "engine/routines/TimedCalls.h"

#include <algorithm>

namespace engine {
namespace {

// Ends what runs on a component's behalf: its routines and timed calls.
void endRunning(ObjectId component) {
    // Engine::get() would build a default engine when none runs, so objects torn down after the
    // engine must stop here.
    if (!Engine::exists()) return;
    Engine::get().routines().stopAll(component);
    Engine::get().timedCalls().cancelAll(component);
}

// A copy as handles, because callbacks may add or remove components and so invalidate iterators
// into the object's own vector.
std::vector<Handle<Component>> componentHandles(const GameObject& o) {
    std::vector<Handle<Component>> out;
    out.reserve(o.components().size());
    for (const auto& c : o.components()) out.emplace_back(c.get());
    return out;
}

// Calls `fn` on each component of `objects` still alive when its turn comes (callbacks may
// destroy what comes later).
template <class F> void forEachLiveComponent(const std::vector<Handle<GameObject>>& objects, F&& fn) {
    for (const Handle<GameObject>& h : objects) {
        GameObject* o = h.get();
        if (!o) continue;
        // Handles are collected when the object's turn comes, so components that earlier callbacks
        // added to it are included.
        for (Handle<Component>& ch : componentHandles(*o))
            if (Component* c = ch.get()) fn(*c);
    }
}

} // namespace

GameObject::GameObject(std::string name) : Object(Kind::GameObject), name_(std::move(name)) {}

GameObject::~GameObject() {
    // Members are destroyed in reverse order of declaration, which would take the components
    // before the children. The explicit clears turn this round: the subtree goes while this
    // object's components still exist.
    destroyed_ = true;
    children_.clear();
    components_.clear();
}

Handle<GameObject> GameObject::create(std::string name, Handle<GameObject> parent) {
    Engine& engine = Engine::get();
    if (engine.shuttingDown()) {
        Log::warning("GameObject '" + name + "' not created: the engine is shutting down");
        return {};
    }
    std::unique_ptr<GameObject> obj(new GameObject(std::move(name)));
    GameObject* raw = obj.get();
    GameObject* p = parent.get();
    // A parent already in teardown counts as no parent, so the new object becomes a root of the
    // active scene.
    if (p && p->destroyed_) p = nullptr;
    Scene* scene = p ? p->scene_ : engine.scenes().activeScene();
    attach(std::move(obj), p, scene);
    return raw->handle();
}

void GameObject::setLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::warning("GameObject '" + name_ + "': layer " + std::to_string(layer) + " is outside 0..31");
        return;
    }
    // Setting the same layer again leaves layerVersion_ alone, so whoever compares versions sees
    // no change.
    if (layer_ == layer) return;
    layer_ = layer;
    ++layerVersion_;
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->activeSelf_) return false;
    return true;
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active || destroyed_) return;
    // The effective state is compared before and after. Under an inactive parent both are false,
    // so just the own flag changes and no callback runs.
    bool was = activeInHierarchy();
    activeSelf_ = active;
    structureChanged();
    bool now = activeInHierarchy();
    if (was != now) propagateActive(now);
}

// Brings components in line with the new effective state, this object's first and then those of
// the children. Returns as soon as a callback has removed this object from the registry, since its
// members must not be touched after that.
void GameObject::propagateActive(bool nowActive) {
    Handle<GameObject> self = handle();
    for (Handle<Component>& h : componentHandles(*this)) {
        Component* c = h.get();
        if (!c) continue;
        c->refreshState();
        // refreshState() may have run a callback that destroyed the component, hence the second
        // look at the handle before its id is read.
        if (!nowActive && h.get()) endRunning(c->id());
        if (!self.get()) return;
    }
    // A callback may have flipped the state again; its own propagation took over.
    if (activeInHierarchy() != nowActive) return;
    std::vector<Handle<GameObject>> kids;
    for (const auto& c : children_) kids.push_back(c->handle());
    for (Handle<GameObject>& k : kids) {
        GameObject* child = k.get();
        // A child with its own flag off was inactive before and stays so, so its subtree is
        // skipped. A child that a callback moved elsewhere no longer depends on this object.
        if (child && child->parent_ == this && child->activeSelf_) child->propagateActive(nowActive);
        if (!self.get()) return;
    }
}

Handle<GameObject> GameObject::parent() const { return Handle<GameObject>(parent_); }

GameObject& GameObject::root() {
    GameObject* o = this;
    while (o->parent_) o = o->parent_;
    return *o;
}

// Needs a parent or a scene: with both null there is no list to return, so callers test for that
// first.
std::vector<std::unique_ptr<GameObject>>& GameObject::siblings() const { return parent_ ? parent_->children_ : scene_->roots_; }

// The pointer must leave the list before leaveParent(), because siblings() picks the list by
// parent_. scene_ keeps its old value, and the result is empty when the object was in no list.
std::unique_ptr<GameObject> GameObject::detach() {
    std::unique_ptr<GameObject> owned;
    if (!parent_ && !scene_) return owned;
    auto& list = siblings();
    auto it = std::find_if(list.begin(), list.end(), [this](const auto& p) { return p.get() == this; });
    if (it != list.end()) {
        owned = std::move(*it);
        list.erase(it);
        structureChanged();
    }
    leaveParent();
    return owned;
}

void GameObject::leaveParent() {
    if (parent_ && transform_.physicsMembers() != 0) parent_->transform_.carryPhysics(-transform_.physicsMembers());
    parent_ = nullptr;
}

void GameObject::attach(std::unique_ptr<GameObject> obj, GameObject* parent, Scene* scene, int index) {
    GameObject* raw = obj.get();
    raw->parent_ = parent;
    // The subtree's physics members now sit under the new parents.
    if (parent && raw->transform_.physicsMembers() != 0) parent->transform_.carryPhysics(raw->transform_.physicsMembers());
    raw->transform_.touch();
    // Must come before the list is chosen, since a root finds its list through its own scene_.
    // With a parent, the parent's scene wins over the `scene` argument.
    raw->setSceneRecursive(parent ? parent->scene_ : scene);
    auto& list = parent ? parent->children_ : raw->scene_->roots_;
    // A negative or too large index appends, so the default of -1 means last.
    if (index < 0 || index > static_cast<int>(list.size())) index = static_cast<int>(list.size());
    list.insert(list.begin() + index, std::move(obj));
    structureChanged();
}

void GameObject::setSceneRecursive(Scene* scene) {
    scene_ = scene;
    for (auto& c : children_) c->setSceneRecursive(scene);
}

void GameObject::setParent(Handle<GameObject> parentHandle, bool worldPositionStays) {
    if (destroyed_) return;
    GameObject* np = parentHandle.get();
    if (np && np->destroyed_) np = nullptr;
    // Naming the current parent again changes nothing, not even the order among siblings.
    if (np == parent_) return;
    if (np && np->isChildOf(*this)) {
        Log::warning("GameObject '" + name_ + "': cannot be parented under itself or its own child");
        return;
    }
    // World values are read before detach(), while the old parent chain still determines them.
    Vec3 worldPos = transform_.position();
    Quat worldRot = transform_.rotation();
    Vec3 worldScale = transform_.lossyScale();
    bool was = activeInHierarchy();
    Scene* scene = np ? np->scene_ : scene_;
    std::unique_ptr<GameObject> self = detach();
    if (!self) return;
    attach(std::move(self), np, scene);
    if (worldPositionStays) {
        transform_.setPosition(worldPos);
        transform_.setRotation(worldRot);
        Vec3 ps = np ? np->transform_.lossyScale() : Vec3::one();
        // Local scale is world scale over parent scale: 6 under a parent of 2 gives 3. An axis
        // where the parent's scale is 0 keeps the world value instead of dividing.
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        transform_.setLocalScale({div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)});
    }
    // Compared once the object sits in its new place, so moving from an active parent to an
    // inactive one disables the subtree, and the reverse enables it.
    bool now = activeInHierarchy();
    if (was != now) propagateActive(now);
}

Handle<GameObject> GameObject::child(std::size_t index) const { return Handle<GameObject>(childPtr(index)); }

GameObject* GameObject::childPtr(std::size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }

int GameObject::siblingIndex() const {
    if (!parent_ && !scene_) return 0;
    const auto& list = siblings();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return 0;
}

void GameObject::setSiblingIndex(int index) {
    if (!parent_ && !scene_) return;
    auto& list = siblings();
    int from = siblingIndex();
    int last = static_cast<int>(list.size()) - 1;
    // Clamped to existing positions, so the huge index from setAsLastSibling() lands on the last
    // one.
    int to = std::clamp(index, 0, std::max(last, 0));
    if (from == to) return;
    std::unique_ptr<GameObject> self = std::move(list[from]);
    list.erase(list.begin() + from);
    // `to` is the final position, counted after the removal. Moving A to 2 in A B C D leaves B C
    // D, then gives B C A D.
    list.insert(list.begin() + to, std::move(self));
    structureChanged();
}

void GameObject::setAsLastSibling() { setSiblingIndex(1 << 30); }

void GameObject::setAsFirstSibling() { setSiblingIndex(0); }

// Takes one name per round: "Arm/Hand" looks for "Arm" here, then for "Hand" below it. The first
// child with a matching name is followed without backtracking, so a later sibling of the same name
// is not searched.
Handle<GameObject> GameObject::find(std::string_view path) const {
    if (path.empty()) return {};
    const GameObject* at = this;
    while (!path.empty() && at) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const GameObject* next = nullptr;
        for (const auto& c : at->children_)
            if (c->name_ == part) {
                next = c.get();
                break;
            }
        at = next;
    }
    return Handle<GameObject>(const_cast<GameObject*>(at));
}

// Starts at the object itself, which is how setParent() refuses both self-parenting and cycles
// with one test.
bool GameObject::isChildOf(const GameObject& other) const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (o == &other) return true;
    return false;
}

void GameObject::attachComponent(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->gameObject_ = this;
    components_.push_back(std::move(c));
    structureChanged();
    // On an object in teardown the component is stored but not woken; if teardown is still in its
    // callbacks, its unregister walk takes this one too.
    if (destroyed_) return;
    raw->refreshState();
}

void GameObject::dontDestroyOnLoad() {
    if (destroyed_) return;
    // Works on the topmost ancestor, so calling it on a child moves the whole tree along with it.
    GameObject& r = root();
    Scene& survivors = Engine::get().scenes().survivorsScene();
    if (r.scene_ == &survivors) return;
    std::unique_ptr<GameObject> owned = r.detach();
    if (owned) attach(std::move(owned), nullptr, &survivors);
}

bool GameObject::isMarkedForDestroy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (o->marked_) return true;
    return false;
}

void GameObject::destroy(Handle<GameObject> obj) {
    GameObject* o = obj.get();
    // A second call finds marked_ set and queues nothing, so an object enters the queue once
    // through here.
    if (!o || o->marked_ || o->destroyed_) return;
    o->marked_ = true;
    Engine::get().queueDestroy(o->id());
}

void GameObject::destroy(Component& c) {
    if (c.marked_ || c.destroyed_) return;
    c.marked_ = true;
    Engine::get().queueDestroy(c.id());
}

// All onDisable calls of the subtree come before the first onDestroy, so an onDestroy sees the
// other components disabled but still registered. The flags are set before each callback, which
// keeps a nested destroy from running it twice.
void GameObject::teardown() {
    // Snapshot of the subtree, parents first. Marked destroyed from here on, so the callbacks
    // below cannot move parts of it out, reactivate it or wake new components on it.
    std::vector<Handle<GameObject>> objects;
    forEachInHierarchy([&](GameObject& o) {
        o.marked_ = true;
        o.destroyed_ = true;
        objects.push_back(o.handle());
    });
    forEachLiveComponent(objects, [](Component& c) {
        if (!c.enabledState_ || c.destroyed_) return;
        c.enabledState_ = false;
        ComponentAccess::onDisable(c);
    });
    forEachLiveComponent(objects, [](Component& c) {
        if (!c.awoken_ || c.destroyed_) return;
        c.destroyed_ = true;
        ComponentAccess::onDestroy(c);
    });
    // Leave the registry at once so handles read empty; memory goes later (see Engine::bury).
    std::vector<ObjectId> components;
    // Walks the real lists and not the snapshot, so components attached during the callbacks are
    // unregistered as well.
    struct Unregister {
        static void run(GameObject& o, std::vector<ObjectId>& components) {
            o.destroyed_ = true;
            o.marked_ = true;
            for (auto& c : o.components_) {
                c->destroyed_ = true;
                components.push_back(c->id());
                ObjectRegistry::instance().remove(c->id());
            }
            ObjectRegistry::instance().remove(o.id());
            for (auto& child : o.children_) run(*child, components);
        }
    };
    Unregister::run(*this, components);
    // Ending routines runs their locals' destructors (game code), so not during the walk.
    for (ObjectId c : components) endRunning(c);
}

void GameObject::destroyImmediate(Handle<GameObject> obj) {
    GameObject* o = obj.get();
    if (!o || o->destroyed_) return;
    o->teardown();
    std::unique_ptr<GameObject> owned = o->detach();
    // detach() left scene_ set; with both pointers null, later calls through a stale raw pointer
    // treat the object as being in no list.
    o->scene_ = nullptr;
    if (!Engine::exists()) return; // owned goes now
    Engine::get().bury(std::move(owned));
    Engine::get().freeGraveyard();
}

void GameObject::destroyBatch(const std::vector<GameObject*>& objects) {
    // Nothing is freed until the lists are passed: callbacks may destroy an owner at once.
    Engine& engine = Engine::get();
    // A raised depth holds back freeGraveyard() in nested destroys, so the raw pointers in
    // `objects` and `torn` and the list addresses stay valid until the end.
    ++engine.callbackDepth();
    std::vector<std::vector<std::unique_ptr<GameObject>>*> lists;
    std::vector<GameObject*> torn;
    for (GameObject* o : objects) {
        // Skip what an earlier teardown (or one of its callbacks) already took.
        if (!o || o->destroyed_ || ObjectRegistry::instance().resolve(o->id()) != o) continue;
        o->teardown();
        if (!o->parent_ && !o->scene_) continue;
        // The object stays in its list for now; the flag lets the later pass recognise it without
        // a search.
        o->leaving_ = true;
        torn.push_back(o);
        lists.push_back(&o->siblings());
        structureChanged();
    }
    // Siblings give the same list several times: three children of one parent add three equal
    // pointers, which sorting and unique() reduce to one pass.
    std::sort(lists.begin(), lists.end());
    lists.erase(std::unique(lists.begin(), lists.end()), lists.end());
    std::vector<std::unique_ptr<GameObject>> owned;
    owned.reserve(torn.size());
    for (auto* list : lists)
        std::erase_if(*list, [&](std::unique_ptr<GameObject>& p) {
            if (!p->leaving_) return false;
            owned.push_back(std::move(p));
            return true;
        });
    for (auto& o : owned) {
        o->leaving_ = false;
        // Done after the list passes, while the old parent is still in memory, because the physics
        // count is subtracted from it.
        o->leaveParent();
        o->scene_ = nullptr;
        engine.bury(std::move(o));
    }
    --engine.callbackDepth();
    engine.freeGraveyard();
}

void GameObject::destroyImmediate(Component& c) {
    if (c.destroyed_ || !ObjectRegistry::instance().resolve(c.id())) return;
    Handle<Component> h(&c);
    if (c.enabledState_) {
        c.enabledState_ = false;
        ComponentAccess::onDisable(c);
        // onDisable may have destroyed this very component; the nested call then did the remaining
        // work.
        if (!h.get()) return;
    }
    if (c.destroyed_) return;
    c.destroyed_ = true;
    // A component that was never awoken gets no onDestroy, so the two callbacks stay paired.
    if (c.awoken_) ComponentAccess::onDestroy(c);
    endRunning(c.id());
    ObjectRegistry::instance().remove(c.id());
    removeComponent(c);
}

void GameObject::removeComponent(Component& c) {
    GameObject* o = c.gameObject_;
    if (!o) return;
    auto it = std::find_if(o->components_.begin(), o->components_.end(), [&](const auto& p) { return p.get() == &c; });
    if (it == o->components_.end()) return;
    // Ownership moves out before the erase, so the component outlives its slot and a callback of
    // its own still on the stack can return into it.
    std::unique_ptr<Component> owned = std::move(*it);
    o->components_.erase(it);
    structureChanged();
    if (!Engine::exists()) return;
    Engine::get().bury(std::move(owned));
    Engine::get().freeGraveyard();
}

} // namespace engine
