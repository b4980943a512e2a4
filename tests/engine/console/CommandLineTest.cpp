/*
 * Checks how a console line is split into words. Each row gives a line and the words expected from
 * it, or no value where the line cannot be parsed.
 */
#include "engine/console/CommandLine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using engine::CommandLine;

TEST(ConsoleCommandLine, SplitsWordsQuotesAndComments) {
    struct Case {
        const char* line;
        std::optional<std::vector<std::string>> words; // nullopt: a parse error
    };
    // The rows fix these rules: a # outside quotes starts a comment, a trailing carriage return
    // counts as space, "" is an empty word, and quoted text joins the bare text before it. Inside
    // quotes \" stands for a quote, but the backslash in a\b stays.
    const std::vector<Case> cases = {
        {"", std::vector<std::string>{}},
        {"   \t  ", std::vector<std::string>{}},
        {"# a comment", std::vector<std::string>{}},
        {"   # indented comment", std::vector<std::string>{}},
        {"quit", std::vector<std::string>{"quit"}},
        {"press  Buy   ", std::vector<std::string>{"press", "Buy"}},
        {"wait 2 # two seconds", std::vector<std::string>{"wait", "2"}},
        {"scene Empty\r", std::vector<std::string>{"scene", "Empty"}},
        {"type Name \"Big Rig #1\"", std::vector<std::string>{"type", "Name", "Big Rig #1"}},
        {"type Name \"\"", std::vector<std::string>{"type", "Name", ""}},
        {"type Name \"say \\\"hi\\\"\"", std::vector<std::string>{"type", "Name", "say \"hi\""}},
        {"type Name pre\"fix ed\"", std::vector<std::string>{"type", "Name", "prefix ed"}},
        {"type Name \"a\\b\"", std::vector<std::string>{"type", "Name", "a\\b"}},
        {"type Name \"open", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string error;
        auto words = CommandLine::split(c.line, &error);
        // Compares optionals, so a failed split equals nullopt but not an empty list of words.
        EXPECT_EQ(words, c.words);
        // The error text is set exactly when the split fails.
        EXPECT_EQ(error.empty(), c.words.has_value());
    }
}
