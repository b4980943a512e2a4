/*
 * Holds the one process-wide Culture that text formatting reads, and builds the named ones. Each
 * named culture starts from the struct's default member values and overwrites the fields that
 * differ, so a changed default also reaches the cultures that don't set that field. named() just
 * returns a value; setCurrent() puts one into use.
 */
#include "engine/text/Culture.h"

namespace engine {

Culture& Culture::current() {
    static Culture culture;
    return culture;
}

// Assigns into the same static object, so references from current() stay valid and see the new
// values.
void Culture::setCurrent(Culture culture) { current() = std::move(culture); }

Culture Culture::invariant() { return Culture{}; }

std::optional<Culture> Culture::named(std::string_view name) {
    if (name.empty() || name == "invariant") return Culture{};
    if (name == "en-US") {
        Culture c;
        c.name = "en-US";
        return c;
    }
    if (name == "en-GB") {
        Culture c;
        c.name = "en-GB";
        c.shortDate = "dd/MM/yyyy";
        c.shortTime = "HH:mm";
        c.longTime = "HH:mm:ss";
        c.amDesignator = "am";
        c.pmDesignator = "pm";
        return c;
    }
    if (name == "de-DE") {
        Culture c;
        c.name = "de-DE";
        c.shortDate = "dd.MM.yyyy";
        c.shortTime = "HH:mm";
        c.longTime = "HH:mm:ss";
        c.decimalSeparator = ',';
        c.groupSeparator = '.';
        c.amDesignator = "";
        c.pmDesignator = "";
        c.dateSeparator = ".";
        // A \x escape takes in as many hex digits as follow; here the letter r ends it.
        c.monthNames = {"Januar", "Februar", "M\xC3\xA4rz", "April",   "Mai",      "Juni",
                        "Juli",   "August",  "September",   "Oktober", "November", "Dezember"};
        c.abbreviatedMonthNames = {"Jan.", "Feb.", "M\xC3\xA4rz", "Apr.", "Mai",  "Juni",
                                   "Juli", "Aug.", "Sept.",       "Okt.", "Nov.", "Dez."};
        c.dayNames = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
        c.abbreviatedDayNames = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
        return c;
    }
    return std::nullopt;
}

} // namespace engine
