#include "engine/sdl/PngFile.h"

#include "engine/core/Log.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

namespace engine {

bool PngFile::write(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * height * 4) {
        Log::error("screenshot: nothing to write to \"" + file.string() + "\"");
        return false;
    }
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (!stbi_write_png(file.string().c_str(), width, height, 4, rgba.data(), width * 4)) {
        Log::error("screenshot: cannot write \"" + file.string() + "\"");
        return false;
    }
    return true;
}

} // namespace engine
