/*
 * Pins the exact text that numbers, dates and composite strings are formatted to. The functions
 * take their separators, symbols and date patterns from the current Culture, which is shared
 * state, so the fixture sets it before and after each test. General, fixed and pattern formatting
 * round by different rules, and the same value can give different texts: 1.005 with two decimals
 * is 1.00 as fixed but 1.01 as a pattern.
 */
#include "engine/text/Format.h"

#include "engine/core/Log.h"
#include "engine/text/Culture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace engine {
namespace {

// One test switches to de-DE; without the reset its commas would leak into later tests.
class FormatTest : public ::testing::Test {
protected:
    void SetUp() override { Culture::setCurrent(Culture::invariant()); }
    void TearDown() override { Culture::setCurrent(Culture::invariant()); }
};

TEST_F(FormatTest, GeneralFloat) {
    struct Case {
        float v;
        const char* text;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Floats use the exponent form from 1E+09 upwards, while 1e8 is still written out; at the
    // small end 0.0001 is plain and 1.5E-05 is not. 123456789.0f is stored as 123456792, and its
    // shortest digits that read back, 12345679, are filled up with a zero.
    const Case cases[] = {
        {1e9f, "1E+09"},
        {1.5e-5f, "1.5E-05"},
        {3.4028235e38f, "3.4028235E+38"},
        {5000.0f, "5000"},
        {12.5f, "12.5"},
        {0.0001f, "0.0001"},
        {123456789.0f, "123456790"},
        {1e8f, "100000000"},
        {16777216.0f, "16777216"},
        {100.7f, "100.7"},
        {0.1f, "0.1"},
        {-2.5e-4f, "-0.00025"},
        {1e-45f, "1E-45"},
        {1.17549435e-38f, "1.1754944E-38"},
        {0.0f, "0"},
        {-0.0f, "-0"},
        {std::nanf(""), "NaN"},
        {inf, "Infinity"},
        {-inf, "-Infinity"},
        {-1234.5677f, "-1234.5677"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatGeneral(c.v), c.text) << c.text;
}

TEST_F(FormatTest, GeneralDoubleAndIntegers) {
    struct Case {
        double v;
        const char* text;
    };
    // Doubles switch to the exponent later than floats: 1e9 and 1e16 are written out, 1e17 is not.
    // The exponent has at least two digits, as in 5E-324 and 1E+17.
    const Case cases[] = {
        {0.1, "0.1"},
        {1.0 / 3, "0.3333333333333333"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e16, "10000000000000000"},
        {1e17, "1E+17"},
        {1.2345678901234568e17, "1.2345678901234568E+17"},
        {1.7976931348623157e308, "1.7976931348623157E+308"},
        {5e-324, "5E-324"},
        {-1e-5, "-1E-05"},
        {-0.0, "-0"},
        {1e9, "1000000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatGeneral(c.v), c.text) << c.text;
    EXPECT_EQ(formatGeneral(0), "0");
    EXPECT_EQ(formatGeneral(-42), "-42");
    EXPECT_EQ(formatGeneral(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(formatGeneral(std::numeric_limits<uint64_t>::max()), "18446744073709551615");
}

TEST_F(FormatTest, FixedRoundsTheExactValueHalfAwayFromZero) {
    struct Case {
        double v;
        int decimals;
        const char* text;
    };
    // The binary value decides, not the decimal text in the source. 0.125 is stored exactly, so it
    // is a true tie and goes up to 0.13, while 9.995 is stored slightly lower and gives 9.99. A
    // negative value that rounds to zero keeps its sign here.
    const Case cases[] = {
        {1234.565, 2, "1234.57"}, // stored just above .565
        {1.005, 2, "1.00"},       // stored just below .005
        {0.125, 2, "0.13"},       // an exact tie
        {-0.125, 2, "-0.13"},
        {2.5, 0, "3"},
        {0.5, 0, "1"},
        {-2.5, 0, "-3"},
        {9.995, 2, "9.99"},
        {99.5, 0, "100"},
        {100.7f, 2, "100.70"},
        {-0.001, 2, "-0.00"},
        {0.0, 3, "0.000"},
        {1e21, 1, "1000000000000000000000.0"},
        {std::nan(""), 2, "NaN"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatFixed(c.v, c.decimals), c.text) << c.v << " F" << c.decimals;
    EXPECT_EQ(formatGrouped(1234567.125, 2), "1,234,567.13");
    // Rounding happens before grouping: -999.5 becomes -1000, which needs a separator that 999 did
    // not.
    EXPECT_EQ(formatGrouped(-999.5, 0), "-1,000");
}

TEST_F(FormatTest, Patterns) {
    struct Case {
        double v;
        const char* pattern;
        const char* text;
    };
    // A 0 forces a digit and a # drops it when it is not needed, so 0 with "#" gives an empty
    // text. The percent sign multiplies by 100, turning 0.256 into 25.6%. Unlike the fixed form,
    // -0.001 loses its minus sign once it rounds to zero.
    const Case cases[] = {
        {5, "00", "05"},
        {123, "00", "123"},
        {7.5, "0", "8"},
        {6.5, "0", "7"},
        {-7.5, "0", "-8"},
        {1234567.891, "#,0.00", "1,234,567.89"},
        {1234, "#,##0", "1,234"},
        {0.5, "#.##", ".5"},
        {0, "#", ""},
        {0.256, "0.0%", "25.6%"},
        {1.005, "0.00", "1.01"}, // 15 significant digits first, as the runtime does
        {999.996, "0.00", "1000.00"},
        {-0.001, "0.00", "0.00"},
        {12, "'#'0", "#12"},
        {3, "\\#0 \"pcs\"", "#3 pcs"},
        {2.5, "0.0#", "2.5"},
        {2.125, "0.0#", "2.13"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatPattern(c.v, c.pattern), c.text) << c.v << " " << c.pattern;
    EXPECT_EQ(formatPattern(42, "0000"), "0042");
    EXPECT_EQ(formatPattern(-3, "00"), "-03");
    EXPECT_EQ(formatPattern(100.7f, "0.00"), "100.70");
    EXPECT_EQ(formatPattern(0.3f, "0.000000000"), "0.300000000"); // floats: 7 digits first
}

// "G<n>": integers and floating values follow the same rule, exponent form once the integer
// digits outnumber the precision, whatever zeros the digits end in.
TEST_F(FormatTest, GeneralWithPrecision) {
    struct Case {
        FormatArg v;
        const char* format;
        const char* text;
    };
    // 150 has three integer digits. G2 allows two, so it becomes 1.5E+02, while G3 and G5 print it
    // whole. 123456 under G5 is rounded to five digits, 1.2346, with exponent 5. A bare G sets no
    // precision and leaves 150 as it is.
    const Case cases[] = {
        {int64_t{150}, "G2", "1.5E+02"}, {150.0, "G2", "1.5E+02"},          {int64_t{100}, "G2", "1E+02"},
        {int64_t{-100}, "G1", "-1E+02"}, {int64_t{12345}, "G2", "1.2E+04"}, {int64_t{150}, "G3", "150"},
        {int64_t{150}, "G5", "150"},     {uint64_t{1000}, "G3", "1E+03"},   {123456.0, "G5", "1.2346E+05"},
        {int64_t{150}, "G", "150"},      {int64_t{0}, "G2", "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatNumber(c.v, c.format), c.text) << c.format << " " << c.text;
}

TEST_F(FormatTest, CompositeTexts) {
    EXPECT_EQ(formatString("{0:00}:{1:00}", 5, 7), "05:07");
    // A positive width aligns right and a negative one left: 3.1 gets three spaces in front, 42
    // gets two behind.
    EXPECT_EQ(formatString("{0,6:F1}|{1,-4}|", 3.14159, 42), "   3.1|42  |");
    // Doubled braces print as single ones, and {x}, which is no argument number, stays as written.
    EXPECT_EQ(formatString("{{0}} {1} {x}", 1), "{0} {1} {x}");
    EXPECT_EQ(formatString("{0} {1} {2}", 1e9f, true, std::string("text")), "1E+09 True text");
    EXPECT_EQ(formatString("{0:N0} {1:D3} {2:F2} {3:G}", 1234567, 7, 0.125f, -0.0), "1,234,567 007 0.13 -0");
    EXPECT_EQ(formatString("{0:F2} {1:N1}", 5, -1234), "5.00 -1,234.0");
    LogCapture log;
    EXPECT_EQ(formatString("{0:X4}", 255), "255");
    EXPECT_TRUE(log.contains(LogLevel::Warning, "\"X4\""));
}

TEST_F(FormatTest, CultureChangesSeparatorsAndDates) {
    Culture::setCurrent(*Culture::named("de-DE"));
    EXPECT_EQ(formatGeneral(12.5), "12,5");
    EXPECT_EQ(formatGeneral(1.5e-5f), "1,5E-05");
    EXPECT_EQ(formatGrouped(1234.5, 2), "1.234,50");
    EXPECT_EQ(formatPattern(1234.5, "#,0.0"), "1.234,5");
    DateTime t{2024, 3, 5, 14, 7, 9};
    EXPECT_EQ(formatShortDate(t), "05.03.2024");
    EXPECT_EQ(formatShortTime(t), "14:07");
    EXPECT_FALSE(Culture::named("xx-XX").has_value());
}

TEST_F(FormatTest, DatesInTheDefaultCulture) {
    struct Case {
        DateTime t;
        const char* pattern; // nullptr: short date and short time
        const char* text;
    };
    // Hour 0 is shown as 12 AM and hour 12 as 12 PM. In patterns, quoted text and a letter after a
    // backslash are copied as they are, and a single t gives just the P of PM.
    const Case cases[] = {
        {{2024, 3, 5, 14, 7, 9}, nullptr, "3/5/2024 2:07 PM"},
        {{2024, 12, 25, 0, 5, 0}, nullptr, "12/25/2024 12:05 AM"},
        {{2024, 1, 1, 12, 0, 0}, nullptr, "1/1/2024 12:00 PM"},
        {{2024, 3, 5, 14, 7, 9}, "dddd, MMMM d, yyyy HH:mm:ss", "Tuesday, March 5, 2024 14:07:09"},
        {{2024, 3, 5, 14, 7, 9}, "ddd dd MMM yy 'at' h t", "Tue 05 Mar 24 at 2 P"},
        {{2009, 6, 15, 8, 30, 0}, "yyyy/MM/dd\\T hh:mm tt", "2009/06/15T 08:30 AM"},
    };
    for (const Case& c : cases) {
        std::string text = c.pattern ? formatDate(c.t, c.pattern) : formatShortDate(c.t) + " " + formatShortTime(c.t);
        EXPECT_EQ(text, c.text);
    }
}

} // namespace
} // namespace engine
