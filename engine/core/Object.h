#pragma once
// Base of everything a handle can point at (game objects and components). Registers itself in
// the object registry on construction and leaves it on destruction, so handles read empty after.

#include "engine/core/ObjectId.h"

namespace engine {

class Object {
public:
    /// The engine base an object is built on; handles use it to resolve without a cast.
    enum class Kind : unsigned char { Other, GameObject, Component };

    Object();
    explicit Object(Kind kind);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    /// This object's registry identity.
    ObjectId id() const { return id_; }
    Kind kind() const { return kind_; }

private:
    ObjectId id_;
    Kind kind_ = Kind::Other;
};

} // namespace engine
