#include "framework/save/PB_SaveSystem.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>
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
#include "framework/save/ListTextCache.h"
#include "framework/save/SaveData.h"

namespace {

constexpr const char* kModified = "Save file modification detected, Resetting your progress !";
// Our file is four levels deep (record, list, component, position); anything far deeper is not ours.
constexpr int kMaxDepth = 64;

// Writes a record as the file holds it.
std::string writeRecord(const SaveData& record) {
    std::string out;
    out.reserve(1 << 16);
    engine::appendJson(out, record, true);
    return out;
}

// The text the writer gives one member value of the record.
template <class T> std::string memberValueText(const T& value) {
    std::string out;
    engine::JsonWriter w(out, true);
    w.beginObject();
    w.key("k");
    std::size_t begin = out.size();
    engine::writeJsonValue(w, value);
    return out.substr(begin);
}

// Builds what SaveProgress needs from one pass of the writer. The copy is written with its two
// big lists left empty; the lists' text comes from their caches; the hash runs over that text;
// then the five values the hash does not cover are swapped for the live ones to make the file.
// Byte for byte the same as writing the copy and the live record in full.
class SaveTextBuilder {
public:
    struct Result {
        std::string file;
        std::string hash;
    };

    Result build(const SaveData& live) {
        SaveData copy = SaveData::SaveObjectCreator();
        std::string skeleton;
        skeleton.reserve(4096);
        std::vector<Swap> lists, unprotected;
        std::size_t hashSwap = 0;
        engine::JsonWriter w(skeleton, true);
        w.beginObject();
        copy.fields([&](std::string_view key, const auto& value) {
            using V = std::remove_cvref_t<decltype(value)>;
            w.key(key);
            std::size_t begin = skeleton.size();
            if constexpr (std::is_same_v<V, std::vector<std::shared_ptr<PcComponent>>>) {
                w.beginArray();
                w.endArray();
                lists.push_back({begin, skeleton.size(), components_.text(value), {}});
                return;
            } else if constexpr (std::is_same_v<V, std::vector<std::shared_ptr<Rig>>>) {
                w.beginArray();
                w.endArray();
                lists.push_back({begin, skeleton.size(), rigs_.text(value), {}});
                return;
            }
            engine::writeJsonValue(w, value);
            std::size_t end = skeleton.size();
            if (key == "MusicVolume") unprotected.push_back({begin, end, {}, memberValueText(live.MusicVolume)});
            else if (key == "SFXVolume") unprotected.push_back({begin, end, {}, memberValueText(live.SFXVolume)});
            else if (key == "GraphicsQuality") unprotected.push_back({begin, end, {}, memberValueText(live.GraphicsQuality)});
            else if (key == "Gems") unprotected.push_back({begin, end, {}, memberValueText(live.Gems)});
            else if (key == "hashOfSaveData") {
                hashSwap = unprotected.size();
                unprotected.push_back({begin, end, {}, {}}); // filled once the digest is known
            }
        });
        w.endObject();

        Result r;
        engine::Sha256 sha;
        forEachPiece(skeleton, lists, {}, [&](std::string_view piece) { sha.update(piece); });
        r.hash = engine::Sha256::toHex(sha.finish());
        unprotected[hashSwap].own = memberValueText(r.hash);
        r.file.reserve(skeleton.size() + lists[0].text().size() + lists[1].text().size() + 256);
        forEachPiece(skeleton, lists, unprotected, [&](std::string_view piece) { r.file.append(piece); });
        return r;
    }

private:
    // Text that replaces skeleton[begin, end): a list cache's text, or a value's own.
    struct Swap {
        std::size_t begin, end;
        std::string_view shared;
        std::string own;
        std::string_view text() const { return own.empty() ? shared : std::string_view(own); }
    };

    // The skeleton cut at every swap, in text order.
    template <class F>
    static void forEachPiece(std::string_view skeleton, const std::vector<Swap>& a, const std::vector<Swap>& b, F&& emit) {
        std::vector<const Swap*> swaps;
        for (const Swap& s : a) swaps.push_back(&s);
        for (const Swap& s : b) swaps.push_back(&s);
        std::sort(swaps.begin(), swaps.end(), [](const Swap* x, const Swap* y) { return x->begin < y->begin; });
        std::size_t at = 0;
        for (const Swap* s : swaps) {
            emit(skeleton.substr(at, s->begin - at));
            emit(s->text());
            at = s->end;
        }
        emit(skeleton.substr(at));
    }

