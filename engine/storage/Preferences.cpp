/*
 * Keeps preferences in one process-wide map guarded by a mutex and mirrors it to a JSON file.
 * Public calls other than reload go through ready, which takes the lock and loads the file if the
 * folder's path differs from the one last loaded; a change then rewrites the whole file before the
 * lock is released. Loading and saving both work in three sections, one per type, which is how a
 * value's type survives the round trip.
 */
#include "engine/storage/Preferences.h"

#include "engine/core/Log.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Files.h"
#include "engine/storage/JsonRecord.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <variant>

namespace engine {

namespace {

using Value = std::variant<int, float, std::string>;

struct Store {
    std::mutex mutex;
    std::map<std::string, Value, std::less<>> values;
    std::filesystem::path loadedFrom; // file the values came from; empty: not loaded
};

Store& store() {
    static Store s;
    return s;
}

std::filesystem::path preferencesFile() { return DataFolder::file("Preferences.json"); }

// The file keeps one object per type so that a float such as 5 stays a float.
std::string serialize(const std::map<std::string, Value, std::less<>>& values) {
    std::string out;
    JsonWriter w(out);
    w.beginObject();
    // The second argument only carries the type. Each call walks the whole map and picks the
    // values of that type, so a=1 and b=2.5 give "int": {"a": 1}, "float": {"b": 2.5} and an empty
    // "string".
    auto section = [&](const char* name, auto type) {
        using T = decltype(type);
        w.key(name);
        w.beginObject();
        for (const auto& [key, value] : values)
            if (const T* v = std::get_if<T>(&value)) {
                w.key(key);
                if constexpr (std::is_same_v<T, std::string>) w.value(std::string_view(*v));
                else w.value(*v);
            }
        w.endObject();
    };
    section("int", int{});
    section("float", float{});
    section("string", std::string{});
    w.endObject();
    out += '\n';
    return out;
}

void load(Store& s, const std::filesystem::path& file) {
    s.values.clear();
    // Set before anything is read, so a missing or unreadable file also counts as loaded: ready
    // does not try it again on each call, and write knows where to save.
    s.loadedFrom = file;
    removeStaleTempFiles(file); // of writes a kill interrupted
    std::error_code ec;
    // No file is the normal first run: the map stays empty and nothing is logged.
    if (!std::filesystem::exists(file, ec)) return;
    std::string error;
    auto text = readFile(file, &error);
    std::optional<nlohmann::json> j;
    if (text) j = parseJson(*text, &error);
    if (!j || !j->is_object()) {
        // Keep the unreadable file aside rather than overwrite it with the next change.
        auto aside = file;
        aside += ".bad";
        std::filesystem::rename(file, aside, ec);
        Log::warning("Preferences \"" + file.string() + "\" unreadable (" + (error.empty() ? "not an object" : error) +
                     "); starting empty, old file kept as \"" + aside.string() + "\"");
        return;
    }
    auto read = [&](const char* section, auto type) {
        using T = decltype(type);
        auto it = j->find(section);
        if (it == j->end() || !it->is_object()) return;
        for (auto e = it->begin(); e != it->end(); ++e) {
            T v{};
            json_detail::Path path{nullptr, e.key()};
            // An entry that does not convert to the section's type is left out and the rest still
            // load. A key found in two sections ends up with the later one's value, in the order
            // int, float, string.
            if (readJsonValue(e.value(), v, path)) s.values[e.key()] = std::move(v);
        }
    };
    read("int", int{});
    read("float", float{});
    read("string", std::string{});
}

// Locks the store, loading it first when the data folder changed since.
std::unique_lock<std::mutex> ready(Store& s) {
    std::unique_lock lock(s.mutex);
    auto file = preferencesFile();
    if (file != s.loadedFrom) load(s, file);
    // The caller must hold on to the returned lock for as long as it touches the values.
    return lock;
}

void write(Store& s) {
    std::string error;
    // After a failed write the map keeps the change, so reads still see it and the next write
    // tries the whole map again.
    if (!writeFileAtomic(s.loadedFrom, serialize(s.values), &error)) Log::error("Preferences not saved: " + error);
}

template <class T> T get(std::string_view key, T def) {
    Store& s = store();
    auto lock = ready(s);
    auto it = s.values.find(key);
    if (it == s.values.end()) return def;
    // No conversion between types: a key stored as int 5 and read as a float gives the default.
    if (const T* v = std::get_if<T>(&it->second)) return *v;
    return def;
}

template <class T> void set(std::string_view key, T value) {
    Store& s = store();
    auto lock = ready(s);
    auto it = s.values.find(key);
    if (it != s.values.end()) {
        // Setting the same value of the same type again costs no disk write. Any other value
        // replaces the old one, even of another type.
        if (const T* old = std::get_if<T>(&it->second); old && *old == value) return;
        it->second = std::move(value);
    } else {
        s.values.emplace(std::string(key), std::move(value));
    }
    write(s);
}

} // namespace

bool Preferences::hasKey(std::string_view key) {
    Store& s = store();
    auto lock = ready(s);
    return s.values.find(key) != s.values.end();
}

void Preferences::deleteKey(std::string_view key) {
    Store& s = store();
    auto lock = ready(s);
    auto it = s.values.find(key);
    // Deleting an unknown key leaves the file untouched.
    if (it == s.values.end()) return;
    s.values.erase(it);
    write(s);
}

void Preferences::deleteAll() {
    Store& s = store();
    auto lock = ready(s);
    s.values.clear();
    write(s);
}

int Preferences::getInt(std::string_view key, int def) { return get<int>(key, def); }
void Preferences::setInt(std::string_view key, int value) { set<int>(key, value); }
float Preferences::getFloat(std::string_view key, float def) { return get<float>(key, def); }
void Preferences::setFloat(std::string_view key, float value) { set<float>(key, value); }
std::string Preferences::getString(std::string_view key, std::string def) { return get<std::string>(key, std::move(def)); }
void Preferences::setString(std::string_view key, std::string value) { set<std::string>(key, std::move(value)); }

void Preferences::save() {
    Store& s = store();
    // This may load first: right after a folder change, the new folder's values are what gets
    // written.
    auto lock = ready(s);
    write(s);
}

void Preferences::reload() {
    Store& s = store();
    // Locks directly because ready would skip the load when the path is unchanged, which is just
    // when a forced one matters.
    std::lock_guard lock(s.mutex);
    load(s, preferencesFile());
}

} // namespace engine
