#pragma once
// Splits one console line into words: spaces separate, "double quotes" keep spaces in a word,
// `#` outside quotes starts a comment, blank and comment-only lines give no words.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class CommandLine {
public:
    /// Words of `line` (empty for blank/comment lines); nullopt with `error` set when a quote is left open.
    static std::optional<std::vector<std::string>> split(std::string_view line, std::string* error = nullptr);
};

} // namespace engine
