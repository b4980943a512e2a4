/*
 * Checks a picture's dimensions with stb_image, then leaves the actual decoding to the engine's
 * texture class. The stb_image code is compiled into this file as static functions with only PNG
 * and JPEG enabled, so other formats fail at the header step.
 */
#include "crosspromo/PelworthImage.h"

#include <climits>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image.h>
#pragma GCC diagnostic pop

std::shared_ptr<engine::Texture> PelworthImage::Decode(std::string_view bytes, int maxSide, std::string name, std::string* why) {
    auto refuse = [&](std::string reason) -> std::shared_ptr<engine::Texture> {
        if (why) *why = std::move(reason);
        return nullptr;
    };
    if (bytes.empty()) return refuse("empty file");
    // stb_image takes the length as an int, so a larger size would not survive the cast below.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return refuse("file too large");
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &w, &h, &channels))
        return refuse("not a PNG or JPEG picture");
    if (w < 1 || h < 1 || w > maxSide || h > maxSide)
        return refuse("picture of " + std::to_string(w) + " x " + std::to_string(h) + " beyond " + std::to_string(maxSide) +
                      " x " + std::to_string(maxSide));
    // A valid header does not prove the pixel data, so decoding can still fail, for example on a
    // truncated file.
    std::shared_ptr<engine::Texture> tex = engine::Texture::decode(bytes, std::move(name));
    if (!tex) return refuse("picture data unreadable");
    return tex;
}
