/*
 * Checks that numbers and dates are parsed by the rules of the current Culture and that bad text
 * gives an empty optional. Several tests format a value first and parse the result, which ties
 * Parse to Format: changing one side alone breaks them. The fixture resets the shared culture
 * around each test.
 */
#include "engine/text/Parse.h"

#include "engine/text/Culture.h"
#include "engine/text/Format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace engine {
namespace {

class ParseTest : public ::testing::Test {
protected:
    void SetUp() override { Culture::setCurrent(Culture::invariant()); }
    void TearDown() override { Culture::setCurrent(Culture::invariant()); }
};

TEST_F(ParseTest, NumbersInTheDefaultCulture) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // Too large a number becomes infinity and too small a one becomes 0, and both count as parsed.
    // Spaces around a number are accepted and commas group digits, but ",5", a bare sign or an
    // exponent without digits is refused.
    const Case cases[] = {
        {"12.5", 12.5},       {"  -3 ", -3.0},      {"+.5", 0.5},        {"1.5E-05", 1.5e-5},     {"2e3", 2000.0},
        {"1,234.5", 1234.5},  {"Infinity", inf},    {"-Infinity", -inf}, {"infinity", inf},       {"1E+400", inf},
        {"-1e400", -inf},     {"1e-400", 0.0},      {"", std::nullopt},  {"abc", std::nullopt},   {"1.2.3", std::nullopt},
        {"1e", std::nullopt}, {",5", std::nullopt}, {"-", std::nullopt}, {"12,5x", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto v = parseDouble(c.text);
        ASSERT_EQ(v.has_value(), c.value.has_value());
        if (v) {
            EXPECT_EQ(*v, *c.value);
        }
    }
    auto nan = parseDouble("NaN");
    ASSERT_TRUE(nan);
    EXPECT_TRUE(std::isnan(*nan));
    // This lies just past the point where rounding still gives the largest float, 3.4028235E+38,
    // so the result is infinity.
    EXPECT_EQ(parseFloat("3.4028236E+38"), std::numeric_limits<float>::infinity());
}

TEST_F(ParseTest, NumbersUseTheCulturesSymbols) {
    // This is a copy, so the changed symbols count only once it is made current below.
    Culture c = *Culture::named("de-DE");
    c.nanSymbol = "n. def.";
    c.positiveInfinity = "\xE2\x88\x9E";
    c.negativeInfinity = "-\xE2\x88\x9E";
    Culture::setCurrent(c);
    EXPECT_EQ(parseDouble("1.234,5"), 1234.5);
    EXPECT_EQ(parseDouble("0,25"), 0.25);
    EXPECT_EQ(parseDouble("-\xE2\x88\x9E"), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(*parseDouble("n. def.")));
    EXPECT_FALSE(parseDouble("NaN")) << "another culture's symbol is not a number here";
    EXPECT_EQ(parseDouble("1.5"), 15.0) << "'.' groups digits here";
}

TEST_F(ParseTest, WrittenNumbersReadBack) {
    for (const char* name : {"invariant", "de-DE"}) {
        Culture::setCurrent(*Culture::named(name));
        for (float v : {0.1f, 1234.56f, -2.5e-4f, 3.4028235e38f, 1.5e-5f, std::numeric_limits<float>::infinity()}) {
            std::string text = formatGeneral(v);
            SCOPED_TRACE(std::string(name) + " " + text);
            EXPECT_EQ(parseFloat(text), v);
        }
    }
}

TEST_F(ParseTest, ShortDatesAndDateTimesReadBack) {
    const DateTime days[] = {{2026, 12, 23, 0, 0, 0}, {2024, 2, 29, 0, 0, 0}, {1999, 1, 1, 0, 0, 0}};
    const DateTime moment{2026, 3, 5, 14, 7, 9};
    for (const char* name : {"invariant", "en-GB", "de-DE"}) {
        Culture::setCurrent(*Culture::named(name));
        SCOPED_TRACE(name);
        for (const DateTime& d : days) EXPECT_EQ(parseShortDate(formatShortDate(d)), d);
        const Culture& c = Culture::current();
        DateTime withSeconds = *parseShortDateTime(formatDate(moment, c.shortDate + " " + c.longTime));
        EXPECT_EQ(withSeconds, moment);
        // The short time has no seconds, so the 9 seconds of moment are lost and come back as 0.
        DateTime withMinutes = *parseShortDateTime(formatShortDate(moment) + " " + formatShortTime(moment));
        EXPECT_EQ(withMinutes, (DateTime{2026, 3, 5, 14, 7, 0}));
    }
}

TEST_F(ParseTest, DatesThatDoNotExistOrDoNotMatchAreRefused) {
    // Month comes first in this culture, so 13/1 has no valid month. 2023 is not a leap year,
    // "12/23" lacks its year, and one leftover character is enough to refuse a date.
    for (const char* text : {"2/30/2026", "13/1/2026", "2/29/2023", "12/23", "12/23/2026x", "a/b/c", ""})
        EXPECT_FALSE(parseShortDate(text)) << text;
    // 13 is not an hour on the 12-hour clock. 12:30 AM, below, is half past midnight, so its hour
    // is 0.
    EXPECT_FALSE(parseShortDateTime("12/23/2026 13:00 PM"));
    EXPECT_EQ(parseShortDateTime("12/23/2026 12:30 AM"), (DateTime{2026, 12, 23, 0, 30, 0}));
    EXPECT_EQ(parseDate("23 December 2026", "d MMMM yyyy"), (DateTime{2026, 12, 23, 0, 0, 0}));
    EXPECT_EQ(parseDate("5 Jun 2026", "d MMM yyyy"), (DateTime{2026, 6, 5, 0, 0, 0}));
}

} // namespace
} // namespace engine
