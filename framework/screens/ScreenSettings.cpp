/*
 * Turns the screens' JSON asset into a ScreenSettings value. Load starts from the struct's
 * defaults and lets small readers overwrite single fields, so one bad value does not affect the
 * others. Each section is read only if it is an object.
 */
#include "framework/screens/ScreenSettings.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/storage/JsonRecord.h"

namespace {

void readScene(const nlohmann::json& o, const char* key, Scenes& out) {
    // The key is checked first because operator[] on a const JSON object requires it to exist.
    if (!o.contains(key)) return;
    auto v = o[key].is_string() ? EnumFromName<Scenes>(o[key].get<std::string>()) : std::nullopt;
    // dump() prints any JSON type, so a number or list given in place of a name can be shown in
    // the warning too.
    if (v) out = *v;
    else engine::Log::warning(std::string("Screens: \"") + key + "\" is not a scene name: " + o[key].dump());
}

void readSeconds(const nlohmann::json& o, const char* key, float& out) {
    if (!o.contains(key)) return;
    // The finite check is made after conversion to float: 1e300 is a valid JSON number but becomes
    // infinity as a float and is refused.
    if (o[key].is_number() && std::isfinite(o[key].get<float>()) && o[key].get<float>() >= 0) out = o[key].get<float>();
    else engine::Log::warning(std::string("Screens: \"") + key + "\" must be seconds, 0 or more");
}

void readBool(const nlohmann::json& o, const char* key, bool& out) {
    // Only a JSON true or false counts; 1 or "true" leaves the default in place, without a
    // warning.
    if (o.contains(key) && o[key].is_boolean()) out = o[key].get<bool>();
}

} // namespace

ScreenSettings ScreenSettings::Load() {
    ScreenSettings s;
    std::optional<std::string> text = engine::Resources::loadText(AssetPath);
    std::optional<nlohmann::json> j = text ? engine::parseJson(*text) : std::nullopt;
    if (!j || !j->is_object()) {
        engine::Log::warning("Screens: no screen settings at \"" + std::string(AssetPath) + "\"; using defaults");
        return s;
    }
    // A named object that outlives the references below. A missing section refers to it and goes
    // through the same readers as an empty one, which leaves its defaults.
    const nlohmann::json empty = nlohmann::json::object();
    const nlohmann::json& splash = j->contains("SplashScreen") ? (*j)["SplashScreen"] : empty;
    const nlohmann::json& menu = j->contains("MainMenu") ? (*j)["MainMenu"] : empty;
    const nlohmann::json& loading = j->contains("LoadingScreen") ? (*j)["LoadingScreen"] : empty;
    if (splash.is_object()) {
        readScene(splash, "NextScene", s.SplashNextScene);
        readSeconds(splash, "WaitTime", s.SplashWaitTime);
    }
    if (menu.is_object()) {
        readScene(menu, "NextScene", s.MenuNextScene);
        readBool(menu, "EnableLoadingScreen", s.EnableLoadingScreen);
        readBool(menu, "EnableSurvivalMode", s.EnableSurvivalMode);
        readScene(menu, "SurvivalModeScene", s.SurvivalModeScene);
        if (menu.contains("Backdrop")) {
            if (menu["Backdrop"].is_string()) s.MenuBackdrop = menu["Backdrop"].get<std::string>();
            else engine::Log::warning("Screens: \"Backdrop\" must be a texture asset path");
        }
    }
    if (loading.is_object()) {
        readSeconds(loading, "DelayTime", s.DelayTime);
        if (loading.contains("LoadingType")) {
            // Comparing JSON with a string literal is false for other types, so a number here
            // reaches the warning instead of throwing.
            if (loading["LoadingType"] == "Icon") s.LoadingType = LoadingTypes::Icon;
            else if (loading["LoadingType"] == "Bar") s.LoadingType = LoadingTypes::Bar;
            else engine::Log::warning("Screens: \"LoadingType\" must be \"Bar\" or \"Icon\"");
        }
    }
    return s;
}
