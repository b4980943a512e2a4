#pragma once
// A data folder for one benchmark process: under $HR_BENCH_DIR (put it on /dev/shm for the
// CPU-only figure) or the temp folder, named after `prefix` and the pid, removed at exit.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace bench {

inline std::filesystem::path dataFolder(const std::string& prefix) {
    const char* dir = std::getenv("HR_BENCH_DIR");
    static const std::filesystem::path made = std::filesystem::path(dir ? dir : std::filesystem::temp_directory_path().string()) /
                                              (prefix + std::to_string(::getpid()));
    static const bool registered = [] {
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(made, ec);
        });
        return true;
    }();
    (void)registered;
    std::filesystem::create_directories(made);
    return made;
}

} // namespace bench
