/*
 * Maps resource paths to files below one asset folder and to objects built by registered
 * templates. Each loader adds its candidate extensions to the path, joins the result to the root
 * and reads the whole file, and a missing file gives an empty result. The root and the template
 * map are function-local statics, created on first use, so they work even while other globals are
 * still being constructed.
 */
#include "engine/core/Resources.h"

#include "engine/core/Log.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

namespace engine {
namespace {

// The lambda runs once, on the first call, so a later change of the environment variable has no
// effect. A variable that is set but empty counts as unset. setRoot assigns through the returned
// reference.
std::filesystem::path& rootPath() {
    static std::filesystem::path root = [] {
        if (const char* env = std::getenv("HASHROOM_ASSETS"); env && *env) return std::filesystem::path(env);
#ifdef HR_ASSETS_DIR
        return std::filesystem::path(HR_ASSETS_DIR);
#else
        return std::filesystem::path("assets");
#endif
    }();
    return root;
}

// std::less<> lets find take a string_view without building a std::string.
std::map<std::string, Resources::Template, std::less<>>& templates() {
    static std::map<std::string, Resources::Template, std::less<>> t;
    return t;
}

// The error_code overload answers false where the other one would throw. A directory is false too,
// so readFile does not try to open it.
bool isFile(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

std::optional<std::string> readFile(const std::filesystem::path& p) {
    if (!isFile(p)) return std::nullopt;
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The extension is appended as text rather than with replace_extension, so dots in the path
// survive: "ui/v1.2" with ".json" gives "ui/v1.2.json".
std::filesystem::path under(std::string_view path, std::string_view ext = {}) {
    std::string rel(path);
    rel += ext;
    return rootPath() / rel;
}

} // namespace

void Resources::setRoot(std::filesystem::path assetsDir) { rootPath() = std::move(assetsDir); }

std::filesystem::path Resources::root() { return rootPath(); }

std::optional<std::string> Resources::loadText(std::string_view path) {
    if (path.empty()) return std::nullopt;
    // The .json file wins when both exist; the exact name is the fallback for paths that already
    // carry an extension.
    if (auto text = readFile(under(path, ".json"))) return text;
    return readFile(under(path));
}

std::optional<std::string> Resources::loadBytes(std::string_view path) {
    if (path.empty()) return std::nullopt;
    return readFile(under(path));
}

std::shared_ptr<Texture> Resources::loadTexture(std::string_view path) {
    if (path.empty()) return nullptr;
    // A file that exists but does not decode is logged and the next extension is tried, so a
    // broken .png can still be covered by a .jpg.
    for (std::string_view ext : {".png", ".jpg", ".jpeg", ""}) {
        auto bytes = readFile(under(path, ext));
        if (!bytes) continue;
        auto tex = Texture::decode(*bytes, std::string(path));
        if (tex) return tex;
        Log::warning("Resources: '" + std::string(path) + std::string(ext) + "' is not a readable image");
    }
    return nullptr;
}

void Resources::registerTemplate(std::string path, Template t) { templates()[std::move(path)] = std::move(t); }

void Resources::unregisterTemplate(std::string_view path) {
    auto it = templates().find(path);
    if (it != templates().end()) templates().erase(it);
}

bool Resources::hasTemplate(std::string_view path) { return templates().find(path) != templates().end(); }

Handle<GameObject> Resources::instantiate(std::string_view path, Handle<GameObject> parent) {
    auto it = templates().find(path);
    if (it == templates().end() || !it->second) {
        Log::warning("Resources: no template at '" + std::string(path) + "'");
        return {};
    }
    // Without the copy, a template that replaces or unregisters its own path would destroy the
    // function while it runs.
    Template t = it->second; // the template may register others
    return t(parent);
}

Handle<GameObject> Resources::instantiate(std::string_view path, Vec3 pos, Quat rot, Handle<GameObject> parent) {
    Handle<GameObject> obj = instantiate(path, parent);
    // An empty handle from the template is passed on unplaced. The pose is set after the build, so
    // code inside the template does not see it yet.
    if (GameObject* o = obj.get()) {
        o->transform().setPosition(pos);
        o->transform().setRotation(rot);
    }
    return obj;
}

} // namespace engine
