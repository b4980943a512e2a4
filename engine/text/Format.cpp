/*
 * Turns numbers and dates into text in the current culture. The general and pattern forms first
 * reduce a value to Digits, a run of decimal digits plus a scale, which general() writes plainly
 * or with an exponent and applyPattern() lays out along a custom pattern. The fixed and grouped
 * forms instead build an ASCII number and pass it through localize() last. formatNumber() chooses
 * between these by format string, and formatStringArgs() calls it for each valid placeholder of a
 * composite text. Non-finite values become the culture's words before any digits are made, because
 * the digit code expects finite input.
 */
#include "engine/text/Format.h"

#include "engine/core/Log.h"
#include "engine/text/Culture.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace engine {

namespace {

// A finite value as decimal digits: 0.d1d2..dn x 10^s, no leading or trailing zeros; empty for zero.
struct Digits {
    // 12.5 is d = "125", s = 2, and 0.05 is d = "5", s = -1. Zero has no digits but keeps its sign
    // flag, which is how "-0" comes about.
    std::string d;
    int s = 0;
    bool negative = false;
};

// Reads to_chars' scientific form "-1.2345e+07".
Digits fromScientific(std::string_view text) {
    Digits g;
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') {
        g.negative = true;
        ++i;
    }
    for (; i < text.size() && text[i] != 'e'; ++i)
        if (text[i] != '.') g.d += text[i];
    int exponent = 0;
    // from_chars() accepts a leading '-' but not a '+', so the plus is stepped over.
    if (i < text.size()) std::from_chars(text.data() + i + 1 + (text[i + 1] == '+'), text.data() + text.size(), exponent);
    while (!g.d.empty() && g.d.back() == '0') g.d.pop_back();
    std::size_t lead = 0;
    while (lead < g.d.size() && g.d[lead] == '0') ++lead;
    g.d.erase(0, lead);
    // Scientific form has one digit before the point and 0.d form has none, hence the + 1:
    // "1.2345e+07" gives s = 8.
    g.s = g.d.empty() ? 0 : exponent + 1;
    return g;
}

// Shortest round-trip digits (precision < 0) or that many significant digits, correctly rounded.
template <class F> Digits floatDigits(F v, int precision = -1) {
    char buffer[64];
    // The precision passed on counts digits after the point, so 7 significant digits ask for 6. v
    // keeps its own type because the shortest digits depend on it: 0.1f gives "1", while the same
    // value widened to double needs "10000000149011612".
    auto r = precision < 0
                 ? std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific)
                 : std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific, std::max(precision - 1, 0));
    return fromScientific(std::string_view(buffer, static_cast<std::size_t>(r.ptr - buffer)));
}

Digits integerDigits(uint64_t magnitude, bool negative) {
    char buffer[24];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, magnitude);
    Digits g;
    g.d.assign(buffer, r.ptr);
    // Taken before the trailing zeros are stripped, since they count towards the scale: 1200
    // becomes d = "12", s = 4.
    g.s = static_cast<int>(g.d.size());
    while (!g.d.empty() && g.d.back() == '0') g.d.pop_back();
    if (g.d.empty()) g.s = 0;
    g.negative = negative;
    return g;
}

// Negates in unsigned arithmetic because the magnitude of INT64_MIN, 2^63, does not fit in
// int64_t.
uint64_t magnitudeOf(int64_t v) { return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); }

// Non-finite values in the culture's words; empty for finite ones.
std::string nonFinite(double v) {
    const Culture& c = Culture::current();
    if (std::isnan(v)) return c.nanSymbol;
    if (std::isinf(v)) return v > 0 ? c.positiveInfinity : c.negativeInfinity;
    return {};
}

// General form with P digits before the exponent form takes over.
std::string general(const Digits& g, int precision) {
    const Culture& c = Culture::current();
    std::string out;
    if (g.negative) out += c.negativeSign;
    if (g.d.empty()) return out + "0";
    const int n = static_cast<int>(g.d.size());
    // Taking the larger of n and precision keeps a number plain while its own digits reach the
    // units place. The float 1000000000 has s = 10 against a limit of 9 and becomes "1E+09";
    // 0.0001 has s = -3 and stays plain.
    if (g.s > std::max(n, precision) || g.s < -3) {
        out += g.d[0];
        if (n > 1) {
            out += c.decimalSeparator;
            out.append(g.d, 1);
        }
        int e = g.s - 1;
        out += 'E';
        out += e < 0 ? c.negativeSign : c.positiveSign;
        int a = std::abs(e);
        if (a < 10) out += '0';
        out += std::to_string(a);
        return out;
    }
    if (g.s <= 0) {
        // -s zeros stand between the point and the first digit: d = "15", s = -1 gives "0.015".
        out += '0';
        out += c.decimalSeparator;
        out.append(static_cast<std::size_t>(-g.s), '0');
        out += g.d;
    } else if (g.s < n) {
        out.append(g.d, 0, static_cast<std::size_t>(g.s));
        out += c.decimalSeparator;
        out.append(g.d, static_cast<std::size_t>(g.s));
    } else {
        out += g.d;
        out.append(static_cast<std::size_t>(g.s - n), '0');
    }
    return out;
}