    ListTextCache<PcComponent> components_;
    ListTextCache<Rig> rigs_;
};

// Broken files kept beside the save: ".bad" is the newest, ".bad.1" ... the older ones.
constexpr int kKeptAside = 3;

std::string asideName(const std::string& path, int age) {
    return path + ".bad" + (age == 0 ? std::string() : "." + std::to_string(age));
}

bool taken(const std::string& p) {
    std::error_code ec;
    return std::filesystem::symlink_status(p, ec).type() != std::filesystem::file_type::not_found;
}

// Moves `from` to `to`. A `to` that is in the way is dropped only when `mayDrop` (the oldest copy)
// and only when it is not a folder: nothing here ever deletes a folder or what is in it.
bool moveAside(const std::string& from, const std::string& to, bool mayDrop) {
    std::error_code ec;
    if (taken(to)) {
        if (!mayDrop) return false;
        if (std::filesystem::is_directory(std::filesystem::symlink_status(to, ec))) {
            engine::Log::error("Save: " + to + " is a folder; it is left as it is");
            return false;
        }
        if (!std::filesystem::remove(to, ec)) {
            engine::Log::error("Save: " + to + " could not be replaced: " + ec.message());
            return false;
        }
    }
    std::filesystem::rename(from, to, ec);
    if (ec) {
        engine::Log::error("Save: " + from + " could not be moved to " + to + ": " + ec.message());
        return false;
    }
    return true;
}

void keepAside(const std::string& path) {
    // Shift the older copies up one age; the oldest falls off the end.
    for (int age = kKeptAside - 1; age >= 0; --age)
        if (taken(asideName(path, age))) moveAside(asideName(path, age), asideName(path, age + 1), age + 1 == kKeptAside);
    std::string aside = asideName(path, 0);
    // Something that would not move (a folder of that name): keep this file under a name of its own.
    for (int n = 1; taken(aside) && n < 1000; ++n) aside = path + ".bad-" + std::to_string(n);
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    if (ec) engine::Log::error("Save file could not be kept aside as " + aside + ": " + ec.message());
    else engine::Log::warning("The unusable save file was kept as " + aside);
}

// True when the fresh file was written.
bool resetProgress() {
    SaveData::Instance = std::make_shared<SaveData>();
    PB_SaveSystem::DeleteProgress();
    bool saved = PB_SaveSystem::TrySaveProgress();
    engine::Log::warning(kModified);
    return saved;
}

} // namespace

std::string PB_SaveSystem::ToJson(const SaveData& record) { return writeRecord(record); }

std::string PB_SaveSystem::SaveObjectJSON() { return writeRecord(SaveData::SaveObjectCreator()); }

std::string PB_SaveSystem::HashGenerator(std::string_view text) { return engine::Sha256::hex(text); }

std::string PB_SaveSystem::GetSavePath() { return engine::DataFolder::file("SavedGame.json").string(); }

int PB_SaveSystem::batchDepth_ = 0;
bool PB_SaveSystem::batchPending_ = false;

PB_SaveSystem::Batch::Batch() { ++batchDepth_; }

PB_SaveSystem::Batch::~Batch() {
    if (--batchDepth_ > 0 || !batchPending_) return;
    batchPending_ = false;
    TrySaveProgress();
}

void PB_SaveSystem::SaveProgress() {
    if (batchDepth_ > 0) {
        batchPending_ = true;
        return;
    }
    TrySaveProgress();
}

bool PB_SaveSystem::TrySaveProgress() {
    if (!SaveData::Instance) {
        engine::Log::error("Save skipped: there is no save record yet");
        return false;
    }
    static SaveTextBuilder builder;
    SaveTextBuilder::Result text = builder.build(*SaveData::Instance);
    SaveData::Instance->hashOfSaveData = std::move(text.hash);

    std::string path = GetSavePath();
    std::string error;
    if (!engine::writeFileAtomic(path, text.file, &error)) {
        engine::Log::error("Progress could not be saved to " + path + ": " + error);
        // A failure past the temp file's creation may have left it (a kill cannot be helped).
        engine::removeStaleTempFiles(path);
        OnSaveFailed.raise();
        return false;
    }
    // This write covers whatever a batch was holding back.
    batchPending_ = false;
    return true;
}

void PB_SaveSystem::LoadProgress() {
    if (!SaveData::Instance) SaveData::CreateInstance();
    std::string path = GetSavePath();
    // Saves that a kill or power loss interrupted leave their temp files behind.
    if (std::size_t stale = engine::removeStaleTempFiles(path))
        engine::Log::info("Removed " + std::to_string(stale) + " temp file(s) of interrupted saves");

    std::error_code ec;
    bool exists = std::filesystem::exists(path, ec);
    if (!exists && !ec) {
        if (TrySaveProgress()) SharedUtils::ShowMessage_PB("Game save file successfully created at: " + path);
        else engine::Log::error("Game save file could not be created at: " + path);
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

    bool usable = true;
    if (!json) {
        // A read error may pass, and a broken file may still hold the player's progress by
        // hand: keep its bytes beside the fresh save instead of deleting them.
        keepAside(path);
        usable = resetProgress();
    } else {
        bool verified = false;
        try {
            SaveData& live = *SaveData::Instance;
            engine::readJson(*json, live);
            verified = HashGenerator(SaveObjectJSON()) == live.hashOfSaveData;
        } catch (const std::bad_alloc&) {
            // A file within the size limit may still hold more records than memory does.
            engine::Log::error("Save file holds more than memory can: " + path);
            json.reset();
            keepAside(path);
        }
        if (!verified) usable = resetProgress();
    }
    if (usable) SharedUtils::ShowMessage_PB("Game save file successfully loaded from: " + path);
    else engine::Log::error("Game save file could not be loaded from: " + path + "; progress is not being kept");
}

void PB_SaveSystem::DeleteProgress() {
    std::string path = GetSavePath();
    std::string error;
    if (!engine::removeFile(path, &error)) engine::Log::error("Save file could not be deleted: " + path + ": " + error);
}
