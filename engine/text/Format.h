#pragma once
// Number and date texts in the current culture (Culture::current()), written the way the .NET
// runtime the game was made for writes them.
//
//   formatGeneral   "general" form: the shortest text that reads back to the same value. With the
//                   shortest digits d1..dn and value 0.d1..dn x 10^s, exponent form is used when
//                   s > max(n, P) or s < -3 (P = 9 for float, 17 for double): "1E+09", "1.5E-05",
//                   "3.4028235E+38"; otherwise plain: "5000", "12.5", "0.0001", "123456790".
//                   NaN, "Infinity", "-Infinity"; negative zero is "-0".
//   formatFixed     "F<n>": the exact binary value rounded to n places, a tie (only possible when the
//                   value has exactly n+1 binary-exact decimals, like 0.125) rounding away from zero.
//                   A negative value that rounds to zero keeps its sign: "-0.00".
//   formatPattern   custom patterns: '0' digit, '#' optional digit, '.' decimals, ',' grouping,
//                   '%' percent, quoted or \-escaped literals. Doubles are first rounded to 15
//                   significant digits (floats to 7), then to the pattern's places half away from
//                   zero, as the runtime does. Only zeros left drops the sign. One section only;
//                   literals between digit placeholders are written after the integer digits.
//   formatNumber    a format string as ToString takes it: "", "G", "F2", "N0", "D2" or a pattern.
//   formatString    composite texts: "{0:00}:{1:00}", "{0,6:F1}", "{{" and "}}" for braces.

#include "engine/text/DateTime.h"

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace engine {

/// General form of a float (P = 9).
std::string formatGeneral(float v);
/// General form of a double (P = 17).
std::string formatGeneral(double v);
/// An integer in plain digits.
std::string formatGeneral(int64_t v);
std::string formatGeneral(uint64_t v);
/// Other integer types (not bool).
template <class I>
requires(std::integral<I> && !std::same_as<I, bool>) std::string formatGeneral(I v) {
    if constexpr (std::is_signed_v<I>) return formatGeneral(static_cast<int64_t>(v));
    else return formatGeneral(static_cast<uint64_t>(v));
}

/// "F<decimals>".
std::string formatFixed(double v, int decimals);
/// "N<decimals>": fixed with group separators.
std::string formatGrouped(double v, int decimals);

/// A custom pattern such as "0", "00", "0.00", "#,0", "#,##0.00", "0.#%".
std::string formatPattern(double v, std::string_view pattern);
/// Floats keep 7 significant digits before the pattern applies.
std::string formatPattern(float v, std::string_view pattern);
/// Integers are exact.
std::string formatPattern(int64_t v, std::string_view pattern);
template <class I>
requires(std::integral<I> && !std::same_as<I, bool>) std::string formatPattern(I v, std::string_view pattern) {
    return formatPattern(static_cast<int64_t>(v), pattern);
}

/// One value of a composite text or of formatNumber.
using FormatArg = std::variant<int64_t, uint64_t, float, double, std::string>;

/// A value with a standard ("G", "G5", "R", "F2", "N0", "D3", "" for general) or custom format.
/// Other standard letters (E, C, P, X) are not supported: they log a warning and give the general form.
std::string formatNumber(const FormatArg& v, std::string_view format);

/// Composite formatting: "{index[,width][:format]}"; bad placeholders are left in the text as is.
std::string formatStringArgs(std::string_view composite, const std::vector<FormatArg>& args);
template <class... A> std::string formatString(std::string_view composite, const A&... args) {
    auto toArg = [](const auto& a) -> FormatArg {
        using T = std::remove_cvref_t<decltype(a)>;
        if constexpr (std::is_same_v<T, bool>) return std::string(a ? "True" : "False");
        else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) return a;
        else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) return static_cast<int64_t>(a);
        else if constexpr (std::is_integral_v<T>) return static_cast<uint64_t>(a);
        else return std::string(a);
    };
    return formatStringArgs(composite, std::vector<FormatArg>{toArg(args)...});
}

/// The culture's short date: "3/5/2024".
std::string formatShortDate(const DateTime& t);
/// The culture's short time: "2:07 PM".
std::string formatShortTime(const DateTime& t);
/// A custom date pattern: d dd ddd dddd M MM MMM MMMM y yy yyyy h hh H HH m mm s ss t tt, '/' and
/// ':' as the culture's separators, quoted or \-escaped literals.
std::string formatDate(const DateTime& t, std::string_view pattern);

} // namespace engine