// True when |v| sits exactly halfway between two values of `decimals` places. A binary fraction
// with k fractional bits has exactly k decimals, the last one a 5, so that happens only for
// k == decimals + 1.
bool isTie(double v, int decimals) {
    double a = std::fabs(v);
    // From 2^53 up a double has no fraction bits. Whole numbers, zero among them, must leave here
    // too, because __builtin_ctzll() below is undefined for 0.
    if (a >= 9007199254740992.0 || a == std::floor(a)) return false;
    int e = 0;
    double f = std::frexp(a, &e);
    // Scales the fraction to a 53-bit integer, so a = m x 2^(e - 53); trailing zero bits of m
    // don't count as fraction bits. For 0.125, f = 0.5, e = -2 and m = 2^52, so k = 53 + 2 - 52 =
    // 3, a tie at 2 decimals.
    auto m = static_cast<uint64_t>(std::ldexp(f, 53));
    int k = 53 - e - __builtin_ctzll(m);
    return k == decimals + 1;
}

// Adds one unit in the last place of an ASCII number such as "-12.99" -> "-13.00".
void incrementLast(std::string& s) {
    for (std::size_t i = s.size(); i-- > 0;) {
        char& c = s[i];
        if (c == '.') continue;
        if (c < '0' || c > '9') {
            // The carry has reached the sign, so the new digit goes right after it: "-99" becomes
            // "-100".
            s.insert(i + 1, 1, '1');
            return;
        }
        if (c != '9') {
            ++c;
            return;
        }
        c = '0';
    }
    s.insert(0, 1, '1');
}

// "F<decimals>" in ASCII ('-' and '.').
std::string fixedAscii(double v, int decimals) {
    decimals = std::clamp(decimals, 0, 99);
    // Holds the largest double's 309 integer digits, a sign, a point and up to 100 decimals.
    std::array<char, 512> buffer;
    // A tie is printed with one more place, where it is exact, so to_chars() does not choose its
    // direction: 0.125 at 2 places prints "0.125", loses the 5 and ends as "0.13".
    bool tie = isTie(v, decimals);
    auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v, std::chars_format::fixed,
                           tie ? decimals + 1 : decimals);
    std::string s(buffer.data(), r.ptr);
    if (tie) {
        // Exact digits end in the 5 being rounded: drop it and round the magnitude up.
        s.pop_back();
        // At 0 places the point is left over: 2.5 goes "2.5", "2.", "2", "3".
        if (!s.empty() && s.back() == '.') s.pop_back();
        incrementLast(s);
    }
    return s;
}

// Inserts group separators into the integer digits of an ASCII number.
std::string groupAscii(const std::string& s, char separator) {
    std::size_t start = (!s.empty() && s[0] == '-') ? 1 : 0;
    std::size_t end = s.find('.');
    if (end == std::string::npos) end = s.size();
    std::string out = s.substr(0, start);
    std::size_t len = end - start;
    for (std::size_t i = 0; i < len; ++i) {
        // A separator goes where a multiple of three digits remains, in 1234567 before the 2 and
        // the 5. The i > 0 test keeps one from leading "123".
        if (i > 0 && (len - i) % 3 == 0) out += separator;
        out += s[start + i];
    }
    out.append(s, end, std::string::npos);
    return out;
}

// Culture's signs and separators for an ASCII number (group separators marked as ',').
std::string localize(std::string_view s) {
    const Culture& c = Culture::current();
    std::string out;
    out.reserve(s.size() + 4);
    // A single pass lets '.' and ',' trade places: for de-DE "1,234.50" becomes "1.234,50", where
    // two replacements in a row would mix them up. Text that is already localized must not come
    // through here again.
    for (char ch : s) {
        if (ch == '-') out += c.negativeSign;
        else if (ch == '.') out += c.decimalSeparator;
        else if (ch == ',') out += c.groupSeparator;
        else out += ch;
    }
    return out;
}

