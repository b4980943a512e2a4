// The engine's JSON reader on any text: parsing and reading into a record of every field kind
// must never crash, and a record read once must write text that reads back to the same text.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/storage/Decimal.h"
#include "engine/storage/JsonRecord.h"

namespace {

enum class Kind { A, B, C };

// Leaf is nested in Everything three ways: behind shared pointers in a list, as an optional, and
// behind a single shared pointer.
struct Leaf {
    std::string Name;
    int32_t Level = 0;
    std::vector<float> Heat;
    engine::Vec3 Pos;
    // Calls f with each key and a reference to its member, so one list serves both reading and
    // writing.
    template <class F> void fields(F&& f) {
        f("Name", Name);
        f("Level", Level);
        f("Heat", Heat);
        f("Pos", Pos);
    }
};

struct Everything {
    bool Flag = false;
    int32_t I32 = 0;
    int64_t I64 = 0;
    uint64_t U64 = 0;
    uint8_t U8 = 0;
    Kind Type = Kind::A;
    float Single = 0;
    double Double = 0;
    std::string S;
    engine::Decimal Money;
    std::vector<std::shared_ptr<Leaf>> Leaves;
    std::vector<std::vector<int32_t>> Grid;
    std::vector<bool> Bits;
    std::map<std::string, double> Rates;
    std::optional<Leaf> Maybe;
    std::shared_ptr<Leaf> Top;
    template <class F> void fields(F&& f) {
        f("Flag", Flag);
        f("I32", I32);
        f("I64", I64);
        f("U64", U64);
        f("U8", U8);
        f("Type", Type);
        // The keys for Single and Double are "F" and "D", so input must use those, not the member
        // names.
        f("F", Single);
        f("D", Double);
        f("S", S);
        f("Money", Money);
        f("Leaves", Leaves);
        f("Grid", Grid);
        f("Bits", Bits);
        f("Rates", Rates);
        f("Maybe", Maybe);
        f("Top", Top);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        engine::Log::setSink([](engine::LogLevel, std::string_view) {});
        return true;
    }();
    (void)quiet;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Everything record;
    // Text the reader refuses is a normal outcome, not a finding.
    if (!engine::fromJson(text, record)) return 0;
    // The first writing is the reference, not the input, which may differ in spacing or key order
    // and still be valid.
    std::string once = engine::toJson(record);
    Everything again;
    if (!engine::fromJson(once, again)) {
        std::fprintf(stderr, "written text does not parse:\n%s\n", once.c_str());
        std::abort();
    }
    // Comparing texts instead of records needs no equality operators and looks through the shared
    // pointers, whose addresses differ between the two records.
    if (engine::toJson(again) != once) {
        std::fprintf(stderr, "written text does not read back to itself:\n%s\n", once.c_str());
        std::abort();
    }
    return 0;
}
