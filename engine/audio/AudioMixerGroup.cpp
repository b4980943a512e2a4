/*
 * Works out a bus's loudness afresh on each call, multiplying linear factors up the parent chain.
 */
#include "engine/audio/AudioMixerGroup.h"

#include "engine/audio/AudioMixer.h"

namespace engine {

AudioMixerGroup::AudioMixerGroup(std::string name, std::weak_ptr<AudioMixer> mixer, std::shared_ptr<AudioMixerGroup> parent)
    : name_(std::move(name)), mixer_(std::move(mixer)), parent_(std::move(parent)) {}

float AudioMixerGroup::volumeDb() const {
    float db = 0;
    if (volumeParameter_.empty()) return db;
    // getFloat leaves db untouched for an unknown name, so a missing parameter or mixer reads as 0
    // dB.
    if (auto m = mixer_.lock()) m->getFloat(volumeParameter_, db);
    return db;
}

float AudioMixerGroup::gain() const {
    float g = AudioMixer::dbToGain(volumeDb());
    for (auto p = parent_; p; p = p->parent_) g *= AudioMixer::dbToGain(p->volumeDb());
    return g;
}

} // namespace engine
