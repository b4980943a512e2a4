#pragma once
// Identity of a scene object: a slot in the object registry plus the generation that slot had
// when the object took it. Generation 0 means "no object". Plain integers, so saves can keep them.

#include <cstdint>
#include <functional>

namespace engine {

struct ObjectId {
    uint32_t slot = 0;
    uint32_t generation = 0;

    /// True unless this is the empty id (it may still name an object that is gone).
    explicit operator bool() const { return generation != 0; }
    bool operator==(const ObjectId&) const = default;
    /// Packs both halves into one integer.
    uint64_t value() const { return (uint64_t(slot) << 32) | generation; }
    static ObjectId fromValue(uint64_t v) { return {uint32_t(v >> 32), uint32_t(v & 0xffffffffu)}; }
};

} // namespace engine

template <> struct std::hash<engine::ObjectId> {
    std::size_t operator()(const engine::ObjectId& id) const noexcept { return std::hash<uint64_t>{}(id.value()); }
};
