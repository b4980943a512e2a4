#pragma once
// Reading back the number and date texts Format.h writes, in the current culture
// (Culture::current()).
//
//   parseDouble/parseFloat  surrounding white space, a leading sign, group separators in the
//                           integer part, the decimal separator, an exponent ("1.5E-05"), and the
//                           culture's NaN and infinity symbols (matched ignoring case). Values
//                           beyond the type's range read as infinity, as the runtime does.
//   parseDate               a custom date pattern as formatDate takes it. Numeric fields take one
//                           or two digits (four for yyyy); names match ignoring case.
//   parseShortDate          the culture's short date ("3/5/2024").
//   parseShortDateTime      short date, a space, then the short or long time ("3/5/2024 2:07 PM").
// Every parser answers none for text that does not match completely or names no real date.

#include "engine/text/DateTime.h"

#include <optional>
#include <string_view>

namespace engine {

std::optional<double> parseDouble(std::string_view text);
/// Parsed as a double, then narrowed (so "3.4028236E+38" reads as infinity).
std::optional<float> parseFloat(std::string_view text);

std::optional<DateTime> parseDate(std::string_view text, std::string_view pattern);
std::optional<DateTime> parseShortDate(std::string_view text);
std::optional<DateTime> parseShortDateTime(std::string_view text);

} // namespace engine
