/*
 * Appends lines to a file opened on demand and shifts it to numbered older names once the next
 * line would not fit. size_ follows the length of the open file, so the limit is checked without
 * asking the disk for each line; close resets it and open reads it again.
 */
#include "engine/storage/RotatingFile.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace engine {

RotatingFile::RotatingFile(std::filesystem::path path) : RotatingFile(std::move(path), Options{}) {}

RotatingFile::RotatingFile(std::filesystem::path path, Options options) : path_(std::move(path)), options_(options) {
    // The floor also keeps maxBytes - 1 in appendLine from wrapping around at 0.
    if (options_.maxBytes < 64) options_.maxBytes = 64;
    if (options_.keep < 0) options_.keep = 0;
}

RotatingFile::~RotatingFile() { close(); }

std::filesystem::path RotatingFile::olderPath(int n) const {
    std::filesystem::path p = path_;
    p += "." + std::to_string(n);
    return p;
}

void RotatingFile::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    size_ = 0;
}

bool RotatingFile::open(std::string* error) {
    if (file_) return true;
    std::error_code ec;
    if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ec);
    // Append mode keeps what the file already holds, and size_ then starts from that length.
    file_ = std::fopen(path_.c_str(), "ab");
    if (!file_) {
        if (error) *error = "cannot open " + path_.string() + ": " + std::strerror(errno);
        return false;
    }
    long at = std::ftell(file_);
    size_ = at > 0 ? static_cast<std::size_t>(at) : 0;
    return true;
}

void RotatingFile::rotate() {
    // Closed first, as an open handle would follow the renamed file and later lines would go
    // there.
    close();
    std::error_code ec;
    if (!std::filesystem::exists(path_, ec) || std::filesystem::file_size(path_, ec) == 0) return;
    if (options_.keep == 0) {
        std::filesystem::remove(path_, ec);
        return;
    }
    std::filesystem::remove(olderPath(options_.keep), ec);
    // Goes from the oldest down so that no file lands on one still to be moved. With keep 3: .3 is
    // removed, .2 becomes .3, .1 becomes .2, and the current file becomes .1.
    for (int n = options_.keep - 1; n >= 1; --n)
        if (std::filesystem::exists(olderPath(n), ec)) std::filesystem::rename(olderPath(n), olderPath(n + 1), ec);
    std::filesystem::rename(path_, olderPath(1), ec);
}

bool RotatingFile::appendLine(std::string_view line, std::string* error) {
    // One line never takes more than a whole file.
    if (line.size() + 1 > options_.maxBytes) line = line.substr(0, options_.maxBytes - 1);
    if (!open(error)) return false;
    // The added 1 is the line break: with a limit of 64 and 60 bytes used, a 3-character line
    // still fits and a 4-character one rotates.
    if (size_ > 0 && size_ + line.size() + 1 > options_.maxBytes) {
        rotate();
        if (!open(error)) return false;
    }
    // Flushed for each line, so a write error shows up in this call and not in a later one.
    const bool written = std::fwrite(line.data(), 1, line.size(), file_) == line.size() && std::fputc('\n', file_) != EOF &&
                         std::fflush(file_) == 0;
    if (!written) {
        if (error) *error = "cannot write " + path_.string() + ": " + std::strerror(errno);
        close(); // reopened (and its size read afresh) by the next append
        return false;
    }
    size_ += line.size() + 1;
    return true;
}

} // namespace engine
