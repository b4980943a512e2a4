#pragma once
// A sound asset: a name and a length. Headless builds carry no samples; a clip data asset is
// JSON such as {"length": 92.5} (optional "name", "channels", "frequency").

#include <memory>
#include <string>
#include <string_view>

namespace engine {

class AudioClip {
public:
    /// A clip of `length` seconds (negative lengths become 0).
    AudioClip(std::string name, float length, int channels = 2, int frequency = 44100);

    /// Shared clip, as sources hold them.
    static std::shared_ptr<AudioClip> create(std::string name, float length);
    /// Clip described by the data asset at `path`; nullptr with a warning when missing or bad.
    /// Its name is the asset's "name", else the last part of the path.
    static std::shared_ptr<AudioClip> load(std::string_view path);
    /// Clip described by JSON text; nullptr with a warning when it is not a clip description.
    static std::shared_ptr<AudioClip> fromJson(std::string_view json, std::string fallbackName);

    const std::string& name() const { return name_; }
    /// Seconds.
    float length() const { return length_; }
    int channels() const { return channels_; }
    /// Samples per second.
    int frequency() const { return frequency_; }
    /// Samples per channel.
    int samples() const { return int(double(length_) * frequency_); }

private:
    std::string name_;
    float length_;
    int channels_;
    int frequency_;
};

} // namespace engine
