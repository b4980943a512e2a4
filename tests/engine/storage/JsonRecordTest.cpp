/*
 * Checks how records turn into JSON text and back. A record's fields() template hands a visitor
 * its keys and members; toJson and fromJson are run on such records in pretty and compact form.
 * Most cases start from sampleRoom(), so a field that was kept can be told from one that was
 * reset. LogCapture counts the warnings for wrong-typed values, while text that does not parse
 * makes fromJson return false.
 */
#include "engine/storage/JsonRecord.h"

#include "engine/core/Log.h"
#include "engine/core/Math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

namespace engine {
namespace {

enum class Kind { Fan = 0, Rig = 3, Shelf = 7 };

struct Part {
    std::string Name;
    int Level = 0;
    std::vector<float> Heat;

    // Members go to the visitor by reference, so the same list can serve writing and reading. The
    // order of the calls is the order of the keys in the text, and the expected texts below depend
    // on it.
    template <class F> void fields(F&& f) {
        f("Name", Name);
        f("Level", Level);
        f("Heat", Heat);
    }
};

// A new member must also be named in fields(), or it is neither written nor read back.
struct Room {
    int StockId = 0;
    Kind Type = Kind::Fan;
    bool Powered = false;
    double Balance = 0;
    int64_t Seconds = 0;
    std::string Title;
    Vec3 Pos;
    std::vector<Part> Parts;
    std::vector<int> Slots;
    std::vector<bool> Flags;
    std::map<std::string, int> Counts;
    std::optional<int> Owner;
    Decimal Coins;

    template <class F> void fields(F&& f) {
        f("StockId", StockId);
        f("Type", Type);
        f("Powered", Powered);
        f("Balance", Balance);
        f("Seconds", Seconds);
        f("Title", Title);
        f("Pos", Pos);
        f("Parts", Parts);
        f("Slots", Slots);
        f("Flags", Flags);
        f("Counts", Counts);
        f("Owner", Owner);
        f("Coins", Coins);
    }
};

// Seconds does not fit in 32 bits, and Title mixes multi-byte UTF-8, quotes, a newline, a tab and
// a control byte. Counts lists gpu first, but std::map sorts its keys, so cpu is written first.
Room sampleRoom() {
    Room r;
    r.StockId = 42;
    r.Type = Kind::Shelf;
    r.Powered = true;
    r.Balance = -1234.5678;
    r.Seconds = 9000000000;
    r.Title = "Caf\xC3\xA9 \xE2\x82\xBF \"quoted\"\n\ttab\x01";
    r.Pos = {1.5f, -0.1f, 100.7f};
    r.Parts = {{"Fan A", 2, {0.5f, 1e-7f}}, {"", 0, {}}};
    r.Slots = {};
    r.Flags = {true, false};
    r.Counts = {{"gpu", 3}, {"cpu", 1}};
    r.Owner = 5;
    r.Coins = Decimal::parse("1234.565").value();
    return r;
}

TEST(JsonRecord, PrettyTextInDeclaredOrder) {
    const char* expected = R"({
    "StockId": 42,
    "Type": 7,
    "Powered": true,
    "Balance": -1234.5678,
    "Seconds": 9000000000,
    "Title": "Café ₿ \"quoted\"\n\ttab\u0001",
    "Pos": {
        "x": 1.5,
        "y": -0.1,
        "z": 100.7
    },
    "Parts": [
        {
            "Name": "Fan A",
            "Level": 2,
            "Heat": [
                0.5,
                1e-07
            ]
        },
        {
            "Name": "",
            "Level": 0,
            "Heat": []
        }
    ],
    "Slots": [],
    "Flags": [
        true,
        false
    ],
    "Counts": {
        "cpu": 1,
        "gpu": 3
    },
    "Owner": 5,
    "Coins": "1234.565"
})";
    EXPECT_EQ(toJson(sampleRoom()), expected);
    EXPECT_EQ(toJson(Part{"a", 1, {2.0f}}, false), R"({"Name":"a","Level":1,"Heat":[2]})");
}

