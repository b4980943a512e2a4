#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

// A server's whole answer logged as one line would be a 100 KB line in the log; it keeps its
// head and says how much was left out.
TEST(Log, LongLinesAreCutAtACharacterWithTheRestCounted) {
    const std::string euro = "\xE2\x82\xAC"; // three bytes
    struct Case {
        const char* name;
        std::string text;
        std::string head;    // what the line starts with
        std::size_t dropped; // 0: the line is whole
    };
    std::string straddling(Log::kMaxLineBytes - 1, 'a');
    straddling += euro + "tail";
    const Case cases[] = {
        {"short", "a short line", "a short line", 0},
        {"exactly the limit", std::string(Log::kMaxLineBytes, 'x'), std::string(Log::kMaxLineBytes, 'x'), 0},
        {"a 100 KB answer", std::string(100 * 1024, 'y'), std::string(Log::kMaxLineBytes, 'y'), 100 * 1024 - Log::kMaxLineBytes},
        {"a character across the cut", straddling, std::string(Log::kMaxLineBytes - 1, 'a'), euro.size() + 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Log::info(c.text);
        ASSERT_EQ(log.lines().size(), 1u);
        const std::string& line = log.lines()[0].text;
        if (c.dropped == 0) {
            EXPECT_EQ(line, c.text);
            continue;
        }
        EXPECT_EQ(line, c.head + " ... (" + std::to_string(c.dropped) + " more bytes)");
        EXPECT_LE(line.size(), Log::kMaxLineBytes + 40);
    }
}

TEST(Log, ExcerptKeepsWhatFitsTheGivenSize) {
    EXPECT_EQ(Log::excerpt("abcdef", 3), "abc ... (3 more bytes)");
    EXPECT_EQ(Log::excerpt("abc", 3), "abc");
    EXPECT_EQ(Log::excerpt("\xC3\xA9\xC3\xA9", 3), "\xC3\xA9 ... (2 more bytes)");
}

} // namespace
} // namespace engine