// Keeps `count` digits, rounding half away from zero on the digit text.
void roundDigits(Digits& g, int count) {
    if (count >= static_cast<int>(g.d.size())) return;
    // The first digit lies more than one place below the last one kept, so the value is under a
    // tenth of that unit and becomes zero.
    if (count < 0) {
        g.d.clear();
        g.s = 0;
        return;
    }
    bool up = g.d[static_cast<std::size_t>(count)] >= '5';
    g.d.resize(static_cast<std::size_t>(count));
    if (up) {
        int i = count - 1;
        while (i >= 0 && g.d[static_cast<std::size_t>(i)] == '9') g.d[static_cast<std::size_t>(i--)] = '0';
        if (i < 0) {
            // Every kept digit was a 9, or none was kept, so the number grows by one place: 0.996
            // to two decimals goes "99", "00", "100" with s = 1 and is then trimmed to "1".
            g.d.insert(0, 1, '1');
            ++g.s;
        } else {
            ++g.d[static_cast<std::size_t>(i)];
        }
    }
    while (!g.d.empty() && g.d.back() == '0') g.d.pop_back();
    if (g.d.empty()) g.s = 0;
}

struct PatternInfo {
    int intPlaceholders = 0;
    int firstZero = -1; // index among integer placeholders
    int fracPlaceholders = 0;
    int lastFracZero = 0; // minimum decimals
    bool grouping = false;
    int percent = 0;
};

// Counts what applyPattern() needs before it can write anything. Both walk over escapes and quotes
// in the same way and must stay in step, or a '0' inside a literal would count as a placeholder
// here and be text there.
PatternInfo analyse(std::string_view p) {
    PatternInfo info;
    bool inFraction = false;
    bool pendingComma = false;
    for (std::size_t i = 0; i < p.size(); ++i) {
        char c = p[i];
        if (c == '\\') {
            ++i;
            continue;
        }
        if (c == '\'' || c == '"') {
            std::size_t close = p.find(c, i + 1);
            // An unclosed quote makes the rest of the pattern a literal.
            i = close == std::string_view::npos ? p.size() : close;
            continue;
        }
        if (c == '0' || c == '#') {
            if (inFraction) {
                ++info.fracPlaceholders;
                if (c == '0') info.lastFracZero = info.fracPlaceholders;
            } else {
                // A comma groups only when integer placeholders stand on both sides: "#,0" groups,
                // "0," does not.
                if (pendingComma) info.grouping = true;
                if (c == '0' && info.firstZero < 0) info.firstZero = info.intPlaceholders;
                ++info.intPlaceholders;
            }
            pendingComma = false;
        } else if (c == '.' && !inFraction) {
            inFraction = true;
        } else if (c == ',' && !inFraction && info.intPlaceholders > 0) {
            pendingComma = true;
        } else if (c == '%') {
            ++info.percent;
        }
    }
    return info;
}

