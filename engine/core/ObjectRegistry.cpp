/*
 * Hands out slots, reusing the one freed last before growing the table. The generation rises on
 * removal, so a reused slot already differs from its old ids.
 */
#include "engine/core/ObjectRegistry.h"

namespace engine {

ObjectRegistry& ObjectRegistry::instance() {
    // Leaked on purpose: objects owned by statics may be destroyed after any other static.
    static ObjectRegistry* registry = new ObjectRegistry;
    return *registry;
}

ObjectId ObjectRegistry::add(Object* obj) {
    uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<uint32_t>(slots_.size());
        slots_.push_back(Slot{});
    }
    slots_[slot].object = obj;
    ++live_;
    return {slot, slots_[slot].generation};
}

void ObjectRegistry::remove(ObjectId id) {
    if (id.slot == 0 || id.slot >= slots_.size()) return;
    Slot& s = slots_[id.slot];
    // A stale id or a second remove stops here, so no slot enters free_ twice.
    if (s.generation != id.generation || !s.object) return;
    s.object = nullptr;
    // Wrapping skips 0, which means no object.
    if (++s.generation == 0) s.generation = 1;
    free_.push_back(id.slot);
    --live_;
}

} // namespace engine
