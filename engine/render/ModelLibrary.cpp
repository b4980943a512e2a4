/*
 * Reads a JSON file of materials, box-built models, name rules and decor, then answers lookups by
 * name. load() goes through materials first, because each box stores an index into that list
 * instead of a name. Malformed entries are mostly skipped one by one, while a missing or wrongly
 * shaped file fails the whole load and leaves the library empty. find() then maps an object's name
 * to a model, directly or through the rules.
 */
#include "engine/render/ModelLibrary.h"

#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>

namespace engine {

namespace {

// Checks everything before writing, so on failure `out` keeps its default; the colour and model
// size below rely on that.
bool readVec3(const nlohmann::json& j, Vec3& out) {
    if (!j.is_array() || j.size() != 3) return false;
    for (const auto& v : j)
        if (!v.is_number()) return false;
    out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
    return true;
}

} // namespace

bool ModelLibrary::load(const std::filesystem::path& file) {
    materials_.clear();
    materialIndex_.clear();
    models_.clear();
    kinds_.clear();
    decor_.clear();
    std::ifstream in(file);
    if (!in) {
        Log::warning("models: no file at \"" + file.string() + "\"; plain boxes");
        return false;
    }
    // With exceptions off, a syntax error yields a discarded value, which fails the is_object()
    // test below.
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (!j.is_object() || !j.contains("materials") || !j["materials"].is_object() || !j.contains("models") ||
        !j["models"].is_object()) {
        Log::warning("models: \"" + file.string() + "\" is not a models file; plain boxes");
        return false;
    }
    materials_.push_back({}); // 0: the fallback grey
    for (const auto& [name, m] : j["materials"].items()) {
        if (!m.is_object()) continue;
        Material mat;
        Vec3 c;
        if (readVec3(m.value("color", nlohmann::json()), c)) mat.color = {c.x, c.y, c.z, 1};
        mat.roughness = std::clamp(m.value("rough", mat.roughness), 0.02f, 1.0f);
        mat.metalness = std::clamp(m.value("metal", mat.metalness), 0.0f, 1.0f);
        mat.emission = std::max(0.0f, m.value("emit", 0.0f));
        if (m.contains("texture") && m["texture"].is_string()) mat.texture = m["texture"].get<std::string>();
        // Taken before the push, so the first named material gets 1. The JSON object iterates in
        // name order: "iron" comes before "wood" whatever the file's order.
        materialIndex_[name] = static_cast<int>(materials_.size());
        materials_.push_back(mat);
    }
    int unknown = 0;
    // Reads a box in either form. The array [1, 2, 1, 0, 1, 0, "wood"] is size (1, 2, 1), offset
    // (0, 1, 0) and a material; the object form can also turn, spin and blink. False means the
    // caller drops the box.
    auto part = [&](const nlohmann::json& p, ModelPart& out) {
        std::string mat;
        if (p.is_array() && p.size() >= 7) {
            for (int i = 0; i < 6; ++i)
                if (!p[i].is_number()) return false;
            out.size = {p[0].get<float>(), p[1].get<float>(), p[2].get<float>()};
            out.offset = {p[3].get<float>(), p[4].get<float>(), p[5].get<float>()};
            mat = p[6].is_string() ? p[6].get<std::string>() : "";
        } else if (p.is_object()) {
            if (!readVec3(p.value("s", nlohmann::json()), out.size) || !readVec3(p.value("o", nlohmann::json()), out.offset))
                return false;
            mat = p.value("m", std::string());
            out.turn = p.value("ry", 0.0f);
            // Having a valid pivot is what makes a box spin.
            out.spins = readVec3(p.value("spin", nlohmann::json()), out.pivot);
            out.blinks = p.value("blink", false);
        } else {
            return false;
        }
        auto it = materialIndex_.find(mat);
        // The box is kept with material 0 and only counted, giving one warning for the whole file.
        if (it == materialIndex_.end()) ++unknown;
        out.material = it == materialIndex_.end() ? 0 : it->second;
        return true;
    };
    for (const auto& [name, m] : j["models"].items()) {
        if (!m.is_object() || !m.contains("parts") || !m["parts"].is_array()) continue;
        Model model;
        model.name = name;
        readVec3(m.value("size", nlohmann::json()), model.size);
        for (const auto& p : m["parts"]) {
            ModelPart mp;
            if (!part(p, mp)) continue;
            model.hasSpinning = model.hasSpinning || mp.spins;
            model.parts.push_back(mp);
        }
        models_[name] = std::move(model);
    }
    if (j.contains("kinds") && j["kinds"].is_array())
        for (const auto& k : j["kinds"])
            if (k.is_array() && k.size() == 2 && k[0].is_string() && k[1].is_string())
                kinds_.emplace_back(k[0].get<std::string>(), k[1].get<std::string>());
    if (j.contains("decor") && j["decor"].is_array())
        for (const auto& p : j["decor"]) {
            ModelPart mp;
            // Decor accepts only the array form, so it cannot spin or blink.
            if (p.is_array() && part(p, mp)) decor_.push_back(mp);
        }
    if (unknown > 0) Log::warning("models: " + std::to_string(unknown) + " boxes name an unknown material; drawn grey");
    return true;
}

// The pointer leads into models_, which load() clears, so it must not be kept across a reload.
const Model* ModelLibrary::model(std::string_view name) const {
    auto it = models_.find(name);
    return it == models_.end() ? nullptr : &it->second;
}

const Model* ModelLibrary::find(std::string_view objectName) const {
    if (const Model* m = model(objectName)) return m;
    // Rules are tried in file order and the first substring match decides, even if its model does
    // not exist. With "Door" listed before "DoorFrame", an object "DoorFrame2" gets the "Door"
    // model, so longer parts belong first.
    for (const auto& [part, name] : kinds_)
        if (objectName.find(part) != std::string_view::npos) return model(name);
    return nullptr;
}

} // namespace engine
