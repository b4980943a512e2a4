/*
 * Registers an object before its derived parts are built and removes it after they are destroyed.
 */
#include "engine/core/Object.h"

#include "engine/core/ObjectRegistry.h"

namespace engine {

Object::Object() : id_(ObjectRegistry::instance().add(this)) {}

Object::Object(Kind kind) : id_(ObjectRegistry::instance().add(this)), kind_(kind) {}

Object::~Object() { ObjectRegistry::instance().remove(id_); }

} // namespace engine
