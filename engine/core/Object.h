#pragma once
// Base of everything a handle can point at (game objects and components). Registers itself in
// the object registry on construction and leaves it on destruction, so handles read empty after.

#include "engine/core/ObjectId.h"

namespace engine {

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    /// This object's registry identity.
    ObjectId id() const { return id_; }

private:
    ObjectId id_;
};

} // namespace engine
