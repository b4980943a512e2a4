/*
 * Turns culture-formatted text into numbers and dates, answering nullopt instead of throwing when
 * the text does not fit. Numbers are trimmed, checked against the culture's symbols, stripped of
 * one sign, then rewritten into the plain "1234.5e-3" form that std::from_chars reads. Dates go
 * through one pattern walker that consumes the text from left to right; the short forms only trim
 * the text and supply patterns from the culture. The culture is looked up again on each call, and
 * both routes insist that the whole text is used up.
 */
#include "engine/text/Parse.h"

#include "engine/text/Culture.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace engine {
namespace {

// Lists the six ASCII white-space characters itself, so the C locale has no say in what gets
// trimmed.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Narrows the view without copying, so the result is valid only as long as the caller's text. Text
// of nothing but white space comes back empty.
std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Compares byte by byte. The casts matter because std::tolower is undefined for negative char
    // values, which bytes above 127 are where char is signed.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// An empty prefix never matches. Without that rule a culture with an empty sign or name would
// match everywhere and consume nothing.
bool startsWithIgnoringCase(std::string_view s, std::string_view prefix) {
    return !prefix.empty() && s.size() >= prefix.size() && equalsIgnoringCase(s.substr(0, prefix.size()), prefix);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Month must already be 1 to 12, since it indexes the table; parseDate checks the month before
// calling. February has 29 days in 2024 and 2000, but 28 in 1900.
int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

} // namespace

std::optional<double> parseDouble(std::string_view text) {
    const Culture& c = Culture::current();
    std::string_view s = trim(text);
    if (s.empty()) return std::nullopt;
    // Symbols first: "-Infinity" starts with the negative sign.
    if (equalsIgnoringCase(s, c.nanSymbol)) return std::numeric_limits<double>::quiet_NaN();
    if (equalsIgnoringCase(s, c.positiveInfinity)) return std::numeric_limits<double>::infinity();
    if (equalsIgnoringCase(s, c.negativeInfinity)) return -std::numeric_limits<double>::infinity();

    // Takes off at most one sign, so "--5" fails later at its second minus. The sign is kept aside
    // because from_chars accepts no leading plus and the culture's sign may differ from '-'.
    bool negative = false;
    if (startsWithIgnoringCase(s, c.negativeSign)) {
        negative = true;
        s.remove_prefix(c.negativeSign.size());
    } else if (startsWithIgnoringCase(s, c.positiveSign)) {
        s.remove_prefix(c.positiveSign.size());
    }
    // A sign before the symbol: "-NaN", "+Infinity".
    if (equalsIgnoringCase(s, c.nanSymbol)) return std::numeric_limits<double>::quiet_NaN();
    if (equalsIgnoringCase(s, c.positiveInfinity))
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();

    // Holds the number in the fixed spelling from_chars expects: with ',' for groups and '.' for
    // decimals, "1,234.5" becomes "1234.5".
    std::string plain;
    std::size_t i = 0;
    bool digits = false;
    // A group separator counts only after a digit, so ",5" is refused. Group sizes are not
    // checked: "1,2,3" reads as 123.
    while (i < s.size() && (isDigit(s[i]) || (s[i] == c.groupSeparator && digits))) {
        if (isDigit(s[i])) {
            plain += s[i];
            digits = true;
        }
        ++i;
    }
    if (i < s.size() && s[i] == c.decimalSeparator) {
        plain += '.';
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            plain += s[i++];
            digits = true;
        }
    }
    // One digit on either side of the decimal separator is enough, so ".5" and "5." pass while a
    // lone "." does not.
    if (!digits) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::string exponent = "e";
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) exponent += s[j++];
        std::size_t start = j;
        while (j < s.size() && isDigit(s[j])) exponent += s[j++];
        // An exponent mark must be followed by digits; "1e" and "1e+" are refused rather than read
        // as 1.
        if (j == start) return std::nullopt;
        plain += exponent;
        i = j;
    }
    if (i != s.size()) return std::nullopt;

    double value = 0;
    auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Too large reads as infinity, too small as zero; tell them apart by the exponent's sign.
        bool tiny = plain.find("e-") != std::string::npos || (plain.rfind("0.", 0) == 0);
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (ec != std::errc() || end != plain.data() + plain.size()) {
        return std::nullopt;
    }
    // Negating at the end also gives "-0" its negative zero.
    return negative ? -value : value;
}

std::optional<float> parseFloat(std::string_view text) {
    std::optional<double> d = parseDouble(text);
    if (!d) return std::nullopt;
    return static_cast<float>(*d);
}

