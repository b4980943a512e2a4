#pragma once
// Writes SaveData::Instance to "SavedGame.json" in the data folder, reads it back, and guards it
// with a SHA-256 of the hash text (see SaveObjectJSON). A file that fails the check, or that
// cannot be read or parsed, resets the progress. Saving is synchronous and replaces the file
// atomically, so a failed or interrupted save keeps the previous one.

#include "engine/core/Event.h"

#include <string>
#include <string_view>

class SaveData;

class PB_SaveSystem {
public:
    /// Hashes the hash text into Instance.hashOfSaveData and writes Instance to the save file.
    /// A failed write is logged and leaves the previous file in place.
    static void SaveProgress();
    /// SaveProgress that tells whether the file was written.
    static bool TrySaveProgress();
    /// Raised after a save could not be written (disk full, folder gone ...), so the game can
    /// tell the player and try again.
    inline static engine::Event<> OnSaveFailed;
    /// Reads the save file into Instance (creating Instance when there is none). No file: writes
    /// one from the defaults. A file that fails the hash check, cannot be read or is not JSON:
    /// Instance is reset to defaults, a fresh file is written and a warning logged; the broken file
    /// is kept aside as "SavedGame.json.bad" (the previous ones as ".bad.1" ... ".bad.3"). Temp
    /// files that interrupted saves left behind are removed first.
    static void LoadProgress();
    /// Deletes the save file when it exists.
    static void DeleteProgress();
    /// The hash text: the pretty-printed JSON of SaveData::SaveObjectCreator().
    static std::string SaveObjectJSON();
    /// 64 lowercase hex digits of the SHA-256 of `text`.
    static std::string HashGenerator(std::string_view text);
    /// <data folder>/SavedGame.json
    static std::string GetSavePath();

    /// The pretty-printed JSON of any record, exactly as the save file holds it.
    static std::string ToJson(const SaveData& record);

    /// Holds SaveProgress back while alive: work that changes the record many times in a row
    /// (rebuilding the room) writes the file once, complete, when the outermost batch ends.
    /// TrySaveProgress still writes at once, since its caller wants to know the outcome.
    class Batch {
    public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    };

private:
    static int batchDepth_;
    static bool batchPending_;
};
