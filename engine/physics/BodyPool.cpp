/*
 * Builds each body and its compound shape in place inside one slot, so a body's address is enough
 * to find its shape and its slot. Slots come from the free list first, then from the last slab,
 * and return through the BodyPtr deleter.
 */
#include "engine/physics/BodyPool.h"

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <new>

namespace engine {

// The body first: Bullet's walks read it; the shape's bounds are read with it.
struct BodyPool::Slot {
    alignas(16) unsigned char body[sizeof(btRigidBody)];
    alignas(16) unsigned char compound[sizeof(btCompoundShape)];
};

struct BodyPool::Slab {
    Slot slots[kSlabSlots];
};

BodyPool::BodyPool() = default;
// Frees the slabs without running body destructors, so every BodyPtr must be gone before its pool.
BodyPool::~BodyPool() = default;

BodyPool::BodyPtr BodyPool::make(float mass) {
    Slot* slot = nullptr;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        // With no slot released, the 257th body finds used_ at 256 and opens a second slab. Slabs
        // are held by pointer, so growing the vector moves no body.
        if (slabs_.empty() || used_ == kSlabSlots) {
            slabs_.push_back(std::unique_ptr<Slab>(new Slab)); // left uninitialised: slots are built in place
            used_ = 0;
        }
        slot = &slabs_.back()->slots[used_++];
    }
    auto* compound = new (slot->compound) btCompoundShape();
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, compound);
    auto* body = new (slot->body) btRigidBody(info);
    ++live_;
    return BodyPtr(body, Release{this});
}

btCompoundShape& BodyPool::compoundOf(btRigidBody& body) {
    // Steps back from the body to its slot, which is valid only for bodies from make().
    auto* slot = reinterpret_cast<Slot*>(reinterpret_cast<unsigned char*>(&body) - offsetof(Slot, body));
    return *std::launder(reinterpret_cast<btCompoundShape*>(slot->compound));
}

void BodyPool::Release::operator()(btRigidBody* body) const {
    if (!body) return;
    btCompoundShape& compound = compoundOf(*body);
    // The body goes first because it still points to the shape.
    body->~btRigidBody();
    compound.~btCompoundShape();
    auto* slot = reinterpret_cast<Slot*>(reinterpret_cast<unsigned char*>(body) - offsetof(Slot, body));
    pool->free_.push_back(slot);
    --pool->live_;
}

} // namespace engine
