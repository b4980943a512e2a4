#pragma once
// A calendar date and time of day (proleptic Gregorian, no time zone attached).

#include <compare>
#include <cstdint>

namespace engine {

struct DateTime {
    int year = 1, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;

    /// The local date and time now.
    static DateTime now();
    /// The UTC date and time now.
    static DateTime utcNow();
    /// The calendar time `seconds` after 1970-01-01 00:00:00.
    static DateTime fromUnixSeconds(int64_t seconds);
    /// Seconds since 1970-01-01 00:00:00 (the fields read as UTC).
    int64_t toUnixSeconds() const;

    /// The same time of day `days` later (earlier when negative), across months and years.
    DateTime addDays(int days) const;
    /// `seconds` later (earlier when negative).
    DateTime addSeconds(int64_t seconds) const;
    /// 0 = Sunday .. 6 = Saturday.
    int dayOfWeek() const;

    /// Chronological order (fields compare from year down to second).
    auto operator<=>(const DateTime&) const = default;
};

} // namespace engine
