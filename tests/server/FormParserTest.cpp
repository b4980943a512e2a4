/*
 * Tables of accepted and rejected input for the form parser and the two validators. Rejected input
 * yields nullopt or false, never a partial result, and the limits are tested at or just past their
 * edge.
 */
#include "server/FormParser.h"
#include "server/Validation.h"

#include <gtest/gtest.h>

namespace server {
namespace {

TEST(FormParser, ReadsFieldsInOrderAndRejectsBrokenBodiesWhole) {
    using Fields = FormParser::Fields;
    // An empty Fields means accepted with nothing in it, while nullopt means the whole body was
    // refused.
    struct Case {
        const char* body;
        std::optional<Fields> expected;
    };
    // "%2B" becomes '+' and a bare '+' becomes a space, so "a%2Bb+c" reads "a+b c". Repeated names
    // are kept in order, and a decoded zero byte stays in the value, hence the explicit length 2.
    const Case cases[] = {
        {"", Fields{}},
        {"ProjectId=37&Signature=a%2Bb+c&Platform=Google",
         Fields{{"ProjectId", "37"}, {"Signature", "a+b c"}, {"Platform", "Google"}}},
        {"a=&b=%00x", Fields{{"a", ""}, {"b", std::string("\0x", 2)}}},
        {"a=1&a=2", Fields{{"a", "1"}, {"a", "2"}}},
        {"a=%4", std::nullopt},  // cut escape
        {"a=%zz", std::nullopt}, // not hex
        {"a=1&noequals", std::nullopt},
        {"=value", std::nullopt},
        {"a=1&", std::nullopt}, // empty trailing field
        {"a=1&&b=2", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(FormParser::parse(c.body), c.expected);
    }

    std::string many;
    // The loop includes kMaxFields itself, so it builds kMaxFields + 1 fields: "f0=1&f1=1" and so
    // on.
    for (std::size_t i = 0; i <= FormParser::kMaxFields; ++i) many += (i ? "&f" : "f") + std::to_string(i) + "=1";
    EXPECT_FALSE(FormParser::parse(many)) << "one field over the limit";
    EXPECT_FALSE(FormParser::parse(std::string(FormParser::kMaxNameBytes + 1, 'n') + "=1"));
}

TEST(Validation, ProjectIdsAreDecimalAndInRange) {
    // The largest accepted id is the 32-bit signed maximum, although the result is 64 bits wide.
    // The whole text must be digits; a valid start such as "5 OR 1=1" is not enough.
    const std::pair<const char*, std::optional<int64_t>> cases[] = {
        {"37", 37},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"0", std::nullopt},
        {"-1", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"5 OR 1=1", std::nullopt},
        {"", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Validation::projectId(text), expected);
    }
}

TEST(Validation, StorePathsStayInsideTheStore) {
    for (const char* ok : {"101/icon.png", "a.b-c_d/e/f.mp4", "icon.png"}) EXPECT_TRUE(Validation::storePath(ok)) << ok;
    // Covers parent, current and empty segments, absolute paths, a trailing slash and characters
    // outside the accepted set. Dots within a name are fine, as "a.b-c_d" above shows.
    for (const char* bad :
         {"../server.db", "101/../../x", "/etc/passwd", "101//icon.png", "./icon.png", "101/", "a\\b", "a%2e", "", "a b"})
        EXPECT_FALSE(Validation::storePath(bad)) << bad;
}

} // namespace
} // namespace server
