#pragma once
// Decoded image: 8-bit RGBA rows, top row first.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct Texture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    std::string name;
    /// Bumped by whoever rewrites `rgba` in place (a playing video), so renderers upload it again.
    uint64_t revision = 0;

    /// Decodes PNG or JPEG bytes; nullptr when they are not an image.
    static std::shared_ptr<Texture> decode(std::string_view bytes, std::string name = {});
};

} // namespace engine