TEST(JsonRecord, RoundTripRestoresEveryField) {
    const Room original = sampleRoom();
    for (bool pretty : {true, false}) {
        Room copy;
        std::string error;
        ASSERT_TRUE(fromJson(toJson(original, pretty), copy, &error)) << error;
        EXPECT_EQ(copy.StockId, 42);
        EXPECT_EQ(copy.Type, Kind::Shelf);
        EXPECT_TRUE(copy.Powered);
        EXPECT_EQ(copy.Balance, original.Balance);
        EXPECT_EQ(copy.Seconds, original.Seconds);
        EXPECT_EQ(copy.Title, original.Title);
        EXPECT_EQ(copy.Pos, original.Pos);
        ASSERT_EQ(copy.Parts.size(), 2u);
        EXPECT_EQ(copy.Parts[0].Name, "Fan A");
        EXPECT_EQ(copy.Parts[0].Heat, original.Parts[0].Heat);
        EXPECT_EQ(copy.Counts, original.Counts);
        EXPECT_EQ(copy.Flags, original.Flags);
        EXPECT_EQ(copy.Owner, 5);
        EXPECT_EQ(copy.Coins.toString(), "1234.565");
        // Writing the copy again also covers what has no check of its own above, such as Slots and
        // the second Part.
        EXPECT_EQ(toJson(copy, pretty), toJson(original, pretty));
    }
}

TEST(JsonRecord, MissingKeysKeepUnknownIgnoredWrongTypesWarn) {
    Room r = sampleRoom();
    LogCapture log;
    // Wrong types do not make the read fail. "Level" is a key of Part, not of Room, so it is
    // unknown here. 3.0 is a whole number and fits Seconds; 1.5 is not, so Type keeps its value.
    ASSERT_TRUE(fromJson(R"({"StockId": 7, "Unknown": [1, 2], "Pos": {"y": 2}, "Powered": "yes",
                             "Title": 5, "Slots": [1, "x", 3], "Owner": null, "Level": 9,
                             "Type": 1.5, "Seconds": 3.0})",
                         r));
    EXPECT_EQ(r.StockId, 7);
    EXPECT_EQ(r.Pos, (Vec3{1.5f, 2.0f, 100.7f})); // nested record keeps its missing keys
    EXPECT_TRUE(r.Powered);                       // wrong type: kept
    EXPECT_EQ(r.Title, sampleRoom().Title);
    EXPECT_EQ(r.Slots, (std::vector<int>{1, 0, 3})); // lists are replaced; a bad element is default
    EXPECT_FALSE(r.Owner.has_value());
    EXPECT_EQ(r.Type, Kind::Shelf);
    EXPECT_EQ(r.Seconds, 3);
    EXPECT_EQ(r.Parts.size(), 2u);
    // One each for Powered, Title, Slots[1] and Type. Unknown keys and the null that clears Owner
    // stay silent.
    EXPECT_EQ(log.count(LogLevel::Warning), 4u);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "\"Powered\""));
    EXPECT_TRUE(log.contains(LogLevel::Warning, "\"Slots[1]\""));
}