std::string applyPattern(Digits g, std::string_view p) {
    const Culture& c = Culture::current();
    PatternInfo info = analyse(p);
    g.s += 2 * info.percent;
    // s digits lie before the point, so s plus the decimals is how many to keep: 12.345 with
    // "0.00" keeps 2 + 2 digits and becomes 12.35.
    roundDigits(g, g.s + info.fracPlaceholders);
    const int n = static_cast<int>(g.d.size());

    std::string integer;
    for (int i = 0; i < g.s; ++i) integer += i < n ? g.d[static_cast<std::size_t>(i)] : '0';
    // Digits are forced from the first '0' onwards: "#,##0" has 4 placeholders with the zero at
    // index 3, so at least 1 digit is written. "#" forces none, so 0.5 with "#.0" is ".5".
    int minInt = info.firstZero < 0 ? 0 : info.intPlaceholders - info.firstZero;
    if (static_cast<int>(integer.size()) < minInt) integer.insert(0, static_cast<std::size_t>(minInt) - integer.size(), '0');
    if (info.grouping) integer = groupAscii(integer, c.groupSeparator);

    std::string fraction;
    for (int i = 0; i < info.fracPlaceholders; ++i) {
        // Negative while still in the zeros after the point: with d = "5", s = -1 the first
        // decimal is '0' and the second '5'.
        int pos = g.s + i;
        fraction += (pos >= 0 && pos < n) ? g.d[static_cast<std::size_t>(pos)] : '0';
    }
    while (static_cast<int>(fraction.size()) > info.lastFracZero && fraction.back() == '0') fraction.pop_back();

    std::string out;
    // The sign goes ahead of leading literals too: -5 with "'x'0" gives "-x5".
    if (g.negative && !g.d.empty()) out += c.negativeSign;
    bool integerDone = false;
    bool inFraction = false;
    for (std::size_t i = 0; i < p.size(); ++i) {
        char ch = p[i];
        if (ch == '\\') {
            if (i + 1 < p.size()) out += p[++i];
            continue;
        }
        if (ch == '\'' || ch == '"') {
            std::size_t close = p.find(ch, i + 1);
            std::size_t end = close == std::string_view::npos ? p.size() : close;
            out.append(p.substr(i + 1, end - i - 1));
            i = end;
            continue;
        }
        if ((ch == '0' || ch == '#') && !inFraction) {
            // The whole integer part is written at the first placeholder, so no digits are cut
            // when there are more digits than placeholders: 1234 with "0" is "1234".
            if (!integerDone) out += integer;
            integerDone = true;
        } else if ((ch == '0' || ch == '#') && inFraction) {
            // written with the decimal point
        } else if (ch == '.' && !inFraction) {
            inFraction = true;
            // A pattern such as ".00" has no integer placeholder, so the digits before the point
            // are written here: 12.5 gives "12.50".
            if (!integerDone) out += integer;
            integerDone = true;
            // When the optional decimals are all trimmed, the separator goes with them: 5 with
            // "0.##" is "5".
            if (!fraction.empty()) {
                out += c.decimalSeparator;
                out += fraction;
            }
        } else if (ch == ',' && !inFraction && integerDone) {
            // grouping mark, already applied
        } else if (ch == '%') {
            out += c.percentSymbol;
        } else {
            out += ch;
        }
    }
    return out;
}

// Writes the G, R, F, N and D forms; handled turns false when the letter does not suit the value,
// and the caller picks a fallback. v must hold a number: formatNumber() returns strings before it
// gets here.
std::string formatStandard(const FormatArg& v, char letter, int precision, bool& handled) {
    handled = true;
    const bool isInt = std::holds_alternative<int64_t>(v) || std::holds_alternative<uint64_t>(v);
    auto asDouble = [&]() -> double {
        if (auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
        if (auto* u = std::get_if<uint64_t>(&v)) return static_cast<double>(*u);
        if (auto* f = std::get_if<float>(&v)) return *f;
        return std::get<double>(v);
    };
    auto intDigits = [&]() {
        if (auto* i = std::get_if<int64_t>(&v)) return integerDigits(magnitudeOf(*i), *i < 0);
        return integerDigits(std::get<uint64_t>(v), false);
    };
    switch (letter) {
    case 'G':
    case 'R': {
        if (isInt) {
            Digits g = intDigits();
            if (precision > 0 && letter == 'G') {
                // Fewer digits may remain than the scale needs, which brings in the exponent:
                // 12345 with G2 is "12", s = 5, written "1.2E+04".
                roundDigits(g, precision);
                return general(g, precision);
            }
            // A 64-bit integer has at most 20 digits, so this limit keeps it out of exponent form.
            return general(g, 1 << 20);
        }
        if (auto* f = std::get_if<float>(&v)) {
            if (!std::isfinite(*f)) return nonFinite(*f);
            return precision > 0 && letter == 'G' ? general(floatDigits(*f, precision), precision) : formatGeneral(*f);
        }
        const double d = std::get<double>(v);
        if (!std::isfinite(d)) return nonFinite(d);
        return precision > 0 && letter == 'G' ? general(floatDigits(d, precision), precision) : formatGeneral(d);
    }
    case 'F':
    case 'N': {
        int places = precision < 0 ? 2 : precision;
        std::string ascii;
        if (isInt) {
            // Built from the integer itself, since a double cannot hold every integer beyond 2^53.
            ascii = std::get_if<int64_t>(&v) ? std::to_string(std::get<int64_t>(v)) : std::to_string(std::get<uint64_t>(v));
            if (places > 0) ascii += "." + std::string(static_cast<std::size_t>(places), '0');
        } else {
            double d = asDouble();
            if (!std::isfinite(d)) return nonFinite(d);
            ascii = fixedAscii(d, places);
        }
        // The ',' is a marker that localize() replaces with the culture's separator.
        if (letter == 'N') ascii = groupAscii(ascii, ',');
        return localize(ascii);
    }
    case 'D':
        if (isInt) {
            Digits g = intDigits();
            std::string digits = std::get_if<int64_t>(&v) ? std::to_string(magnitudeOf(std::get<int64_t>(v)))
                                                          : std::to_string(std::get<uint64_t>(v));
            // The padding counts digits without the sign: -7 with D3 is "-007".
            if (precision > static_cast<int>(digits.size()))
                digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
            return (g.negative ? Culture::current().negativeSign : std::string()) + digits;
        }
        // D is for integers; a float or double leaves with handled = false.
        break;
    default: break;
    }
    handled = false;
    return {};
}

} // namespace

