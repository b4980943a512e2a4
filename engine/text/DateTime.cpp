/*
 * Converts between calendar fields and a count of seconds from 1970-01-01, and reads the system
 * clock. Arithmetic goes through that count: addDays() and addSeconds() turn the fields into
 * seconds, add, and split the sum into days and a remainder to rebuild the fields. No time zone
 * takes part once now() has filled the fields, so a day is always 86400 seconds.
 */
#include "engine/text/DateTime.h"

#include <ctime>

namespace engine {

namespace {

// Days from 1970-01-01 for a civil date, and back (H. Hinnant's algorithms).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // January and February count as the end of the previous year, which puts the leap day last, so
    // the month offsets are the same in leap years.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (month <= 2));
}

DateTime fromTm(const std::tm& t) { return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec}; }

// Rounds down where / rounds towards zero: second -1 gives day -1 and leaves 86399, that is
// 23:59:59 on 1969-12-31.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

} // namespace

DateTime DateTime::now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return fromTm(tm);
}

DateTime DateTime::utcNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return fromTm(tm);
}

DateTime DateTime::fromUnixSeconds(int64_t seconds) {
    int64_t days = floorDiv(seconds, 86400);
    int64_t rest = seconds - days * 86400;
    DateTime d;
    civilFromDays(days, d.year, d.month, d.day);
    d.hour = static_cast<int>(rest / 3600);
    d.minute = static_cast<int>(rest / 60 % 60);
    d.second = static_cast<int>(rest % 60);
    return d;
}

int64_t DateTime::toUnixSeconds() const {
    return daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 + hour * 3600 + minute * 60 +
           second;
}

DateTime DateTime::addDays(int days) const { return addSeconds(static_cast<int64_t>(days) * 86400); }

DateTime DateTime::addSeconds(int64_t seconds) const { return fromUnixSeconds(toUnixSeconds() + seconds); }

int DateTime::dayOfWeek() const {
    int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // The remainder lies in -6..6, so adding 11 (4 for Thursday plus 7) keeps the sum positive:
    // day -1 gives 10 % 7 = 3, a Wednesday.
    return static_cast<int>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
}

} // namespace engine
