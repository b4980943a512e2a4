/*
 * Holds a mixer's groups and parameter values and converts dB to linear gain. A parameter change
 * is not sent to the groups: a group looks up its bound parameter by name when asked for its
 * volume, and the shared revision count tells holders of cached gains to ask again.
 */
#include "engine/audio/AudioMixer.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace engine {

namespace {
// Shared by all mixers: a group may hang under another mixer's group, so one count is simplest.
std::atomic<uint64_t> gRevision{0};
void changed() { gRevision.fetch_add(1, std::memory_order_relaxed); }
} // namespace

AudioMixer::AudioMixer(std::string name) : name_(std::move(name)) {}

// Its groups now read 0 dB, so sources routed through them sound different.
AudioMixer::~AudioMixer() { changed(); }

uint64_t AudioMixer::revision() { return gRevision.load(std::memory_order_relaxed); }

std::shared_ptr<AudioMixer> AudioMixer::create(std::string name) {
    auto m = std::make_shared<AudioMixer>(std::move(name));
    // Master is built directly because addGroup falls back to master(), which reads the front of
    // the list and needs it to be non-empty.
    m->groups_.push_back(std::make_shared<AudioMixerGroup>("Master", m, nullptr));
    return m;
}

std::shared_ptr<AudioMixer> AudioMixer::createMusicAndEffects(std::string name) {
    auto m = create(std::move(name));
    m->exposeParameter("MusicVolume", 0, m->addGroup("Music"));
    m->exposeParameter("SFXVolume", 0, m->addGroup("SFX"));
    return m;
}

std::shared_ptr<AudioMixerGroup> AudioMixer::addGroup(std::string name, std::shared_ptr<AudioMixerGroup> parent) {
    // A parent from another mixer, or one whose mixer is gone, is replaced by the master just like
    // an empty one.
    if (!parent || parent->audioMixer().get() != this) parent = master();
    auto g = std::make_shared<AudioMixerGroup>(std::move(name), weak_from_this(), std::move(parent));
    groups_.push_back(g);
    return g;
}

std::shared_ptr<AudioMixerGroup> AudioMixer::group(std::string_view name) const {
    for (const auto& g : groups_)
        if (g->name() == name) return g;
    return nullptr;
}

void AudioMixer::exposeParameter(std::string name, float defaultValue, std::shared_ptr<AudioMixerGroup> volumeOf) {
    // The name is copied here before the next line moves it into the map. Redeclaring without a
    // group resets the value but leaves an earlier binding in place.
    if (volumeOf) volumeOf->volumeParameter_ = name;
    parameters_[std::move(name)] = {defaultValue, defaultValue};
    changed();
}

bool AudioMixer::setFloat(std::string_view name, float value) {
    auto it = parameters_.find(name);
    if (it == parameters_.end()) {
        Log::warning("AudioMixer '" + name_ + "': no exposed parameter \"" + std::string(name) + "\"");
        return false;
    }
    // Setting the value it already has leaves the revision alone, so sources are not all pushed
    // again for nothing.
    if (it->second.value != value) changed();
    it->second.value = value;
    return true;
}

bool AudioMixer::getFloat(std::string_view name, float& value) const {
    auto it = parameters_.find(name);
    if (it == parameters_.end()) return false;
    value = it->second.value;
    return true;
}

bool AudioMixer::clearFloat(std::string_view name) {
    auto it = parameters_.find(name);
    if (it == parameters_.end()) return false;
    if (it->second.value != it->second.defaultValue) changed();
    it->second.value = it->second.defaultValue;
    return true;
}

std::vector<std::string> AudioMixer::exposedParameters() const {
    std::vector<std::string> out;
    for (const auto& [name, p] : parameters_) out.push_back(name);
    return out;
}

float AudioMixer::dbToGain(float db) {
    if (!(db > kSilenceDb)) return 0; // NaN is silence too
    // Gain is an amplitude ratio, so 20 dB is a factor of 10: 0 dB gives 1, -20 dB gives 0.1, and
    // 30 dB is capped to 10.
    return std::pow(10.0f, std::min(db, kMaxDb) / 20.0f);
}

} // namespace engine