std::string formatGeneral(float v) {
    if (!std::isfinite(v)) return nonFinite(v);
    return general(floatDigits(v), 9);
}

std::string formatGeneral(double v) {
    if (!std::isfinite(v)) return nonFinite(v);
    return general(floatDigits(v), 17);
}

std::string formatGeneral(int64_t v) { return general(integerDigits(magnitudeOf(v), v < 0), 1 << 20); }

std::string formatGeneral(uint64_t v) { return general(integerDigits(v, false), 1 << 20); }

std::string formatFixed(double v, int decimals) {
    if (!std::isfinite(v)) return nonFinite(v);
    return localize(fixedAscii(v, decimals));
}

std::string formatGrouped(double v, int decimals) {
    if (!std::isfinite(v)) return nonFinite(v);
    return localize(groupAscii(fixedAscii(v, decimals), ','));
}

std::string formatPattern(double v, std::string_view pattern) {
    if (!std::isfinite(v)) return nonFinite(v);
    // Rounding to 15 digits first hides the binary error: 1.005 is stored slightly below that
    // value, yet "0.00" gives "1.01", while formatFixed() with 2 decimals gives "1.00".
    return applyPattern(floatDigits(v, 15), pattern);
}

std::string formatPattern(float v, std::string_view pattern) {
    if (!std::isfinite(v)) return nonFinite(v);
    return applyPattern(floatDigits(v, 7), pattern);
}

std::string formatPattern(int64_t v, std::string_view pattern) {
    return applyPattern(integerDigits(magnitudeOf(v), v < 0), pattern);
}

