#pragma once
// Reads an application/x-www-form-urlencoded body into its fields, in order. Strict and bounded:
// a malformed escape, a field without "=", too many fields or an over-long name reject the whole
// body, so a handler never acts on half a form.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

class FormParser {
public:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    static constexpr std::size_t kMaxFields = 128;
    static constexpr std::size_t kMaxNameBytes = 64;

    /// The fields of `body`; none when it is not a well-formed form. An empty body has no fields.
    static std::optional<Fields> parse(std::string_view body);
    /// Decodes %XX escapes and "+" (a space); none for a broken escape.
    static std::optional<std::string> decode(std::string_view text);
    /// The first value named `name`, or none.
    static const std::string* find(const Fields& fields, std::string_view name);
};

} // namespace server
