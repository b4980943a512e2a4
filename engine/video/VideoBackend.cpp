#include "engine/video/VideoBackend.h"

namespace engine {

VideoBackend::~VideoBackend() = default;

} // namespace engine
