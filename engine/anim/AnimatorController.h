#pragma once
// What an Animator plays, read from a data asset: clips that move opacity, position or scale
// from a start to an end value, the trigger that starts each clip, and the event a clip raises
// when it ends.
//
//   {"updateMode": "UnscaledTime", "defaultClip": "Idle",
//    "clips": [{"name": "FadeOut", "length": 0.5, "endEvent": "OnFadeCompleted",
//               "tracks": [{"path": "", "property": "opacity", "from": 0, "to": 1}]}],
//    "triggers": {"FadeOut": "FadeOut"}}
//
// A track's "path" names a descendant of the animator's object ("" is the object itself);
// "from" may be left out to start from the value the target has when the clip starts.
// Position and scale values are [x, y, z] arrays; opacity is one number (a CanvasGroup's alpha).
#include "engine/core/Math.h"

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class AnimatedProperty { Opacity, Position, Scale };

/// Clock an animator advances on.
enum class AnimatorUpdateMode { Normal, UnscaledTime };

struct AnimationTrack {
    std::string path;
    AnimatedProperty property = AnimatedProperty::Opacity;
    std::optional<Vec3> from; // opacity uses x
    Vec3 to;
};

struct AnimationClip {
    std::string name;
    float length = 0; // seconds; 0 jumps to the end values at once
    std::vector<AnimationTrack> tracks;
    std::string endEvent; // raised when the clip has played to its end; empty: none
};

class AnimatorController {
public:
    std::string name;
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
    std::string defaultClip; // played when the animator starts; empty: none
    std::vector<AnimationClip> clips;
    std::map<std::string, std::string, std::less<>> triggers; // trigger -> clip name

    /// The clip of that name, or nullptr.
    const AnimationClip* clip(std::string_view clipName) const;
    /// Reads a controller description; none (with a warning naming `name`) when it is not one.
    static std::shared_ptr<const AnimatorController> fromJson(std::string_view json, std::string name);
    /// The data asset at resource `path`; none (with a warning) when missing or bad.
    static std::shared_ptr<const AnimatorController> load(std::string_view path);
    /// Reads a controller description already parsed as a JSON object.
    static std::shared_ptr<const AnimatorController> fromObject(const nlohmann::json& object, std::string name);
};

} // namespace engine
