/*
 * Turns Ogg Vorbis bytes or JSON descriptions into shared clips, and answers bad input with a
 * warning and nullptr. loadSound tries the .ogg first and otherwise goes through load, which
 * passes the asset's text to fromJson. Both routes end in a constructor that replaces non-positive
 * channel counts and rates, so later divisions by them hold. A described clip keeps just its
 * stated length, while a decoded one derives its length from its samples.
 */
#include "engine/audio/AudioClip.h"

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/storage/JsonRecord.h"

#include <climits>
#include <cstdlib>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace engine {

AudioClip::AudioClip(std::string name, float length, int channels, int frequency)
    : name_(std::move(name)), length_(length > 0 ? length : 0), channels_(channels > 0 ? channels : 1),
      frequency_(frequency > 0 ? frequency : 44100) {}

AudioClip::AudioClip(std::string name, std::vector<int16_t> samples, int channels, int frequency)
    : name_(std::move(name)), length_(0), channels_(channels > 0 ? channels : 1), frequency_(frequency > 0 ? frequency : 44100),
      data_(std::move(samples)) {
    // Dividing by the channels first counts whole frames: 88200 samples in 2 channels at 44100 Hz
    // are 44100 frames, so 1 second. This reads data_ because samples has already been moved from.
    length_ = float(double(data_.size() / std::size_t(channels_)) / frequency_);
}

std::shared_ptr<AudioClip> AudioClip::decodeOgg(std::string_view bytes, std::string name) {
    // The decoder takes its size as an int, so longer input is refused before the cast below could
    // overflow.
    if (bytes.empty() || bytes.size() > std::size_t(INT_MAX)) {
        Log::warning("AudioClip '" + name + "': no Ogg Vorbis data");
        return nullptr;
    }
    int channels = 0, rate = 0;
    short* out = nullptr;
    const int frames = stb_vorbis_decode_memory(reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()),
                                                &channels, &rate, &out);
    if (frames <= 0 || !out || channels <= 0 || rate <= 0) {
        std::free(out);
        Log::warning("AudioClip '" + name + "': not a readable Ogg Vorbis file");
        return nullptr;
    }
    // The decoder counts frames per channel, so 1000 stereo frames mean 2000 interleaved values.
    // They are copied because a vector cannot take over the malloc'd buffer, which is freed next.
    std::vector<int16_t> samples(out, out + std::size_t(frames) * std::size_t(channels));
    std::free(out);
    return std::make_shared<AudioClip>(std::move(name), std::move(samples), channels, rate);
}

std::shared_ptr<AudioClip> AudioClip::loadSound(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    std::string base(slash == std::string_view::npos ? path : path.substr(slash + 1));
    // Once .ogg bytes are found their result is final: a failed decode returns nullptr and does
    // not fall back to the data asset.
    if (std::optional<std::string> bytes = Resources::loadBytes(std::string(path) + ".ogg"))
        return decodeOgg(*bytes, std::move(base));
    if (Resources::loadText(path)) return load(path);
    Log::warning("AudioClip: no sound at \"" + std::string(path) + "\" (.ogg or clip asset)");
    return nullptr;
}

std::shared_ptr<AudioClip> AudioClip::create(std::string name, float length) {
    return std::make_shared<AudioClip>(std::move(name), length);
}

std::shared_ptr<AudioClip> AudioClip::load(std::string_view path) {
    std::optional<std::string> text = Resources::loadText(path);
    if (!text) {
        Log::warning("AudioClip: no clip asset at \"" + std::string(path) + "\"");
        return nullptr;
    }
    const std::size_t slash = path.find_last_of('/');
    std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return fromJson(*text, std::string(base));
}

std::shared_ptr<AudioClip> AudioClip::fromJson(std::string_view json, std::string fallbackName) {
    // Text that yields no value becomes JSON null, which fails the is_object test, so syntax
    // errors and wrong shapes share one warning.
    const nlohmann::json j = parseJson(json).value_or(nlohmann::json());
    if (!j.is_object() || !j.contains("length") || !j["length"].is_number()) {
        Log::warning("AudioClip '" + fallbackName + "': the asset needs a numeric \"length\"");
        return nullptr;
    }
    std::string name = j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : fallbackName;
    // A missing or non-integer value takes the default here, but an integer 0 passes through and
    // the constructor makes it 1 channel, not 2.
    int channels = j.contains("channels") && j["channels"].is_number_integer() ? j["channels"].get<int>() : 2;
    int frequency = j.contains("frequency") && j["frequency"].is_number_integer() ? j["frequency"].get<int>() : 44100;
    return std::make_shared<AudioClip>(std::move(name), j["length"].get<float>(), channels, frequency);
}

} // namespace engine
