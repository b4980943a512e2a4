#pragma once
// Storage for the physics world's Bullet bodies, each with its compound shape beside it, in
// slabs filled in the order bodies come. A step walks every body several times (integration,
// bounds, pairs, the solver, the write-back); bodies made one after another during a rebuild
// then lie one after another in memory, so those walks read ahead instead of missing the cache
// once per body. Freed slots are reused before a new slab is taken.

#include <cstddef>
#include <memory>
#include <vector>

class btRigidBody;
class btCompoundShape;

namespace engine {

class BodyPool {
public:
    BodyPool();
    ~BodyPool();
    BodyPool(const BodyPool&) = delete;
    BodyPool& operator=(const BodyPool&) = delete;

    /// Gives the slot back: destroys the body, then its shape.
    struct Release {
        BodyPool* pool = nullptr;
        void operator()(btRigidBody* body) const;
    };
    using BodyPtr = std::unique_ptr<btRigidBody, Release>;

    /// A new body of `mass` with its own empty compound shape (see compoundOf).
    BodyPtr make(float mass);
    /// The compound shape made with `body` by make().
    static btCompoundShape& compoundOf(btRigidBody& body);

    /// Bodies made and not yet released.
    std::size_t liveCount() const { return live_; }
    /// Slots taken from the system, used or free.
    std::size_t capacity() const { return slabs_.size() * kSlabSlots; }

    static constexpr std::size_t kSlabSlots = 256;

private:
    struct Slot;
    struct Slab;

    std::vector<std::unique_ptr<Slab>> slabs_;
    std::vector<Slot*> free_; // released slots, the latest last
    std::size_t used_ = 0;    // slots of the last slab handed out at least once
    std::size_t live_ = 0;
};

} // namespace engine
