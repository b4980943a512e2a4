#include "engine/time/UtcStamp.h"

#include <cstdio>
#include <ctime>

namespace engine {

std::string utcStamp(std::chrono::system_clock::time_point at) {
    using namespace std::chrono;
    // Floor, not truncate: a moment before 1970 still reads as its own second.
    const auto ms = floor<milliseconds>(at.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[96]; // room for any int the compiler imagines in the fields
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms - int64_t{seconds} * 1000));
    return text;
}

} // namespace engine
