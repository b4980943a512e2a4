/*
 * Checks a decimal type mostly through the text it prints, which shows the number of places kept
 * as well as the value. Inputs pass through dec, then an operation, and toString gives the form to
 * match; comparing the numbers themselves would miss a lost trailing zero, because 1.5 equals
 * 1.50. The cases pin down the limits of 96 bits and 28 places, rounding of ties, and what
 * overflow gives.
 */
#include "engine/storage/Decimal.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

// Bad text fails the test but does not stop it: zero is handed back and the caller carries on.
Decimal dec(const char* text) {
    auto d = Decimal::parse(text);
    EXPECT_TRUE(d.has_value()) << text;
    return d.value_or(Decimal{});
}

TEST(Decimal, ParseKeepsExactValueAndScale) {
    struct Case {
        const char* text;
        const char* printed;
    };
    // Trailing zeros survive, and an exponent shifts the places: 1.5E-05 has 1 + 5 = 6 of them.
    // The 29-digit case is 2^96 - 1, the largest value that fits.
    const Case cases[] = {
        {"12.5", "12.5"},
        {"-3", "-3"},
        {"+.5", "0.5"},
        {"5.", "5"},
        {"1.50", "1.50"},
        {"1.5E-05", "0.000015"},
        {"2e3", "2000"},
        {"  7  ", "7"},
        {"-0", "0"},
        {"0.00", "0.00"},
        {"79228162514264337593543950335", "79228162514264337593543950335"},
        {"0.0000000000000000000000000001", "0.0000000000000000000000000001"},
        // Past 28 places: rounded half to even.
        {"0.00000000000000000000000000015", "0.0000000000000000000000000002"},
        {"0.00000000000000000000000000025", "0.0000000000000000000000000002"},
        {"1e-40", "0.0000000000000000000000000000"},
        // More digits than fit in 96 bits lose places, not magnitude.
        {"1.2345678901234567890123456789012", "1.2345678901234567890123456789"},
    };
    for (const Case& c : cases) EXPECT_EQ(dec(c.text).toString(), c.printed) << c.text;

    // The last two are well formed but too large: 2^96 is one past the maximum. Digits before the
    // point cannot be dropped the way surplus places are.
    for (const char* bad : {"", "-", ".", "abc", "1e", "1.2.3", "1,5", "79228162514264337593543950336", "1e29"})
        EXPECT_FALSE(Decimal::parse(bad).has_value()) << bad;
}

TEST(Decimal, RoundsHalfToEven) {
    struct Case {
        const char* value;
        int decimals;
        const char* halfEven;
        const char* awayFromZero;
    };
    // In 1234.565 the kept digit 6 is even and stays, while in 1234.575 the 7 is odd and goes up
    // to 8. 1234.5651 is past the half, so both modes round up. 9.995 carries through to 10.00.
    const Case cases[] = {
        {"1234.565", 2, "1234.56", "1234.57"},
        {"1234.575", 2, "1234.58", "1234.58"},
        {"1234.5651", 2, "1234.57", "1234.57"},
        {"-2.5", 0, "-2", "-3"},
        {"0.005", 2, "0.00", "0.01"},
        {"9.995", 2, "10.00", "10.00"},
        {"1.5", 3, "1.5", "1.5"}, // fewer places: unchanged
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dec(c.value).round(c.decimals).toString(), c.halfEven) << c.value;
        EXPECT_EQ(dec(c.value).round(c.decimals, Decimal::Rounding::HalfAwayFromZero).toString(), c.awayFromZero) << c.value;
    }
}

