// The game's reading of the project record answer.
#include "framework/sync/PB_Initializer.h"

#include "engine/core/Log.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static engine::LogCapture quiet;
    quiet.clear();
    PB_Initializer::ParseProjectRecord(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
