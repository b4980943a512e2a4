#pragma once
// A tree of mixer groups under "Master" and named exposed float parameters. A parameter bound to
// a group sets that group's volume in dB, as mixers do: 0 dB is unchanged, -80 dB and below is
// silence, +20 dB the most. Built in code (the game's mixer is content, not engine).

#include "engine/audio/AudioMixerGroup.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioMixer : public std::enable_shared_from_this<AudioMixer> {
public:
    static constexpr float kSilenceDb = -80.0f;
    static constexpr float kMaxDb = 20.0f;

    /// An empty mixer with only its "Master" group.
    static std::shared_ptr<AudioMixer> create(std::string name);
    /// A mixer with "Music" and "SFX" groups under "Master", whose volumes are the exposed
    /// parameters "MusicVolume" and "SFXVolume" (0 dB to start).
    static std::shared_ptr<AudioMixer> createMusicAndEffects(std::string name);

    const std::string& name() const { return name_; }
    std::shared_ptr<AudioMixerGroup> master() const { return groups_.front(); }
    /// Adds a group under `parent` (the master when empty).
    std::shared_ptr<AudioMixerGroup> addGroup(std::string name, std::shared_ptr<AudioMixerGroup> parent = {});
    /// First group of that name, or empty.
    std::shared_ptr<AudioMixerGroup> group(std::string_view name) const;
    const std::vector<std::shared_ptr<AudioMixerGroup>>& groups() const { return groups_; }

    /// Declares (or redeclares) an exposed parameter; with `volumeOf` it drives that group's
    /// volume in dB.
    void exposeParameter(std::string name, float defaultValue, std::shared_ptr<AudioMixerGroup> volumeOf = {});
    /// Sets an exposed parameter; false (with a warning) when there is none of that name.
    bool setFloat(std::string_view name, float value);
    /// Reads an exposed parameter into `value`; false when there is none of that name.
    bool getFloat(std::string_view name, float& value) const;
    /// Returns an exposed parameter to its default; false when there is none of that name.
    bool clearFloat(std::string_view name);
    /// Names of the exposed parameters.
    std::vector<std::string> exposedParameters() const;

    /// Linear factor for a volume in dB (0 at or below -80 dB, capped at +20 dB).
    static float dbToGain(float db);

    /// Grows whenever any mixer's group volumes may have moved (a parameter set, cleared or
    /// redeclared, a mixer gone); whoever caches gains re-reads them when it differs.
    static uint64_t revision();

    /// Use create(); public only for make_shared.
    explicit AudioMixer(std::string name);
    ~AudioMixer();

private:
    struct Parameter {
        float value;
        float defaultValue;
    };

    std::string name_;
    std::vector<std::shared_ptr<AudioMixerGroup>> groups_;
    std::map<std::string, Parameter, std::less<>> parameters_;
};

} // namespace engine