std::string formatNumber(const FormatArg& v, std::string_view format) {
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    char letter = 'G';
    int precision = -1;
    bool standard = format.empty();
    // One letter with at most two digits is a standard format; other non-empty text, such as
    // "F100" or "0.0", is read as a custom pattern.
    if (!format.empty() && std::isalpha(static_cast<unsigned char>(format[0])) && format.size() <= 3 &&
        std::all_of(format.begin() + 1, format.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
        letter = static_cast<char>(std::toupper(static_cast<unsigned char>(format[0])));
        // Without digits precision stays -1, which F and N read as 2 places and G as no rounding.
        if (format.size() > 1) std::from_chars(format.data() + 1, format.data() + format.size(), precision);
        standard = true;
    }
    if (standard) {
        bool handled = false;
        std::string s = formatStandard(v, letter, precision, handled);
        if (handled) return s;
        Log::warning("Number format \"" + std::string(format) + "\" is not supported; writing the general form");
        // G accepts every numeric type, so this second call does produce text.
        return formatStandard(v, 'G', -1, handled);
    }
    if (auto* i = std::get_if<int64_t>(&v)) return formatPattern(*i, format);
    // Goes straight to applyPattern(), because the integer overload takes int64_t and values above
    // its range must stay positive.
    if (auto* u = std::get_if<uint64_t>(&v)) return applyPattern(integerDigits(*u, false), format);
    if (auto* f = std::get_if<float>(&v)) return formatPattern(*f, format);
    return formatPattern(std::get<double>(v), format);
}

std::string formatStringArgs(std::string_view composite, const std::vector<FormatArg>& args) {
    std::string out;
    out.reserve(composite.size() + 16);
    for (std::size_t i = 0; i < composite.size(); ++i) {
        char c = composite[i];
        if (c == '}' && i + 1 < composite.size() && composite[i + 1] == '}') {
            out += '}';
            ++i;
            continue;
        }
        if (c != '{') {
            out += c;
            continue;
        }
        if (i + 1 < composite.size() && composite[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        std::size_t close = composite.find('}', i);
        if (close == std::string_view::npos) {
            // With no closing brace, the rest of the text is copied as it stands.
            out.append(composite.substr(i));
            break;
        }
        std::string_view item = composite.substr(i + 1, close - i - 1);
        std::string_view format;
        // The format is split off before the width is looked for, so a comma inside it is not
        // taken for one: "{0,8:#,0}" has width 8 and format "#,0".
        if (auto colon = item.find(':'); colon != std::string_view::npos) {
            format = item.substr(colon + 1);
            item = item.substr(0, colon);
        }
        int width = 0;
        if (auto comma = item.find(','); comma != std::string_view::npos) {
            std::string_view w = item.substr(comma + 1);
            while (!w.empty() && w.front() == ' ') w.remove_prefix(1);
            std::from_chars(w.data(), w.data() + w.size(), width);
            item = item.substr(0, comma);
        }
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        std::size_t index = 0;
        auto r = std::from_chars(item.data(), item.data() + item.size(), index);
        // The index must use up the whole item, so "{0x}" is rejected although from_chars() reads
        // a 0 from it.
        if (item.empty() || r.ec != std::errc{} || r.ptr != item.data() + item.size() || index >= args.size()) {
            out.append(composite.substr(i, close - i + 1));
            i = close;
            continue;
        }
        std::string text = formatNumber(args[index], format);
        // A positive width aligns right and a negative one left; longer text is not cut.
        std::size_t pad = static_cast<std::size_t>(std::abs(width));
        if (text.size() < pad) {
            if (width > 0) text.insert(0, pad - text.size(), ' ');
            else text.append(pad - text.size(), ' ');
        }
        out += text;
        i = close;
    }
    return out;
}

// Walks the pattern in runs of one repeated character, whose length selects the form: "d" is the
// bare day, "dd" pads it and "ddd" names it. Quotes and backslashes move i themselves and skip the
// common step at the end.
std::string formatDate(const DateTime& t, std::string_view p) {
    const Culture& c = Culture::current();
    std::string out;
    auto padded = [&](int v, int width) {
        std::string s = std::to_string(v);
        if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
        out += s;
    };
    for (std::size_t i = 0; i < p.size();) {
        char ch = p[i];
        std::size_t run = 1;
        while (i + run < p.size() && p[i + run] == ch) ++run;
        int n = static_cast<int>(run);
        // Hours 0 and 12 both show as 12, and 13 as 1.
        int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
        const std::string& designator = t.hour < 12 ? c.amDesignator : c.pmDesignator;
        switch (ch) {
        case 'd':
            if (n <= 2) padded(t.day, n);
            else if (n == 3) out += c.abbreviatedDayNames[static_cast<std::size_t>(t.dayOfWeek())];
            else out += c.dayNames[static_cast<std::size_t>(t.dayOfWeek())];
            break;
        case 'M':
            // The clamp keeps a month outside 1..12 from indexing past the twelve names.
            if (n <= 2) padded(t.month, n);
            else if (n == 3) out += c.abbreviatedMonthNames[static_cast<std::size_t>(std::clamp(t.month, 1, 12) - 1)];
            else out += c.monthNames[static_cast<std::size_t>(std::clamp(t.month, 1, 12) - 1)];
            break;
        case 'y':
            if (n <= 2) padded(t.year % 100, n);
            else padded(t.year, n);
            break;
        case 'h': padded(hour12, std::min(n, 2)); break;
        case 'H': padded(t.hour, std::min(n, 2)); break;
        case 'm': padded(t.minute, std::min(n, 2)); break;
        case 's': padded(t.second, std::min(n, 2)); break;
        case 't':
            if (n == 1) {
                // de-DE has empty designators, and the first character of an empty string would be
                // a NUL.
                if (!designator.empty()) out += designator[0];
            } else {
                out += designator;
            }
            break;
        case '/':
            for (int k = 0; k < n; ++k) out += c.dateSeparator;
            break;
        case ':':
            for (int k = 0; k < n; ++k) out += c.timeSeparator;
            break;
        case '\\':
            if (i + 1 < p.size()) out += p[i + 1];
            i += 2;
            continue;
        case '\'':
        case '"': {
            std::size_t close = p.find(ch, i + 1);
            std::size_t end = close == std::string_view::npos ? p.size() : close;
            out.append(p.substr(i + 1, end - i - 1));
            // Resumes after the closing quote; with no closing quote this passes the end and stops
            // the loop.
            i = end + 1;
            continue;
        }
        default: out.append(run, ch); break;
        }
        i += run;
    }
    return out;
}

std::string formatShortDate(const DateTime& t) { return formatDate(t, Culture::current().shortDate); }
std::string formatShortTime(const DateTime& t) { return formatDate(t, Culture::current().shortTime); }

} // namespace engine
