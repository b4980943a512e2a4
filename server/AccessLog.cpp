/*
 * Formats one line per request and appends it to stderr or to a file with a size cap. Writes go
 * through one mutex, which guards the stream and the running byte count that decides when to
 * rotate. A file that cannot be reopened after rotation ends the logging, not the server.
 */
#include "server/AccessLog.h"

#include "engine/time/UtcStamp.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace server {

namespace {

// Paths come from clients: control bytes and spaces would break the line's fields.
std::string printable(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c > 32 && c < 127) out += static_cast<char>(c);
        else {
            char hex[4];
            // Three characters and the terminator fill the buffer: a newline becomes "%0A".
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    // An empty field becomes "-" so that the number of columns stays fixed.
    return out.empty() ? "-" : out;
}

} // namespace

AccessLog::AccessLog(Format format) : format_(format), out_(stderr) {}

AccessLog::AccessLog(const std::filesystem::path& file, Format format, std::uintmax_t maxBytes)
    : file_(file), format_(format), maxBytes_(maxBytes) {
    open();
}

AccessLog::~AccessLog() {
    if (out_ && out_ != stderr) std::fclose(out_);
}

void AccessLog::open() {
    out_ = std::fopen(file_.c_str(), "a");
    if (!out_) throw std::runtime_error("cannot open the access log \"" + file_.string() + "\": " + std::strerror(errno));
    std::error_code ec;
    // Bytes from earlier runs count towards the cap.
    size_ = std::filesystem::file_size(file_, ec);
    if (ec) size_ = 0;
}

std::string AccessLog::format(const Entry& e, Format format) {
    const double ms = static_cast<double>(e.latency.count()) / 1000.0;
    if (format == Format::Json) {
        nlohmann::json j{{"time", engine::utcStamp(e.time)},
                         {"client", e.client},
                         {"method", e.method},
                         {"path", e.path},
                         {"status", e.status},
                         {"bytes", e.bytes},
                         {"latency_ms", ms}};
        // Invalid UTF-8 from a client is replaced; the default handler would throw.
        return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    char latency[32];
    std::snprintf(latency, sizeof latency, "%.3fms", ms);
    return engine::utcStamp(e.time) + " " + printable(e.client) + " " + printable(e.method) + " " + printable(e.path) + " " +
           std::to_string(e.status) + " " + std::to_string(e.bytes) + " " + latency;
}

void AccessLog::write(const Entry& entry) {
    const std::string line = format(entry, format_) + "\n";
    std::lock_guard lock(mutex_);
    if (!out_) return;
    // With a cap of 1000 and 950 bytes written, an 80-byte line rotates first and starts the new
    // file. An empty file is not rotated, so a line longer than the cap is still written.
    if (out_ != stderr && maxBytes_ > 0 && size_ + line.size() > maxBytes_ && size_ > 0) {
        std::fclose(out_);
        out_ = nullptr;
        std::error_code ec;
        std::filesystem::rename(file_, file_.string() + ".1", ec);
        try {
            open();
        } catch (const std::exception& e) {
            // The failed open left out_ null, so later writes return early.
            std::fprintf(stderr, "hashroom-server: %s; access log stopped\n", e.what());
            return;
        }
    }
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fflush(out_);
    size_ += line.size();
}

} // namespace server
