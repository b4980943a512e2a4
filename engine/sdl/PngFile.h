#pragma once
// PNG files of RGBA pixel rows (top row first).

#include <cstdint>
#include <filesystem>
#include <vector>

namespace engine {

class PngFile {
public:
    /// Writes the pixels; the folder is created when missing. False (logged) on failure.
    static bool write(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgba);
};

} // namespace engine