// Walks the pattern in runs of one repeated character, each run consuming its share of the text at
// the cursor. Fields are gathered first and range-checked at the end, because the day limit needs
// month and year, which may come later. The text is not trimmed here; stray outer spaces fail
// unless the pattern has them.
std::optional<DateTime> parseDate(std::string_view text, std::string_view p) {
    const Culture& c = Culture::current();
    DateTime t;
    // Stays -1 until an 'h' field is read, so a pattern with only 'H' leaves t.hour alone. The pm
    // flag likewise starts as not read.
    int hour12 = -1;
    int pm = -1;
    std::size_t at = 0;
    auto literal = [&](std::string_view lit) {
        // The cursor never passes the end of the text, so substr cannot throw; near the end it
        // returns a shorter piece, which then fails the comparison.
        if (text.substr(at, lit.size()) != lit) return false;
        at += lit.size();
        return true;
    };
    // Greedy up to maxDigits, with no backtracking: pattern "Hmm" on "930" gives 93 to the hour,
    // leaving one digit for "mm", which fails. No sign is accepted, so values are never negative.
    auto number = [&](int minDigits, int maxDigits, int& out) {
        int n = 0, v = 0;
        while (n < maxDigits && at < text.size() && isDigit(text[at])) {
            v = v * 10 + (text[at++] - '0');
            ++n;
        }
        out = v;
        return n >= minDigits;
    };
    auto name = [&](const auto& names, int& out) {
        // Longest match first, so "June" is not taken as "Jun".
        std::size_t best = 0;
        for (std::size_t k = 0; k < names.size(); ++k)
            if (startsWithIgnoringCase(text.substr(at), names[k]) && names[k].size() > best) {
                best = names[k].size();
                out = static_cast<int>(k);
            }
        at += best;
        return best > 0;
    };

    for (std::size_t i = 0; i < p.size();) {
        char ch = p[i];
        std::size_t run = 1;
        while (i + run < p.size() && p[i + run] == ch) ++run;
        int n = static_cast<int>(run);
        int ignored = 0;
        bool ok = true;
        switch (ch) {
        case 'd':
            // One letter accepts one or two digits, two letters demand exactly two. Day names must
            // match, but they are not compared with the date itself.
            if (n <= 2) ok = number(n, 2, t.day);
            else ok = n == 3 ? name(c.abbreviatedDayNames, ignored) : name(c.dayNames, ignored);
            break;
        case 'M':
            if (n <= 2) {
                ok = number(n, 2, t.month);
            } else {
                ok = n == 3 ? name(c.abbreviatedMonthNames, t.month) : name(c.monthNames, t.month);
                // The name's index counts from 0 and months from 1. After a failed match the value
                // is meaningless, but the check below the switch returns before it is used.
                ++t.month;
            }
            break;
        case 'y':
            if (n <= 2) {
                ok = number(n, 2, t.year);
                t.year += 2000; // two-digit years of this game's dates are this century
            } else {
                // "yyyy" needs exactly four digits, while "yyy" takes three or four.
                ok = number(n, std::max(n, 4), t.year);
            }
            break;
        case 'h': ok = number(std::min(n, 2), 2, hour12); break;
        case 'H': ok = number(std::min(n, 2), 2, t.hour); break;
        case 'm': ok = number(std::min(n, 2), 2, t.minute); break;
        case 's': ok = number(std::min(n, 2), 2, t.second); break;
        case 't': {
            // A single 't' compares only the first character of each designator. If the culture
            // has neither, the field succeeds without consuming text.
            std::string am = n == 1 ? c.amDesignator.substr(0, 1) : c.amDesignator;
            std::string pmText = n == 1 ? c.pmDesignator.substr(0, 1) : c.pmDesignator;
            if (!pmText.empty() && startsWithIgnoringCase(text.substr(at), pmText)) {
                pm = 1;
                at += pmText.size();
            } else if (!am.empty() && startsWithIgnoringCase(text.substr(at), am)) {
                pm = 0;
                at += am.size();
            } else {
                ok = am.empty() && pmText.empty();
            }
            break;
        }
        case '/':
            for (int k = 0; k < n && ok; ++k) ok = literal(c.dateSeparator);
            break;
        case ':':
            for (int k = 0; k < n && ok; ++k) ok = literal(c.timeSeparator);
            break;
        // Takes the next pattern character literally and steps past both. It moves i itself, since
        // adding the run length would misread several backslashes in a row.
        case '\\':
            ok = i + 1 < p.size() && literal(p.substr(i + 1, 1));
            i += 2;
            if (!ok) return std::nullopt;
            continue;
        case '\'':
        case '"': {
            std::size_t close = p.find(ch, i + 1);
            // An unclosed quote runs to the end of the pattern. The text between quotes is matched
            // exactly, case included.
            std::size_t end = close == std::string_view::npos ? p.size() : close;
            if (!literal(p.substr(i + 1, end - i - 1))) return std::nullopt;
            i = end + 1;
            continue;
        }
        default: ok = literal(p.substr(i, run)); break;
        }
        if (!ok) return std::nullopt;
        i += run;
    }
    if (at != text.size()) return std::nullopt;
    if (hour12 >= 0) {
        if (hour12 < 1 || hour12 > 12) return std::nullopt;
        // 12 wraps to 0 before the afternoon offset: 12 AM gives 0, 12 PM gives 12 and 2 PM gives
        // 14. Without a designator the hour counts as morning. This overwrites any 'H' field.
        t.hour = hour12 % 12 + (pm == 1 ? 12 : 0);
    }
    if (t.month < 1 || t.month > 12 || t.year < 1 || t.year > 9999) return std::nullopt;
    if (t.day < 1 || t.day > daysInMonth(t.year, t.month)) return std::nullopt;
    if (t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
    return t;
}

std::optional<DateTime> parseShortDate(std::string_view text) { return parseDate(trim(text), Culture::current().shortDate); }

std::optional<DateTime> parseShortDateTime(std::string_view text) {
    const Culture& c = Culture::current();
    std::string_view s = trim(text);
    // The long time goes first, and a failed attempt leaves nothing behind because each parse
    // starts with a fresh DateTime. With "h:mm:ss tt" and "h:mm tt", "2:07 PM" fails the first for
    // lack of seconds and matches the second.
    for (const std::string& time : {c.longTime, c.shortTime})
        if (auto t = parseDate(s, c.shortDate + " " + time)) return t;
    return std::nullopt;
}

} // namespace engine
