/*
 * Decodes PNG and JPEG bytes with stb_image, which is compiled in here as static functions with
 * its other formats left out.
 */
#include "engine/core/Texture.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace engine {

std::shared_ptr<Texture> Texture::decode(std::string_view bytes, std::string name) {
    if (bytes.empty()) return nullptr;
    int w = 0, h = 0, channels = 0;
    // Asking for 4 channels makes stb_image convert grey or RGB images to RGBA; `channels`
    // receives the image's own count.
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &w,
                                            &h, &channels, 4);
    if (!pixels) return nullptr;
    auto tex = std::make_shared<Texture>();
    tex->width = w;
    tex->height = h;
    // Widening w first does the size calculation in size_t rather than int. A 2 by 2 image gives
    // 16 bytes. The vector holds its own copy, so the decoder's buffer can be freed.
    tex->rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
    tex->name = std::move(name);
    stbi_image_free(pixels);
    return tex;
}

} // namespace engine
