/*
 * Keeps finished list rows for reuse instead of building new ones. rows_ lists the rows built,
 * handed out or not, and parked_ the subset waiting, so the difference of their live counts is
 * what is in use. Rows can be destroyed from outside, so get, releaseAll and prewarm prune both
 * lists before relying on them.
 */
#include "engine/ui/ObjectPool.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"

#include <algorithm>

namespace engine {
namespace {

// Rows of `list` that still exist.
std::size_t liveCount(const std::vector<Handle<GameObject>>& list) {
    return static_cast<std::size_t>(
        std::count_if(list.begin(), list.end(), [](const Handle<GameObject>& h) { return static_cast<bool>(h); }));
}

} // namespace

void ObjectPool::setTemplate(std::string path) {
    factory_ = [path = std::move(path)](Handle<GameObject> parent) { return Resources::instantiate(path, parent); };
}

void ObjectPool::prune() {
    // A row marked for destruction still has a live handle but must not be handed out again.
    const auto gone = [](const Handle<GameObject>& h) { return !h || h->isMarkedForDestroy(); };
    std::erase_if(rows_, gone);
    std::erase_if(parked_, gone);
}

bool ObjectPool::owns(const GameObject& row) const {
    return std::any_of(rows_.begin(), rows_.end(), [&](const Handle<GameObject>& h) { return h.get() == &row; });
}

Handle<GameObject> ObjectPool::build(Handle<GameObject> parent) {
    if (!factory_) {
        Log::error("ObjectPool '" + gameObject().name() + "' has no row factory");
        return {};
    }
    Handle<GameObject> row = factory_(parent);
    if (!row) {
        Log::error("ObjectPool '" + gameObject().name() + "' could not build a row");
        return {};
    }
    rows_.push_back(row);
    return row;
}

Handle<GameObject> ObjectPool::get(Handle<GameObject> parent) {
    prune();
    // A default parent that has been destroyed also falls back to the pool's object.
    if (!parent) parent = defaultParent_ ? defaultParent_ : gameObject().handle();
    Handle<GameObject> row;
    if (!parked_.empty()) {
        row = parked_.front();
        parked_.erase(parked_.begin());
        row->setParent(parent, false);
    } else {
        row = build(parent);
        if (!row) return {};
        // A factory may ignore the parent it was given.
        if (row->parent() != parent) row->setParent(parent, false);
    }
    row->setAsLastSibling();
    row->setActive(true);
    return row;
}

Handle<GameObject> ObjectPool::get() { return get(Handle<GameObject>{}); }

bool ObjectPool::release(Handle<GameObject> row) {
    GameObject* obj = row.get();
    if (!obj || !owns(*obj)) return false;
    // Releasing twice succeeds without listing the row twice, which would hand it to two callers.
    if (std::find(parked_.begin(), parked_.end(), row) != parked_.end()) return true;
    obj->setActive(false);
    obj->setParent(gameObject().handle(), false);
    parked_.push_back(row);
    return true;
}

void ObjectPool::releaseAll() {
    prune();
    // A copy: release() edits the parked list while we walk the rows.
    const std::vector<Handle<GameObject>> rows = rows_;
    for (const auto& row : rows) release(row);
}

void ObjectPool::releaseChildren(Handle<GameObject> parent) {
    GameObject* p = parent.get();
    if (!p) return;
    std::vector<Handle<GameObject>> children;
    // Collected first, because release() moves rows to another parent and would shift the child
    // indices during the walk.
    for (std::size_t i = 0; i < p->childCount(); ++i) children.push_back(p->child(i));
    for (const auto& child : children)
        if (child && owns(*child)) release(child);
}

void ObjectPool::prewarm(std::size_t count) {
    prune();
    // Rows handed out count too: with 3 in use, prewarm(5) builds 2.
    while (rows_.size() < count) {
        Handle<GameObject> row = build(gameObject().handle());
        // Without this return, a failing factory would loop forever.
        if (!row) return;
        row->setActive(false);
        if (row->parent() != gameObject().handle()) row->setParent(gameObject().handle(), false);
        parked_.push_back(row);
    }
}

std::size_t ObjectPool::size() const { return liveCount(rows_); }

std::size_t ObjectPool::activeCount() const { return size() - liveCount(parked_); }

} // namespace engine
