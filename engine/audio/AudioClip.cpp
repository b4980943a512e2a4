#include "engine/audio/AudioClip.h"

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/storage/JsonRecord.h"

namespace engine {

AudioClip::AudioClip(std::string name, float length, int channels, int frequency)
    : name_(std::move(name)), length_(length > 0 ? length : 0), channels_(channels > 0 ? channels : 1),
      frequency_(frequency > 0 ? frequency : 44100) {}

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
    const nlohmann::json j = parseJson(json).value_or(nlohmann::json());
    if (!j.is_object() || !j.contains("length") || !j["length"].is_number()) {
        Log::warning("AudioClip '" + fallbackName + "': the asset needs a numeric \"length\"");
        return nullptr;
    }
    std::string name = j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : fallbackName;
    int channels = j.contains("channels") && j["channels"].is_number_integer() ? j["channels"].get<int>() : 2;
    int frequency = j.contains("frequency") && j["frequency"].is_number_integer() ? j["frequency"].get<int>() : 44100;
    return std::make_shared<AudioClip>(std::move(name), j["length"].get<float>(), channels, frequency);
}

} // namespace engine
