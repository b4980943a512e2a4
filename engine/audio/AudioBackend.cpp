/*
 * Gives the audio backend interface its virtual destructor, defined out of line.
 */
#include "engine/audio/AudioBackend.h"

namespace engine {

AudioBackend::~AudioBackend() = default;

} // namespace engine