TEST(Decimal, Arithmetic) {
    struct Case {
        const char* a;
        char op;
        const char* b;
        const char* result;
    };
    // A sum takes the larger number of places, so 1.50 + 2.5 prints 4.00; a product adds them, 6 +
    // 3 = 9 for 0.185185170. Quotients carry no padding zeros. 100 / 3 stops at 27 places because
    // a 28th would need more than 96 bits. Half of the maximum ends in 7.5, has no room for the
    // place, and rounds to the even 8.
    const Case cases[] = {
        {"0.1", '+', "0.2", "0.3"},
        {"1.50", '+', "2.5", "4.00"},
        {"1", '-', "2.25", "-1.25"},
        {"-1.5", '-', "-1.5", "0.0"},
        {"1.5E-05", '*', "12345.678", "0.185185170"},
        {"-2.5", '*', "4", "-10.0"},
        // 56 places of product: rounded back to 28, half to even.
        {"0.0000000000000000000000000015", '*', "0.1", "0.0000000000000000000000000002"},
        {"79228162514264337593543950335", '*', "0.5", "39614081257132168796771975168"},
        {"1", '/', "3", "0.3333333333333333333333333333"},
        {"2", '/', "3", "0.6666666666666666666666666667"},
        {"100", '/', "3", "33.333333333333333333333333333"},
        {"1", '/', "4", "0.25"},
        {"10", '/', "0.5", "20"},
    };
    for (const Case& c : cases) {
        Decimal a = dec(c.a), b = dec(c.b);
        Decimal r = c.op == '+' ? a + b : c.op == '-' ? a - b : c.op == '*' ? a * b : a / b;
        EXPECT_EQ(r.toString(), c.result) << c.a << ' ' << c.op << ' ' << c.b;
    }
}

TEST(Decimal, MultiplyThenRoundForCoins) {
    // A rate read from its exponent text times a price, then rounded for display.
    Decimal rate = dec("1.5E-05");
    Decimal price = dec("43123.37");
    EXPECT_EQ((rate * price).toString(), "0.64685055");
    EXPECT_EQ((rate * price).round(2).toString(), "0.65");
    // Exact ties at two places: 0.125 keeps the even 2, while 0.375 moves from 7 to 8.
    EXPECT_EQ((dec("0.125") * dec("1")).round(2).toString(), "0.12");
    EXPECT_EQ((dec("0.125") * dec("3")).round(2).toString(), "0.38");
}

TEST(Decimal, FloatConversions) {
    struct Case {
        float f;
        const char* decimal;
    };
    // A float becomes a short decimal that reads back as the same float, not its full binary
    // expansion. 123456789 is stored as 123456792, and 123456790 is enough to find that float
    // again.
    const Case cases[] = {
        {0.1f, "0.1"}, {100.7f, "100.7"}, {-2.5f, "-2.5"}, {1e-5f, "0.00001"}, {123456789.0f, "123456790"}, {0.0f, "0"},
    };
    for (const Case& c : cases) {
        Decimal d = Decimal::fromFloat(c.f);
        EXPECT_EQ(d.toString(), c.decimal) << c.f;
        EXPECT_EQ(d.toFloat(), c.f) << c.decimal;
    }
    EXPECT_EQ(dec("1234.56").toFloat(), 1234.56f);
    EXPECT_EQ(dec("0.1").toDouble(), 0.1);
    // The fraction is cut off toward zero; rounding down would give -8.
    EXPECT_EQ(dec("-7.9").toInt64(), -7);
    EXPECT_EQ(Decimal::fromInt(-42).toString(), "-42");
}

TEST(Decimal, ComparesByValue) {
    EXPECT_EQ(dec("1.5"), dec("1.50"));
    EXPECT_LT(dec("-2"), dec("1.5"));
    EXPECT_LT(dec("1.49"), dec("1.5"));
    EXPECT_GT(dec("-1.49"), dec("-1.5"));
    EXPECT_EQ(dec("0"), -dec("0"));
}

TEST(Decimal, OverflowSaturatesAndLogs) {
    LogCapture log;
    Decimal big = Decimal::maxValue();
    EXPECT_EQ(big + dec("1"), Decimal::maxValue());
    EXPECT_EQ(big * dec("-2"), Decimal::minValue());
    // Division by zero gives zero, not the maximum, yet it is logged like the two overflows, which
    // makes three errors.
    EXPECT_EQ(dec("1") / dec("0"), Decimal{});
    EXPECT_EQ(log.count(LogLevel::Error), 3u);
}

// Unlike round, toFixed pads with zeros up to the requested places. A tie such as 2.345 becomes
// 2.35, where round's default gives 2.34, and a negative value that rounds to zero loses its sign.
TEST(Decimal, FixedTextRoundsAwayFromZero) {
    EXPECT_EQ(dec("2.345").toFixed(2), "2.35");
    EXPECT_EQ(dec("-2.345").toFixed(2), "-2.35");
    EXPECT_EQ(dec("7").toFixed(2), "7.00");
    EXPECT_EQ(dec("1.5").toFixed(3), "1.500");
    EXPECT_EQ(dec("-0.001").toFixed(2), "0.00");
}

} // namespace
} // namespace engine
