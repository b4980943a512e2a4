#pragma once
// Stored preferences: small named ints, floats and strings kept in <data folder>/Preferences.json.
// Every change is written at once (atomically); a key holds one type at a time, and reading it as
// another type gives the default. The file is read on first use and again whenever the data folder
// has moved (DataFolder::setPath), or on reload().

#include <string>
#include <string_view>

namespace engine {

class Preferences {
public:
    /// True when the key holds a value of any type.
    static bool hasKey(std::string_view key);
    /// Forgets the key.
    static void deleteKey(std::string_view key);
    /// Forgets every key.
    static void deleteAll();

    /// The int stored under `key`, else `def`.
    static int getInt(std::string_view key, int def = 0);
    static void setInt(std::string_view key, int value);
    /// The float stored under `key`, else `def`.
    static float getFloat(std::string_view key, float def = 0);
    static void setFloat(std::string_view key, float value);
    /// The string stored under `key`, else `def`.
    static std::string getString(std::string_view key, std::string def = "");
    static void setString(std::string_view key, std::string value);

    /// Writes the file now (changes are written as they happen anyway).
    static void save();
    /// Drops what is in memory and reads the file of the current data folder.
    static void reload();
};

} // namespace engine
