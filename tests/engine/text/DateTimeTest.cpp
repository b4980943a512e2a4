/*
 * Checks DateTime's calendar steps, its conversion to and from Unix seconds, weekdays and
 * ordering. Each day step is also taken backwards, so addDays must undo itself.
 */
#include "engine/text/DateTime.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(DateTime, CalendarArithmetic) {
    struct Case {
        DateTime from;
        int days;
        DateTime to;
    };
    // 366 days back from 1 March 2024 is 1 March 2023, because 29 February 2024 lies between.
    const Case cases[] = {
        {{2024, 2, 28, 10, 0, 0}, 1, {2024, 2, 29, 10, 0, 0}},    {{2024, 2, 28, 10, 0, 0}, 2, {2024, 3, 1, 10, 0, 0}},
        {{2023, 2, 28, 23, 59, 59}, 1, {2023, 3, 1, 23, 59, 59}}, {{2023, 12, 31, 0, 0, 0}, 1, {2024, 1, 1, 0, 0, 0}},
        {{2024, 3, 1, 6, 0, 0}, -366, {2023, 3, 1, 6, 0, 0}},     {{1969, 12, 31, 0, 0, 0}, 1, {1970, 1, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.from.addDays(c.days), c.to) << c.to.year << "-" << c.to.month << "-" << c.to.day;
        EXPECT_EQ(c.to.addDays(-c.days), c.from);
    }
    EXPECT_EQ((DateTime{2000, 1, 1}).toUnixSeconds(), 946684800);
    EXPECT_EQ(DateTime::fromUnixSeconds(-1), (DateTime{1969, 12, 31, 23, 59, 59}));
    EXPECT_EQ((DateTime{2024, 3, 5, 23, 0, 0}).addSeconds(3600), (DateTime{2024, 3, 6, 0, 0, 0}));
    // Days count from Sunday as 0: this Saturday is 6 and the Tuesday below is 2.
    EXPECT_EQ((DateTime{2000, 1, 1}).dayOfWeek(), 6);
    EXPECT_EQ((DateTime{2024, 3, 5}).dayOfWeek(), 2);
    EXPECT_LT((DateTime{2024, 3, 5, 1, 0, 0}), (DateTime{2024, 3, 5, 1, 0, 1}));
}

} // namespace
} // namespace engine
