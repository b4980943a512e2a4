/*
 * Supplies the base defaults, so a backend without sound needs no audioTrack().
 */
#include "engine/video/VideoBackend.h"

namespace engine {

VideoBackend::~VideoBackend() = default;

std::shared_ptr<AudioClip> VideoBackend::audioTrack(const std::string&) { return nullptr; }

} // namespace engine
