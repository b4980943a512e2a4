#pragma once
// Decodes a creative picture after reading its size from the header alone, so a small file that
// claims a huge picture is refused before any pixel memory is taken.

#include "engine/core/Texture.h"

#include <memory>
#include <string>
#include <string_view>

class PelworthImage {
public:
    /// The picture in `bytes` (PNG or JPEG) when both sides are 1..maxSide; nullptr, with the
    /// reason in `why`, otherwise.
    static std::shared_ptr<engine::Texture> Decode(std::string_view bytes, int maxSide, std::string name = {},
                                                   std::string* why = nullptr);
};
