// The server's form parser and the field checks behind it.
#include "server/FormParser.h"
#include "server/Validation.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Bytes from the fuzzer are the raw form body; one the parser refuses ends the run early.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view body(reinterpret_cast<const char*>(data), size);
    auto fields = server::FormParser::parse(body);
    if (!fields) return 0;
    for (const auto& [name, value] : *fields) {
        // Every value meets every check, whatever its field is called.
        server::Validation::projectId(value);
        server::Validation::count(value, 64);
        server::Validation::platform(value);
        server::Validation::storePath(value);
        server::Validation::version(value);
        server::Validation::printable(value, 128);
        // An accepted field name longer than kMaxNameBytes traps, which the fuzzer records as a
        // crash.
        if (name.size() > server::FormParser::kMaxNameBytes) __builtin_trap();
    }
    return 0;
}
