#include "framework/save/PB_SaveSystem.h"

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "engine/core/Log.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Files.h"
#include "engine/storage/JsonRecord.h"
#include "engine/storage/JsonWriter.h"
#include "engine/storage/Sha256.h"
#include "framework/core/SharedUtils.h"
#include "framework/save/SaveData.h"

namespace {

constexpr const char* kModified = "Save file modification detected, Resetting your progress !";
// Our file is four levels deep (record, list, component, position); anything far deeper is not ours.
constexpr int kMaxDepth = 64;

template <class T>
struct IsSharedList : std::false_type {};
template <class T>
struct IsSharedList<std::vector<std::shared_ptr<T>>> : std::true_type {};

// The record lists share their elements with the world, so they hold shared_ptr; everything
// else is plain record JSON.
template <class T>
void writeValue(engine::JsonWriter& w, const T& v) {
    if constexpr (IsSharedList<T>::value) {
        using Element = typename T::value_type::element_type;
        w.beginArray();
        for (const auto& e : v) {
            // A hole in a list is written as a default record, as it will read back.
            if (e) engine::writeJson(w, *e);
            else engine::writeJson(w, Element{});
        }
        w.endArray();
    } else {
        engine::writeJsonValue(w, v);
    }
}

template <class T>
void readValue(const nlohmann::json& j, std::string_view key, T& v) {
    if constexpr (IsSharedList<T>::value) {
        using Element = typename T::value_type::element_type;
        if (!j.is_array()) {
            engine::Log::warning("Save file: \"" + std::string(key) + "\" is not a list; the old value is kept");
            return;
        }
        T list;
        list.reserve(j.size());
        for (const nlohmann::json& e : j) {
            auto element = std::make_shared<Element>();
            engine::readJsonValue(e, *element, engine::json_detail::Path{nullptr, key});
            list.push_back(std::move(element));
        }
        v = std::move(list);
    } else {
        engine::readJsonValue(j, v, engine::json_detail::Path{nullptr, key});
    }
}

// The values the hash does not cover: they are swapped into the hash text to make the file.
enum Unprotected { Music, Sfx, Graphics, Gems, Hash, UnprotectedCount };

std::optional<int> unprotectedIndex(std::string_view key) {
    if (key == "MusicVolume") return Music;
    if (key == "SFXVolume") return Sfx;
    if (key == "GraphicsQuality") return Graphics;
    if (key == "Gems") return Gems;
    if (key == "hashOfSaveData") return Hash;
    return std::nullopt;
}

struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Writes a record; `spans` receives where each unprotected value's text sits.
std::string writeRecord(const SaveData& record, std::array<Span, UnprotectedCount>* spans = nullptr,
                        std::size_t reserve = 0) {
    std::string out;
    out.reserve(reserve);
    engine::JsonWriter w(out, true);
    w.beginObject();
    const_cast<SaveData&>(record).fields([&](std::string_view key, const auto& value) {
        w.key(key);
        std::size_t begin = out.size();
        writeValue(w, value);
        if (spans)
            if (std::optional<int> i = unprotectedIndex(key)) (*spans)[*i] = {begin, out.size()};
    });
    w.endObject();
    return out;
}

// The text the writer gives one member value, in the same place an object member would have.
template <class T>
std::string memberValueText(const T& value) {
    std::string out;
    engine::JsonWriter w(out, true);
    w.beginObject();
    w.key("k");
    std::size_t begin = out.size();
    writeValue(w, value);
    std::string text = out.substr(begin);
    w.endObject();
    return text;
}

// Size of the last save, so the next one allocates once.
std::size_t& lastSize() {
    static std::size_t size = 0;
    return size;
}

void resetProgress() {
    SaveData::Instance = std::make_shared<SaveData>();
    PB_SaveSystem::DeleteProgress();
    PB_SaveSystem::SaveProgress();
    engine::Log::warning(kModified);
}

} // namespace

std::string PB_SaveSystem::ToJson(const SaveData& record) { return writeRecord(record, nullptr, lastSize()); }

std::string PB_SaveSystem::SaveObjectJSON() { return writeRecord(SaveData::SaveObjectCreator(), nullptr, lastSize()); }

std::string PB_SaveSystem::HashGenerator(std::string_view text) { return engine::Sha256::hex(text); }

std::string PB_SaveSystem::GetSavePath() { return (engine::DataFolder::path() / "SavedGame.json").string(); }

void PB_SaveSystem::SaveProgress() {
    if (!SaveData::Instance) {
        engine::Log::error("Save skipped: there is no save record yet");
        return;
    }
    SaveData& live = *SaveData::Instance;

    // The file is the hash text with the five unprotected values put back, so the record is
    // serialised once; the values' text comes from the same writer in the same position.
    std::array<Span, UnprotectedCount> spans{};
    std::string hashText = writeRecord(SaveData::SaveObjectCreator(), &spans, lastSize());
    live.hashOfSaveData = HashGenerator(hashText);

    std::array<std::string, UnprotectedCount> values{
        memberValueText(live.MusicVolume), memberValueText(live.SFXVolume), memberValueText(live.GraphicsQuality),
        memberValueText(live.Gems), memberValueText(live.hashOfSaveData)};
    std::string file;
    file.reserve(hashText.size() + 96);
    std::size_t at = 0;
    for (int i = 0; i < UnprotectedCount; ++i) {
        file.append(hashText, at, spans[i].begin - at);
        file.append(values[i]);
        at = spans[i].end;
    }
    file.append(hashText, at, std::string::npos);
    lastSize() = file.size() + 256;

    std::string path = GetSavePath();
    std::string error;
    if (!engine::writeFileAtomic(path, file, &error))
        engine::Log::error("Progress could not be saved to " + path + ": " + error);
}

void PB_SaveSystem::LoadProgress() {
    if (!SaveData::Instance) SaveData::CreateInstance();
    std::string path = GetSavePath();

    std::error_code ec;
    bool exists = std::filesystem::exists(path, ec);
    if (!exists && !ec) {
        SaveProgress();
        SharedUtils::ShowMessage_PB("Game save file successfully created at: " + path);
        return;
    }

    std::string error = ec ? ec.message() : std::string();
    std::optional<std::string> text = ec ? std::nullopt : engine::readFile(path, &error);
    std::optional<nlohmann::json> json;
    if (!text) {
        engine::Log::error("Save file could not be read from " + path + ": " + error);
    } else {
        json = engine::parseJson(*text, &error, kMaxDepth);
        if (!json || !json->is_object()) {
            engine::Log::error("Save file is not a JSON record: " + path + (error.empty() ? "" : ": " + error));
            json.reset();
        }
    }

    if (!json) {
        resetProgress();
    } else {
        SaveData& live = *SaveData::Instance;
        live.fields([&](std::string_view key, auto& field) {
            if (auto it = json->find(key); it != json->end()) readValue(*it, key, field);
        });
        if (HashGenerator(SaveObjectJSON()) != live.hashOfSaveData) resetProgress();
    }
    SharedUtils::ShowMessage_PB("Game save file successfully loaded from: " + path);
}

void PB_SaveSystem::DeleteProgress() {
    std::string path = GetSavePath();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return;
    std::string error;
    if (!engine::removeFile(path, &error)) engine::Log::error("Save file could not be deleted: " + path + ": " + error);
}
