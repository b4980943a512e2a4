#pragma once
// One spelling of a moment for every log and record we write: ISO 8601 in UTC with milliseconds,
// "2026-12-24T19:58:01.123Z" (24 characters, sorts as text).

#include <chrono>
#include <string>

namespace engine {

std::string utcStamp(std::chrono::system_clock::time_point at = std::chrono::system_clock::now());

} // namespace engine
