#pragma once
// Process-wide slot table behind every handle. A slot's generation goes up when its object
// leaves, so old ids stop resolving while the slot is reused.

#include "engine/core/ObjectId.h"

#include <cstddef>
#include <vector>

namespace engine {

class Object;

class ObjectRegistry {
public:
    /// The one registry of the process (never destroyed, so late destructors may still use it).
    static ObjectRegistry& instance();

    /// Takes a free slot for `obj`.
    ObjectId add(Object* obj);
    /// Frees the slot of `id` if it still names its object.
    void remove(ObjectId id);
    /// The object `id` names, or nullptr when it is gone or `id` is empty.
    Object* resolve(ObjectId id) const {
        // Every handle read and frame walk comes here: inline, one bounds check, one compare.
        if (id.slot >= slots_.size()) return nullptr;
        const Slot& s = slots_[id.slot];
        return s.generation == id.generation && id.generation != 0 ? s.object : nullptr;
    }
    /// Number of live objects.
    std::size_t liveCount() const { return live_; }

private:
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 1;
    };
    std::vector<Slot> slots_{Slot{}}; // slot 0 is never used
    std::vector<uint32_t> free_;
    std::size_t live_ = 0;
};

} // namespace engine
