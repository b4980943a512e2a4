#pragma once
// A sound asset: a name and a length. Headless builds carry no samples; a clip data asset is
// JSON such as {"length": 92.5} (optional "name", "channels", "frequency").

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioClip {
public:
    /// A clip of `length` seconds (negative lengths become 0).
    AudioClip(std::string name, float length, int channels = 2, int frequency = 44100);

    /// A clip of decoded samples: interleaved 16-bit frames of `channels` channels.
    AudioClip(std::string name, std::vector<int16_t> samples, int channels, int frequency);
    /// Shared clip, as sources hold them.
    static std::shared_ptr<AudioClip> create(std::string name, float length);
    /// Clip described by the data asset at `path`; nullptr with a warning when missing or bad.
    /// Its name is the asset's "name", else the last part of the path.
    static std::shared_ptr<AudioClip> load(std::string_view path);
    /// Clip described by JSON text; nullptr with a warning when it is not a clip description.
    static std::shared_ptr<AudioClip> fromJson(std::string_view json, std::string fallbackName);

    /// Decodes Ogg Vorbis bytes; nullptr with a warning naming `name` when they are not Ogg Vorbis.
    static std::shared_ptr<AudioClip> decodeOgg(std::string_view bytes, std::string name);
    /// The sound at resource `path`: <root>/<path>.ogg decoded, else the data asset at `path`;
    /// nullptr with a warning when neither is there (or the file does not decode).
    static std::shared_ptr<AudioClip> loadSound(std::string_view path);
    const std::string& name() const { return name_; }
    /// Seconds.
    float length() const { return length_; }
    int channels() const { return channels_; }
    /// Samples per second.
    int frequency() const { return frequency_; }
    /// Samples per channel (exact for decoded clips, from the length otherwise).
    int samples() const { return data_.empty() ? int(double(length_) * frequency_) : int(data_.size() / std::size_t(channels_)); }
    /// Decoded interleaved samples; empty for a clip made from a description.
    const std::vector<int16_t>& sampleData() const { return data_; }
    bool hasSampleData() const { return !data_.empty(); }

private:
    std::string name_;
    float length_;
    int channels_;
    int frequency_;
    std::vector<int16_t> data_;
};

} // namespace engine
