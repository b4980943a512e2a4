#pragma once
// The culture that number and date texts follow. It is a setting: the default is the invariant-style
// English the game was written against ("M/d/yyyy", "h:mm tt", '.' decimals, ',' groups).

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct Culture {
    std::string name; // "" for the default
    std::string shortDate = "M/d/yyyy";
    std::string shortTime = "h:mm tt";
    std::string longTime = "h:mm:ss tt";
    char decimalSeparator = '.';
    char groupSeparator = ',';
    std::string negativeSign = "-";
    std::string positiveSign = "+";
    std::string nanSymbol = "NaN";
    std::string positiveInfinity = "Infinity";
    std::string negativeInfinity = "-Infinity";
    std::string percentSymbol = "%";
    std::string amDesignator = "AM";
    std::string pmDesignator = "PM";
    std::string dateSeparator = "/";
    std::string timeSeparator = ":";
    std::array<std::string, 12> monthNames = {"January", "February", "March",     "April",   "May",      "June",
                                              "July",    "August",   "September", "October", "November", "December"};
    std::array<std::string, 12> abbreviatedMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 7> dayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    std::array<std::string, 7> abbreviatedDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

    /// The culture in use (changeable in place).
    static Culture& current();
    /// Replaces the culture in use.
    static void setCurrent(Culture culture);
    /// The default culture.
    static Culture invariant();
    /// A known culture by name: "", "invariant", "en-US", "en-GB", "de-DE"; nothing otherwise.
    static std::optional<Culture> named(std::string_view name);
};

} // namespace engine
