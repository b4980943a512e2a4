// Saves a record of 1,000 components over and over until it is killed. After each save that
// completed it writes the save's number to "completed" beside the save, so whoever kills it knows
// which saves the file may hold: the last completed one, or the one that was in flight.
//   crash_saver DATA_DIR

#include <cstdio>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Files.h"
#include "framework/save/PB_SaveSystem.h"
#include "framework/save/SaveData.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: crash_saver DATA_DIR\n");
        return 2;
    }
    engine::DataFolder::setPath(argv[1]);
    SaveData::CreateInstance();
    PB_SaveSystem::LoadProgress();
    SaveData& s = *SaveData::Instance;
    if (s.Components.size() != 1000) {
        s.Components.clear();
        for (int i = 0; i < 1000; ++i) {
            auto c = std::make_shared<PcComponent>(i, i % 40, 1 + i % 3, 100 + i, static_cast<ComponentType>(i % 7),
                                                   "Part number " + std::to_string(i));
            c->Pos = {i * 0.25f, 1.5f, -i * 0.125f};
            s.Components.push_back(c);
        }
    }
    const std::string marker = (engine::DataFolder::path() / "completed").string();
    // What was loaded is on disk: it may be the save a kill interrupted after its rename.
    if (!engine::writeFileAtomic(marker, std::to_string(s.LastStockId))) return 1;
    for (int32_t n = s.LastStockId + 1;; ++n) {
        s.LastStockId = n;
        s.Dollars = static_cast<float>(n % 100000);
        s.Components[static_cast<std::size_t>(n) % 1000]->health = static_cast<float>(n % 100);
        if (!PB_SaveSystem::TrySaveProgress()) return 1;
        if (!engine::writeFileAtomic(marker, std::to_string(n))) return 1;
    }
}
