/*
 * Maps server links to files in per-project cache folders, deletes such folders and measures the
 * age of a file. A link first passes a check of its text alone; then the file system is asked
 * where symlinks lead, which the text cannot show. File system queries take an error_code, so a
 * disk error ends as a refusal or an empty result. The reason goes to `why` when the caller passed
 * one.
 */
#include "crosspromo/PelworthCache.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A resolved path, or empty when resolving failed.
fs::path resolved(const fs::path& p) {
    std::error_code ec;
    // weakly_canonical accepts a path whose last components do not exist yet, which a creative not
    // yet downloaded needs; canonical would fail there.
    fs::path r = fs::weakly_canonical(p, ec);
    return ec ? fs::path() : r;
}

} // namespace

std::string PelworthCache::CheckLink(int32_t project, std::string_view link) {
    if (link.empty()) return "empty link";
    if (link.size() > kMaxLinkLength) return "link longer than " + std::to_string(kMaxLinkLength) + " characters";
    for (unsigned char c : link) {
        if (c == 0) return "NUL in link";
        if (c == '\\') return "backslash in link";
        if (c < 0x20 || c == 0x7f) return "control character in link";
        // Encoded or URL-shaped links would mean one thing to the server and another on disk.
        if (c == '%' || c == '?' || c == '#' || c == ':') return "URL character in link";
    }
    if (link.front() == '/') return "absolute link";
    const std::string folder = std::to_string(project);
    std::size_t start = 0;
    int index = 0;
    // The <= gives a trailing slash one last, empty part: "42/" is refused as having an empty
    // component, while "42" ends the loop with index 1 and is refused below.
    while (start <= link.size()) {
        std::size_t end = link.find('/', start);
        if (end == std::string_view::npos) end = link.size();
        std::string_view part = link.substr(start, end - start);
        if (part.empty()) return "empty path component";
        if (part == "..") return "\"..\" in link";
        if (part == ".") return "\".\" in link";
        // The whole first component is compared, so for project 42 the link "42/a/b.png" passes
        // and "420/b.png" does not.
        if (index == 0 && part != folder) return "link outside the folder of project " + folder;
        ++index;
        start = end + 1;
    }
    if (index < 2) return "link names no file inside the project's folder";
    return {};
}

std::optional<fs::path> PelworthCache::Resolve(const fs::path& root, int32_t project, std::string_view link, std::string* why) {
    auto refuse = [&](std::string reason) -> std::optional<fs::path> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    if (std::string problem = CheckLink(project, link); !problem.empty()) return refuse(problem);
    const fs::path base = resolved(root);
    if (base.empty()) return refuse("data folder cannot be resolved");
    const fs::path folder = root / std::to_string(project);
    std::error_code ec;
    // IsInside resolves the folder as well, so a linked project folder would count as containing
    // whatever it points at. It has to be refused before that test.
    if (fs::is_symlink(fs::symlink_status(folder, ec))) return refuse("project folder is a link");
    const fs::path file = root / fs::path(std::string(link));
    if (!IsInside(folder, file)) return refuse("link leaves the project's folder");
    // The path returned is the unresolved one under `root`, and the file need not exist.
    return file;
}

bool PelworthCache::IsInside(const fs::path& folder, const fs::path& inner) {
    const fs::path outer = resolved(folder);
    const fs::path in = resolved(inner);
    if (outer.empty() || in.empty()) return false;
    auto [o, i] = std::mismatch(outer.begin(), outer.end(), in.begin(), in.end());
    // Every component of the folder must have matched. "/data/42" against "/data/420/x" stops at
    // 42 and 420, leaving `o` short of the end.
    if (o != outer.end()) return false;
    // Strictly inside: at least one component beyond the folder, and not a trailing "" of "dir/".
    for (; i != in.end(); ++i)
        if (!i->empty()) return true;
    return false;
}

std::optional<int32_t> PelworthCache::ParseProjectFolder(std::string_view name) {
    if (name.empty()) return std::nullopt;
    std::string_view digits = name.front() == '-' || name.front() == '+' ? name.substr(1) : name;
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int32_t value = 0;
    // from_chars reads a minus sign but no plus sign, so a leading plus is stepped over here.
    const char* first = name.front() == '+' ? name.data() + 1 : name.data();
    auto [end, ec] = std::from_chars(first, name.data() + name.size(), value);
    // Digits beyond the int32_t range, such as "2147483648", give an error code and so no id.
    if (ec != std::errc() || end != name.data() + name.size()) return std::nullopt;
    return value;
}

bool PelworthCache::RemoveProjectFolder(const fs::path& root, const std::string& name, std::string* why) {
    auto refuse = [&](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    // A name that parses holds only digits and perhaps a sign, so it has no separator or ".." and
    // root / name is a direct child of the root.
    if (!ParseProjectFolder(name)) return refuse("not a project folder name");
    const fs::path base = resolved(root);
    if (base.empty()) return refuse("data folder cannot be resolved");
    const fs::path entry = root / name;
    std::error_code ec;
    // symlink_status describes the entry itself, so a link is recognised as one even when its
    // target is missing.
    const fs::file_status st = fs::symlink_status(entry, ec);
    if (ec || !fs::exists(st)) return refuse("gone");
    if (fs::is_symlink(st)) {
        // Only the link goes, never what it points at.
        fs::remove(entry, ec);
        return ec ? refuse(ec.message()) : true;
    }
    if (!fs::is_directory(st)) return refuse("not a folder");
    const fs::path real = resolved(entry);
    // Last check before deletion: the resolved folder must still sit directly in the resolved root
    // under the same name.
    if (real.empty() || real.parent_path() != base || real.filename() != name) return refuse("folder resolves elsewhere");
    fs::remove_all(real, ec); // remove_all does not follow links inside
    return ec ? refuse(ec.message()) : true;
}

std::optional<double> PelworthCache::AgeHours(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    const fs::file_time_type written = fs::last_write_time(path, ec);
    if (ec) return std::nullopt;
    // The file clock's own now() is used because write times count from that clock's epoch. A
    // write time in the future gives a negative age; 90 minutes gives 1.5.
    const auto age = fs::file_time_type::clock::now() - written;
    return std::chrono::duration<double, std::ratio<3600>>(age).count();
}
