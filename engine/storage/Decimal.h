#pragma once
// 128-bit decimal for coin maths: a 96-bit integer magnitude, a scale of 0..28 decimal places and a
// sign, so amounts such as 0.1 are exact. Results that need more digits than that are rounded half
// to even; results too large to hold saturate at the largest value and log an error (nothing throws).
// Like the runtime whose coin maths we mirror, a value keeps its scale: 1.50 prints "1.50".

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Decimal {
public:
    enum class Rounding { HalfEven, HalfAwayFromZero };

    constexpr Decimal() = default;

    /// Reads "12.5", "-3", "+.5", "1.5E-05", "2e3" (surrounding spaces allowed); nothing when the
    /// text is not a number or too large. Extra digits beyond the precision round half to even.
    static std::optional<Decimal> parse(std::string_view text);
    /// Exact value of the float's shortest round-trip text: 0.1f becomes 0.1. NaN/infinity give 0.
    static Decimal fromFloat(float v);
    /// Exact value of the double's shortest round-trip text (rounded to 28-29 digits).
    static Decimal fromDouble(double v);
    /// The integer, scale 0.
    static Decimal fromInt(int64_t v);
    /// 79228162514264337593543950335.
    static Decimal maxValue();
    /// -79228162514264337593543950335.
    static Decimal minValue();

    Decimal operator+(const Decimal& o) const;
    Decimal operator-(const Decimal& o) const;
    Decimal operator*(const Decimal& o) const;
    /// Quotient with as many digits as fit; division by zero logs an error and gives 0.
    Decimal operator/(const Decimal& o) const;
    Decimal operator-() const;
    Decimal& operator+=(const Decimal& o) { return *this = *this + o; }
    Decimal& operator-=(const Decimal& o) { return *this = *this - o; }
    Decimal& operator*=(const Decimal& o) { return *this = *this * o; }
    Decimal& operator/=(const Decimal& o) { return *this = *this / o; }

    /// Rounds to `decimals` places (0..28): 1234.565 -> 1234.56, 1234.575 -> 1234.58 half to even.
    /// A value with fewer places is returned as it is.
    Decimal round(int decimals, Rounding mode = Rounding::HalfEven) const;

    /// Nearest double (correctly rounded).
    double toDouble() const;
    /// The float of the nearest double, the conversion the mirrored runtime makes.
    float toFloat() const;
    /// Integer part (toward zero), saturated to the int64 range.
    int64_t toInt64() const;
    /// Plain text with all places of the scale: "1234.50", "-0.001", "7".
    std::string toString() const;
    /// Exactly `decimals` places, rounded half away from zero: toFixed(2) of 2.345 is "2.35".
    std::string toFixed(int decimals) const;

    bool isZero() const { return lo_ == 0 && mid_ == 0 && hi_ == 0; }
    bool isNegative() const { return negative_ && !isZero(); }
    /// Number of decimal places kept.
    int scale() const { return scale_; }

    /// Equal by value: 1.5 == 1.50.
    friend bool operator==(const Decimal& a, const Decimal& b) { return compare(a, b) == 0; }
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) { return compare(a, b) <=> 0; }

private:
    friend struct DecimalAccess;
    static int compare(const Decimal& a, const Decimal& b);

    uint32_t lo_ = 0, mid_ = 0, hi_ = 0;
    uint8_t scale_ = 0;
    bool negative_ = false;
};

} // namespace engine
