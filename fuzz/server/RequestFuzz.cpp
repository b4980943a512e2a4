// A whole server request: the first line names the path, the rest is the form body. Runs against
// a database seeded with the demo data; every answer must be the refusal, a 500, or JSON text
// the game can read.
#include "server/AdminTool.h"
#include "server/ProductServer.h"
#include "server/SqliteStorage.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string_view>

namespace {
struct Seeded {
    std::filesystem::path dir;
    std::unique_ptr<server::SqliteStorage> storage;
    std::unique_ptr<server::ProductServer> server;
    Seeded() {
        std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        dir = base / ("hr_fuzz_request_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        storage = std::make_unique<server::SqliteStorage>(dir / "server.db");
        std::ostringstream out, err;
        server::AdminTool(*storage, dir / "creatives", out, err).seed(HR_DEMO_DATA);
        // The seed corpus signs with "SIG"; give the demo account that signature so inputs get
        // past the account check into the handlers.
        storage->setAccountDigest("demo", server::ProductServer::digestOf("SIG"));
        server::ServerOptions options;
        options.accessLog = false;
        options.logRefusals = false;
        server = std::make_unique<server::ProductServer>(*storage, options);
    }
    ~Seeded() { std::filesystem::remove_all(dir); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Seeded seeded;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t nl = input.find('\n');
    std::string_view path = input.substr(0, nl);
    std::string_view body = nl == std::string_view::npos ? std::string_view{} : input.substr(nl + 1);
    server::ProductServer::Answer a = seeded.server->handlePost(path, body);
    if (a.status != 200 && a.status != 500) __builtin_trap();
    return 0;
}
