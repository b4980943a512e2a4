// The models file: what it finds by name, and how it reads a broken file (no GL needed).

#include "engine/render/ModelLibrary.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Gives a test a models file on disk and a record of what gets logged while it is read. The log
// sink and the directory, named after the process id, are shared by the whole process, so only one
// of these may be alive at a time: the destructor of one would silence another and delete its
// file.
struct Models {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("hr_models_" + std::to_string(::getpid()));
    std::vector<std::string> said;
    Models() {
        std::filesystem::create_directories(dir);
        // The sink holds this object's address, so the destructor has to clear it. Each message is
        // copied because a string_view doesn't own its text.
        Log::setSink([this](LogLevel, std::string_view s) { said.emplace_back(s); });
    }
    ~Models() {
        Log::setSink({});
        std::filesystem::remove_all(dir);
    }
    bool load(ModelLibrary& lib, const std::string& text) {
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the load below reads the file.
        std::ofstream(dir / "models.json") << text;
        return lib.load(dir / "models.json");
    }
};

} // namespace

TEST(ModelLibrary, FindsAModelByItsExactNameThenByTheFirstKindItsNameContains) {
    Models m;
    ModelLibrary lib;
    ASSERT_TRUE(m.load(
        lib, R"({"materials": {"pcb": {"color": [0, 0.5, 0], "rough": 0.4, "metal": 0}, "led": {"color": [1, 0, 0], "emit": 3}},
        "kinds": [["GPU", "Small GPU"], ["Rack", "Rack"]],
        "models": {"Small GPU": {"size": [0.3, 0.1, 0.1], "parts": [{"s": [0.3, 0.01, 0.1], "o": [0, 0, 0], "m": "pcb"},
                                                               {"s": [0.1, 0.01, 0.1], "o": [0, 0.02, 0], "m": "led", "blink": true}]},
                   "Big GPU": {"size": [0.4, 0.1, 0.1], "parts": [{"s": [0.1, 0.01, 0.1], "o": [0, 0, 0], "m": "pcb", "spin": [0, 0, 0]}]},
                   "Rack": {"size": [1, 1, 1], "parts": [[1, 0.02, 1, 0, 0, 0, "pcb"]]}}})"));
    // "Big GPU" also contains the kind "GPU", yet its exact name wins. "Big GPU #4" is no model's
    // name, so that kind leads it to "Small GPU". "Desk" matches neither way.
    struct Case {
        const char* object;
        const char* model;
    } cases[] = {{"Big GPU", "Big GPU"},
                 {"Big GPU #4", "Small GPU"},
                 {"Old GPU #1", "Small GPU"},
                 {"Steel Rack #0", "Rack"},
                 {"Desk", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        const Model* found = lib.find(c.object);
        if (!c.model) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->name, c.model);
    }
    const Model& small = *lib.model("Small GPU");
    ASSERT_EQ(small.parts.size(), 2u);
    EXPECT_TRUE(small.parts[1].blinks);
    EXPECT_GT(lib.materials()[static_cast<std::size_t>(small.parts[1].material)].emission, 0);
    // Its spin is [0, 0, 0], so giving the key is enough to count as spinning, whatever the
    // speeds.
    EXPECT_TRUE(lib.model("Big GPU")->hasSpinning);
    EXPECT_FALSE(small.hasSpinning);
    EXPECT_TRUE(m.said.empty());
}

TEST(ModelLibrary, ABrokenFileSaysWhatIsWrongAndLeavesPlainBoxes) {
    struct Case {
        const char* text;
        bool loads;
        std::size_t parts; // of model "A" when it loads
        // Null where the message is not checked.
        const char* says;
    } cases[] = {
        {"not json at all", false, 0, "not a models file"},
        {R"({"models": {}})", false, 0, "not a models file"},
        {R"({"materials": {}, "models": {"A": {"parts": [[1, 1, 1, 0, 0, 0, "paint"]]}}})", true, 1, "unknown material"},
        {R"({"materials": {}, "models": {"A": {"parts": [[1, "x", 1, 0, 0, 0, "m"], {"s": [1, 1]}, 7, [1, 1, 1, 0, 0, 0]]}}})",
         true, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // New for each case, so the messages and the library hold nothing from the case before.
        Models m;
        ModelLibrary lib;
        EXPECT_EQ(m.load(lib, c.text), c.loads);
        if (c.loads) {
            ASSERT_NE(lib.model("A"), nullptr);
            EXPECT_EQ(lib.model("A")->parts.size(), c.parts);
        } else {
            EXPECT_TRUE(lib.empty());
        }
        // Only the last message is compared, and back() needs the list not to be empty.
        if (c.says) {
            ASSERT_FALSE(m.said.empty());
            EXPECT_NE(m.said.back().find(c.says), std::string::npos) << m.said.back();
        }
    }
    // Made after the loop's last one is destroyed, so the sink and directory are its own.
    Models m;
    ModelLibrary lib;
    EXPECT_FALSE(lib.load(m.dir / "missing.json"));
    ASSERT_FALSE(m.said.empty());
    EXPECT_NE(m.said.back().find("no file"), std::string::npos);
}
