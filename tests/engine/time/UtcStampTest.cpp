/*
 * Compares utcStamp's text for fixed instants with known ISO 8601 strings.
 */
#include "engine/time/UtcStamp.h"

#include <gtest/gtest.h>

namespace {

TEST(UtcStamp, MillisecondsInUtcOnEitherSideOfTheEpoch) {
    using namespace std::chrono;
    struct Case {
        milliseconds sinceEpoch;
        const char* text;
    };
    // For -1500 ms the second is rounded down to -2, giving 23:59:58, and the remaining 500 ms are
    // counted up from there.
    const Case cases[] = {
        {milliseconds{0}, "1970-01-01T00:00:00.000Z"},
        {milliseconds{1798142281123}, "2026-12-24T19:58:01.123Z"},
        {milliseconds{951782400999}, "2000-02-29T00:00:00.999Z"},
        // Before 1970 the millisecond part still counts forward from its own second.
        {milliseconds{-1}, "1969-12-31T23:59:59.999Z"},
        {milliseconds{-1500}, "1969-12-31T23:59:58.500Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string s = engine::utcStamp(system_clock::time_point{c.sinceEpoch});
        EXPECT_EQ(s, c.text);
        // The width is fixed because milliseconds are padded to three digits, as in ".000Z".
        EXPECT_EQ(s.size(), 24u);
    }
}

} // namespace
