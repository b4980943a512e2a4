#pragma once
// One bus of an AudioMixer. Sources route to a group; what reaches the output is scaled by the
// group's volume and every parent's up to the master.

#include <memory>
#include <string>

namespace engine {

class AudioMixer;

class AudioMixerGroup {
public:
    AudioMixerGroup(std::string name, std::weak_ptr<AudioMixer> mixer, std::shared_ptr<AudioMixerGroup> parent);

    const std::string& name() const { return name_; }
    /// The mixer it belongs to (empty once the mixer is gone).
    std::shared_ptr<AudioMixer> audioMixer() const { return mixer_.lock(); }
    /// Parent bus, empty for the master.
    std::shared_ptr<AudioMixerGroup> parent() const { return parent_; }
    /// Exposed parameter that sets this group's volume in dB; empty for a fixed 0 dB.
    const std::string& volumeParameter() const { return volumeParameter_; }
    /// This group's own volume in dB.
    float volumeDb() const;
    /// Linear factor of this group and all its parents.
    float gain() const;

private:
    friend class AudioMixer;

    std::string name_;
    std::weak_ptr<AudioMixer> mixer_;
    std::shared_ptr<AudioMixerGroup> parent_;
    std::string volumeParameter_;
};

} // namespace engine
