// Data files: one object back, or nothing and one line in one wording naming who asked and what
// happens instead.

#include "engine/storage/DataFile.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "tests/engine/storage/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>

namespace {

using engine::DataFile;
using engine::LogLevel;

class DataFileTest : public testing::Test {
protected:
    void SetUp() override {
        // The root is shared by the whole process, so the old one is kept for TearDown; otherwise
        // later tests would look in a temp folder that is gone.
        previousRoot = engine::Resources::root();
        engine::Resources::setRoot(folder.path());
    }
    void TearDown() override { engine::Resources::setRoot(previousRoot); }
    // The stream is a temporary that closes at the end of the statement, so the text is written
    // out before a load reads it.
    void write(const std::string& name, const std::string& text) { std::ofstream(folder / (name + ".json")) << text; }

    engine::test::TempFolder folder;
    std::filesystem::path previousRoot;
};

TEST_F(DataFileTest, AnObjectComesBackWithoutAWord) {
    write("Tuning", R"({"speed": 2})");
    // Has to exist before the load to catch what it logs.
    engine::LogCapture log;
    std::optional<nlohmann::json> j = DataFile::load("Tuning", "Owner", "using defaults");
    ASSERT_TRUE(j);
    EXPECT_EQ((*j)["speed"], 2);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(DataFileTest, WhatGoesWrongIsOneLineNamingTheOwnerThePathAndTheFallback) {
    struct Case {
        const char* name;
        const char* text; // nullptr: no file
        DataFile::Need need;
        LogLevel level;
        // Text the log line must contain. Where the parser's own message follows, it stops at the
        // opening bracket, and the check on the ending covers the rest.
        const char* line;
    };
    const Case cases[] = {
        {"missing, optional", nullptr, DataFile::Need::Optional, LogLevel::Warning,
         "Owner: data file \"Tuning\" is missing; using defaults"},
        {"missing, required", nullptr, DataFile::Need::Required, LogLevel::Error,
         "Owner: data file \"Tuning\" is missing; using defaults"},
        {"not JSON", "{\"speed\": ", DataFile::Need::Optional, LogLevel::Error, "Owner: data file \"Tuning\" cannot be read ("},
        {"an array", "[1, 2]", DataFile::Need::Optional, LogLevel::Error,
         "Owner: data file \"Tuning\" cannot be read (expected a JSON object, found array); using defaults"},
        {"empty", "", DataFile::Need::Optional, LogLevel::Error, "Owner: data file \"Tuning\" cannot be read ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what an earlier case wrote, so that a null text really means a missing file. An
        // empty text does write a file, and that is an error even where the data is optional.
        std::filesystem::remove(folder / "Tuning.json");
        if (c.text) write("Tuning", c.text);
        engine::LogCapture log;
        EXPECT_FALSE(DataFile::load("Tuning", "Owner", "using defaults", c.need));
        // Stops the test here if nothing was logged, since the checks below index the first line.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, c.level);
        EXPECT_NE(log.lines()[0].text.find(c.line), std::string::npos) << log.lines()[0].text;
        EXPECT_TRUE(log.lines()[0].text.ends_with("; using defaults")) << log.lines()[0].text;
    }
}

TEST(DataFileNumber, OnlyAFiniteNumberReplacesTheValue) {
    // 1e300 is finite as a double but beyond the float range of about 3.4e38, so it must be
    // refused. The text "4" and the value true are not converted to numbers either.
    const nlohmann::json j = {{"n", 2.5}, {"i", 3}, {"s", "4"}, {"b", true}, {"big", 1e300}};
    struct Case {
        const char* key;
        bool read;
        float value;
    };
    const Case cases[] = {{"n", true, 2.5f},  {"i", true, 3.0f},    {"s", false, 9.0f},
                          {"b", false, 9.0f}, {"big", false, 9.0f}, {"absent", false, 9.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // No entry holds 9, so finding it afterwards shows that a refused key left the variable
        // alone.
        float out = 9.0f;
        EXPECT_EQ(DataFile::number(j, c.key, out), c.read);
        EXPECT_FLOAT_EQ(out, c.value);
    }
}

} // namespace
