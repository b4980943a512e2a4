/*
 * Builds words in one pass, ending them at unquoted whitespace or the line's end. Quotes switch a
 * mode without ending the word, so a"b c"d is the single word ab cd.
 */
#include "engine/console/CommandLine.h"

namespace engine {

std::optional<std::vector<std::string>> CommandLine::split(std::string_view line, std::string* error) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false; // a word has started (an empty "" counts)
    bool inQuotes = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (inQuotes) {
            // A backslash escapes just a quote or another backslash, and only inside quotes;
            // elsewhere it is kept as text.
            if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                word += line[++i];
            } else if (c == '"') {
                inQuotes = false;
            } else {
                word += c;
            }
            continue;
        }
        // This applies inside a word too: ab#c gives ab.
        if (c == '#') break;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '"') inQuotes = true;
        else word += c;
    }
    if (inQuotes) {
        if (error) *error = "unterminated quote";
        return std::nullopt;
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

} // namespace engine
