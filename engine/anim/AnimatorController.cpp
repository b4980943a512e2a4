/*
 * Builds a controller from JSON, checking each part before it is stored. Text and data assets both
 * end in fromObject, which reads the clips first because triggers and the default clip are checked
 * against them. The first hard error logs a warning and discards the whole controller, so callers
 * get a complete one or nullptr. The result is shared as const, which keeps pointers to its clips
 * and tracks stable while an animator plays them.
 */
#include "engine/anim/AnimatorController.h"
#include "engine/core/Log.h"
#include "engine/storage/DataFile.h"
#include "engine/storage/JsonRecord.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace engine {
namespace {

// Names match in lower case only; anything else yields none, which the caller turns into a
// refusal.
std::optional<AnimatedProperty> propertyFromName(std::string_view n) {
    if (n == "opacity") return AnimatedProperty::Opacity;
    if (n == "position") return AnimatedProperty::Position;
    if (n == "scale") return AnimatedProperty::Scale;
    return std::nullopt;
}

// Filters numbers that fit a JSON double but become infinite as a float, such as 1e39. One such
// value would spoil every interpolated result of its track.
bool finite(float v) { return std::isfinite(v); }

// One number for opacity, [x, y, z] for the others.
std::optional<Vec3> readValue(const nlohmann::json& j, AnimatedProperty p) {
    // Opacity travels in x with y and z at 0, so the animator can interpolate all properties as a
    // Vec3.
    if (p == AnimatedProperty::Opacity) {
        if (!j.is_number() || !finite(j.get<float>())) return std::nullopt;
        return Vec3{j.get<float>(), 0, 0};
    }
    // Exactly three numbers are required; [1, 2] is refused, not padded with a zero.
    if (!j.is_array() || j.size() != 3) return std::nullopt;
    Vec3 v;
    float* out[3] = {&v.x, &v.y, &v.z};
    for (int i = 0; i < 3; ++i) {
        if (!j[i].is_number() || !finite(j[i].get<float>())) return std::nullopt;
        *out[i] = j[i].get<float>();
    }
    return v;
}

} // namespace

const AnimationClip* AnimatorController::clip(std::string_view clipName) const {
    // The first match wins, so a later clip with a duplicate name cannot be reached by name. The
    // pointer leads into `clips` and is valid only while that vector is unchanged.
    for (const AnimationClip& c : clips)
        if (c.name == clipName) return &c;
    return nullptr;
}

std::shared_ptr<const AnimatorController> AnimatorController::fromJson(std::string_view json, std::string name) {
    std::optional<nlohmann::json> parsed = parseJson(json);
    if (!parsed || !parsed->is_object()) {
        Log::warning("Animator '" + name + "': not a JSON object");
        return nullptr;
    }
    return fromObject(*parsed, std::move(name));
}

std::shared_ptr<const AnimatorController> AnimatorController::fromObject(const nlohmann::json& j, std::string name) {
    // Returning through this lambda drops the partly filled controller, which has not been handed
    // to anyone yet.
    auto fail = [&](const std::string& why) -> std::shared_ptr<const AnimatorController> {
        Log::warning("Animator '" + name + "': " + why);
        return nullptr;
    };
    auto out = std::make_shared<AnimatorController>();
    // Copied, not moved, because `fail` refers to `name` for its warnings until the end of the
    // function.
    out->name = name;
    // A missing mode keeps the Normal default, while a present but unknown one refuses the
    // controller.
    if (j.contains("updateMode")) {
        const nlohmann::json& m = j["updateMode"];
        if (m == "Normal") out->updateMode = AnimatorUpdateMode::Normal;
        else if (m == "UnscaledTime") out->updateMode = AnimatorUpdateMode::UnscaledTime;
        else return fail("\"updateMode\" must be \"Normal\" or \"UnscaledTime\"");
    }
    if (!j.contains("clips") || !j["clips"].is_array()) return fail("needs a \"clips\" array");
    for (const nlohmann::json& c : j["clips"]) {
        if (!c.is_object() || !c.contains("name") || !c["name"].is_string()) return fail("a clip needs a \"name\"");
        AnimationClip clip;
        clip.name = c["name"].get<std::string>();
        // Without a length the clip keeps 0 and jumps to its end values. Negative lengths are
        // refused.
        if (c.contains("length")) {
            if (!c["length"].is_number() || !finite(c["length"].get<float>()) || c["length"].get<float>() < 0)
                return fail("clip '" + clip.name + "': \"length\" must be a number of seconds, 0 or more");
            clip.length = c["length"].get<float>();
        }
        // A value that is not a string counts as absent, so the clip ends without an event of its
        // own.
        if (c.contains("endEvent") && c["endEvent"].is_string()) clip.endEvent = c["endEvent"].get<std::string>();
        if (c.contains("tracks")) {
            if (!c["tracks"].is_array()) return fail("clip '" + clip.name + "': \"tracks\" must be an array");
            for (const nlohmann::json& t : c["tracks"]) {
                AnimationTrack track;
                if (!t.is_object() || !t.contains("property") || !t["property"].is_string())
                    return fail("clip '" + clip.name + "': a track needs a \"property\"");
                // The property is settled before the values because it decides their shape: one
                // number or an array of three.
                auto prop = propertyFromName(t["property"].get<std::string>());
                if (!prop) return fail("clip '" + clip.name + "': unknown property " + t["property"].dump());
                track.property = *prop;
                if (t.contains("path") && t["path"].is_string()) track.path = t["path"].get<std::string>();
                // A missing "to" and a malformed one both become an empty optional and share one
                // refusal.
                auto to = t.contains("to") ? readValue(t["to"], *prop) : std::nullopt;
                if (!to) return fail("clip '" + clip.name + "': a track needs a valid \"to\"");
                track.to = *to;
                if (t.contains("from")) {
                    // An invalid "from" must be refused here. Left empty, it would mean starting
                    // from the target's current value.
                    track.from = readValue(t["from"], *prop);
                    if (!track.from) return fail("clip '" + clip.name + "': invalid \"from\"");
                }
                clip.tracks.push_back(std::move(track));
            }
        }
        out->clips.push_back(std::move(clip));
    }
    if (j.contains("triggers")) {
        if (!j["triggers"].is_object()) return fail("\"triggers\" must map trigger names to clip names");
        // Each target must name a clip read above, so a lookup through this map finds one during
        // play. Several triggers may share a clip.
        for (const auto& [trigger, target] : j["triggers"].items()) {
            if (!target.is_string() || !out->clip(target.get<std::string>()))
                return fail("trigger '" + trigger + "' names no clip");
            out->triggers[trigger] = target.get<std::string>();
        }
    }
    if (j.contains("defaultClip") && j["defaultClip"].is_string()) {
        out->defaultClip = j["defaultClip"].get<std::string>();
        // Checked here so that a misspelled name is reported at load time, not as an animation
        // that silently never starts.
        if (!out->clip(out->defaultClip)) return fail("\"defaultClip\" names no clip");
    }
    return out;
}

std::shared_ptr<const AnimatorController> AnimatorController::load(std::string_view path) {
    std::optional<nlohmann::json> j = DataFile::load(path, "Animator", "the object is not animated");
    // The resource path doubles as the controller's name, so warnings about its content point to
    // the asset.
    return j ? fromObject(*j, std::string(path)) : nullptr;
}

} // namespace engine