// However many elements of a list are wrong, the field costs one line: how many, and the first.
TEST(JsonRecord, WrongTypedListEntriesGiveOneLinePerField) {
    std::string manyX = "[";
    for (int i = 0; i < 200000; ++i) manyX += i ? ",\"x\"" : "\"x\"";
    manyX += "]";
    struct Case {
        const char* name;
        std::string text;
        std::size_t lines;              // warning lines expected
        std::vector<std::string> holds; // texts that must be among them
    };
    // Warnings are gathered under the outermost field. In "inside records", Parts gets three bad
    // values from its first element and one from its second: 4 in a single line. The last case
    // hits Slots, Counts and Flags, hence three lines.
    const std::vector<Case> cases{
        {"flood", R"({"Slots": )" + manyX + "}", 1, {"\"Slots\" has 200000 wrong-typed values"}},
        {"first position", R"({"Slots": [1, 2, "a", 4, "b"]})", 1, {"2 wrong-typed values", "\"Slots[2]\""}},
        {"inside records",
         R"({"Parts": [{"Level": "a", "Heat": ["x", "y"]}, {"Level": "b"}]})",
         1,
         {"\"Parts\" has 4 wrong-typed values", "\"Parts[0].Level\""}},
        {"two fields",
         R"({"Slots": ["a"], "Counts": {"k": "v"}, "Flags": [true, 3]})",
         3,
         {"\"Slots\" has 1 wrong-typed value", "\"Counts.k\"", "\"Flags\" has 1 wrong-typed value"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Room r = sampleRoom();
        LogCapture log;
        ASSERT_TRUE(fromJson(c.text, r));
        EXPECT_EQ(log.count(LogLevel::Warning), c.lines);
        for (const std::string& text : c.holds) EXPECT_TRUE(log.contains(LogLevel::Warning, text)) << text;
    }
}

// The defaults differ from each other and from the numbers in the cases, so an untouched field is
// recognised by its value.
struct Wide {
    int64_t S = 11;
    uint64_t U = 12;
    int32_t I = 13;
    template <class F> void fields(F&& f) {
        f("S", S);
        f("U", U);
        f("I", I);
    }
};

// Integral values written as floats: inside the range they are read, one step past the edge
// (2^63, 2^64, 2^31) the field keeps its value instead of wrapping.
struct Shelf {
    std::shared_ptr<Part> Top;
    std::vector<std::shared_ptr<Part>> Rows;
    template <class F> void fields(F&& f) {
        f("Top", Top);
        f("Rows", Rows);
    }
};

// Shared records: reading never changes an object someone else holds, an empty pointer is written
// as a default record, and a list element of the wrong kind still reads as a usable record.
TEST(JsonRecord, SharedRecordsAreReplacedNotChanged) {
    Shelf shelf;
    shelf.Top = std::make_shared<Part>(Part{"fan", 2, {}});
    std::shared_ptr<Part> heldElsewhere = shelf.Top;
    shelf.Rows = {nullptr};
    EXPECT_EQ(toJson(shelf, false), R"({"Top":{"Name":"fan","Level":2,"Heat":[]},"Rows":[{"Name":"","Level":0,"Heat":[]}]})");

    LogCapture log;
    // Top is given just a Level, so the new object has to start from the old one's values to keep
    // the name "fan". The 7 in Rows is not a record: it costs the one warning, and its slot gets a
    // default Part instead of a null pointer.
    ASSERT_TRUE(fromJson(R"({"Top":{"Level":5},"Rows":[{"Name":"a"}, 7]})", shelf));
    EXPECT_EQ(heldElsewhere->Level, 2) << "the old object is not written through";
    ASSERT_TRUE(shelf.Top);
    EXPECT_EQ(shelf.Top->Name, "fan") << "missing keys keep the old values";
    EXPECT_EQ(shelf.Top->Level, 5);
    ASSERT_EQ(shelf.Rows.size(), 2u);
    ASSERT_TRUE(shelf.Rows[0] && shelf.Rows[1]);
    EXPECT_EQ(shelf.Rows[0]->Name, "a");
    EXPECT_EQ(shelf.Rows[1]->Level, 0);
    EXPECT_EQ(log.count(LogLevel::Warning), 1u);
}

TEST(JsonRecord, IntegersFromFloatTextStayInRange) {
    struct Case {
        const char* text;
        Wide expected;
    };
    // 2^63 is one more than INT64_MAX and is refused, while -2^63 is exactly INT64_MIN and is
    // read. Doubles just below 2^64 lie 2048 apart, so 1.8446744073709550e19 is read as
    // 18446744073709549568, the largest double that fits in a uint64_t.
    const Case cases[] = {
        {R"({"S": 9223372036854775808.0})", {11, 12, 13}},
        {R"({"S": -9223372036854775808.0})", {INT64_MIN, 12, 13}},
        {R"({"S": -9.3e18})", {11, 12, 13}},
        {R"({"U": 18446744073709551616.0})", {11, 12, 13}},
        {R"({"U": 1.8446744073709550e19})", {11, 18446744073709549568u, 13}},
        {R"({"U": -1.0})", {11, 12, 13}},
        {R"({"I": 2147483648.0})", {11, 12, 13}},
        {R"({"I": 2147483647.0})", {11, 12, INT32_MAX}},
        {R"({"I": -2147483648.0})", {11, 12, INT32_MIN}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Wide w;
        LogCapture log;
        ASSERT_TRUE(fromJson(c.text, w));
        EXPECT_EQ(w.S, c.expected.S);
        EXPECT_EQ(w.U, c.expected.U);
        EXPECT_EQ(w.I, c.expected.I);
        // No accepted number here equals a default, so three unchanged fields mean a refusal,
        // which must cost exactly one warning.
        bool kept = w.S == 11 && w.U == 12 && w.I == 13;
        EXPECT_EQ(log.count(LogLevel::Warning), kept ? 1u : 0u);
    }
}

TEST(JsonRecord, BadTextLeavesRecordUntouched) {
    struct Case {
        std::string text;
        const char* errorPart;
    };
    // 513 opening braces are one past the limit. They are not valid JSON either, so the depth must
    // be reported ahead of the syntax error. The cut-off text already gives StockId a 1, yet the
    // record keeps 42: nothing may be stored until the whole text has parsed.
    const Case cases[] = {
        {std::string(100000, '[') + std::string(100000, ']'), "deeper than 512"},
        {std::string(513, '{'), "deeper than 512"},
        {"{\"StockId\": 1,", "parse error"},
        {"[1, 2]", "expected a JSON object"},
        {"", "parse error"},
    };
    for (const Case& c : cases) {
        Room r = sampleRoom();
        std::string error;
        EXPECT_FALSE(fromJson(c.text, r, &error));
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        EXPECT_EQ(r.StockId, 42);
    }
    // Brackets inside strings do not count as nesting.
    auto j = parseJson("{\"a\": \"" + std::string(2000, '[') + "\\\"[\"}", nullptr, 4);
    ASSERT_TRUE(j.has_value());
}

struct Floats {
    std::vector<float> F;
    std::vector<double> D;
    template <class F_> void fields(F_&& f) {
        f("F", F);
        f("D", D);
    }
};

TEST(JsonRecord, FloatTextReproducesItself) {
    Floats in;
    in.F = {100.7f, 0.1f,  -0.1f, 1e-45f, 3.4028235e38f, -1.17549435e-38f, 16777216.0f,   123456789.0f,
            1e10f,  -0.0f, 0.0f,  NAN,    INFINITY,      -INFINITY,        7.038531e-26f, -7.038531e-26f};
    // A spread over every exponent and sign.
    for (uint32_t bits = 1; bits < 0xFF800000u; bits += 0x00F4243Fu) {
        // The counter must not wrap past 2^32, or the loop would start again. With this step the
        // last value is 4272016822 and the next, 4288016885, ends it. Check this again when
        // changing the step.
        float f = std::bit_cast<float>(bits);
        if (std::isfinite(f)) in.F.push_back(f);
    }
    in.D = {0.1, 100.7, -1e-300, 1.7976931348623157e308, 5e-324, -0.0};
    const std::string first = toJson(in, false);
    Floats out;
    ASSERT_TRUE(fromJson(first, out));
    ASSERT_EQ(out.F.size(), in.F.size());
    for (std::size_t i = 0; i < in.F.size(); ++i) {
        // NaN is unequal to itself and needs its own check. The others are compared as bits,
        // because == would accept 0.0 for -0.0.
        if (std::isnan(in.F[i])) EXPECT_TRUE(std::isnan(out.F[i]));
        else EXPECT_EQ(std::bit_cast<uint32_t>(out.F[i]), std::bit_cast<uint32_t>(in.F[i])) << in.F[i];
    }
    for (std::size_t i = 0; i < in.D.size(); ++i)
        EXPECT_EQ(std::bit_cast<uint64_t>(out.D[i]), std::bit_cast<uint64_t>(in.D[i])) << in.D[i];
    EXPECT_EQ(toJson(out, false), first);
    EXPECT_NE(first.find("[100.7,0.1,-0.1,1e-45,3.4028235e+38,"), std::string::npos) << first.substr(0, 80);
}

TEST(JsonWriter, EscapesAndRepairsStrings) {
    struct Case {
        std::string in;
        std::string out;
    };
    // The third input passes its length because it starts with a zero byte. In the last case each
    // bad byte becomes its own U+FFFD: one for C3, which lacks its continuation byte, one for FF,
    // and three for ED A0 80, an encoded surrogate. The bracket after C3 survives.
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c/", "\"a\\\"b\\\\c/\""},
        {std::string("\x00\x1f\x7f", 3), "\"\\u0000\\u001f\x7f\""},
        {"\xF0\x9F\x98\x80 \xE2\x82\xAC", "\"\xF0\x9F\x98\x80 \xE2\x82\xAC\""}, // valid UTF-8 as is
        {"bad\xC3(\xFF\xED\xA0\x80", "\"bad\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const Case& c : cases) {
        std::string out;
        JsonWriter w(out, false);
        w.value(c.in);
        EXPECT_EQ(out, c.out);
        auto j = parseJson(out);
        ASSERT_TRUE(j.has_value()) << out;
    }
}

} // namespace
} // namespace engine
