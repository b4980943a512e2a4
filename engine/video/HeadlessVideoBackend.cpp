/*
 * Reports a video's length and picture size without decoding it: open() starts from the fixed
 * defaults and lets valid sidecar fields replace them one by one.
 */
#include "engine/video/HeadlessVideoBackend.h"

#include "engine/core/Log.h"
#include "engine/storage/Files.h"
#include "engine/storage/JsonRecord.h"

#include <filesystem>
#include <system_error>

namespace engine {

VideoBackend::Media HeadlessVideoBackend::open(const std::string& path) {
    Media m;
    std::error_code ec;
    // The error_code overload makes a failed status query count as no file instead of throwing.
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
        m.error = "no video file at \"" + path + "\"";
        return m;
    }
    m.ok = true;
    m.length = kDefaultLength;
    m.width = kDefaultWidth;
    m.height = kDefaultHeight;

    std::optional<std::string> text = readFile(path + ".json");
    if (!text) return m;
    const nlohmann::json j = parseJson(*text).value_or(nlohmann::json());
    if (!j.is_object()) {
        Log::warning("HeadlessVideoBackend: \"" + path + ".json\" is not a JSON object; using defaults");
        return m;
    }
    // A length must be a positive number, so {"length": 0} keeps 15 s; a width of 1280.5 is not an
    // integer and is ignored.
    if (j.contains("length") && j["length"].is_number() && j["length"].get<double>() > 0) m.length = j["length"].get<double>();
    if (j.contains("width") && j["width"].is_number_integer()) m.width = j["width"].get<int>();
    if (j.contains("height") && j["height"].is_number_integer()) m.height = j["height"].get<int>();
    return m;
}

} // namespace engine
