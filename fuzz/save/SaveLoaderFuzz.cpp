// The save loader on any file content: loading must never crash, and whatever it decided (the
// file verified, or a reset wrote a fresh one) the next start must load without a reset.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Files.h"
#include "framework/core/SharedUtils.h"
#include "framework/save/PB_SaveSystem.h"
#include "framework/save/SaveData.h"

namespace {

constexpr std::string_view kReset = "Save file modification detected";

bool resetSeen = false;

// One data folder for the whole run, in memory where the system has it. Never destroyed, so the
// exit handler that removes it still finds its name.
const std::filesystem::path& dataFolder() {
    static const std::filesystem::path* folder = [] {
        std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        auto* p = new std::filesystem::path(base / ("hr_fuzz_save_" + std::to_string(::getpid())));
        std::filesystem::create_directories(*p);
        engine::DataFolder::setPath(*p);
        return p;
    }();
    static const bool cleanup = [] {
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(*folder, ec);
        });
        return true;
    }();
    (void)cleanup;
    return *folder;
}

void start() {
    SaveData::CreateInstance();
    PB_SaveSystem::LoadProgress();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        engine::Log::setSink([](engine::LogLevel, std::string_view text) {
            if (text.find(kReset) != std::string_view::npos) resetSeen = true;
        });
        SharedUtils::EnableLogs = true;
        return true;
    }();
    (void)once;
    const std::filesystem::path& folder = dataFolder();
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) std::filesystem::remove_all(e.path(), ec);

    std::string path = PB_SaveSystem::GetSavePath();
    if (!engine::writeFileAtomic(path, std::string_view(reinterpret_cast<const char*>(data), size))) std::abort();
    start();
    resetSeen = false;
    start();
    if (resetSeen) {
        std::fprintf(stderr, "the file the loader left behind did not verify on the next start\n");
        std::abort();
    }
    SaveData::Instance.reset();
    return 0;
}
