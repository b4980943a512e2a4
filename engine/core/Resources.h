#pragma once
// Assets by resource path ("PelworthStudio/Playbase/PBSettings"): data assets are JSON text at
// <root>/<path>.json, textures <root>/<path>.png or .jpg, object templates are registered
// builders. Anything missing reads as none.

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Texture.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Resources {
public:
    /// Asset folder; default HR_ASSETS_DIR, overridden by the HASHROOM_ASSETS environment variable.
    static void setRoot(std::filesystem::path assetsDir);
    static std::filesystem::path root();
    /// Text of the data asset at `path` (<root>/<path>.json, or that exact file); none if missing.
    static std::optional<std::string> loadText(std::string_view path);
    /// Raw bytes of <root>/<path> (exact file name); none if missing.
    static std::optional<std::string> loadBytes(std::string_view path);
    /// Texture at <root>/<path>.png|.jpg|.jpeg (or that exact file); nullptr if missing.
    static std::shared_ptr<Texture> loadTexture(std::string_view path);

    /// Builds an object tree under `parent` and returns its top object.
    using Template = std::function<Handle<GameObject>(Handle<GameObject> parent)>;
    /// Registers (or replaces) the template at `path`.
    static void registerTemplate(std::string path, Template t);
    static void unregisterTemplate(std::string_view path);
    static bool hasTemplate(std::string_view path);
    /// Builds the template at `path`; empty (with a warning) when there is none.
    static Handle<GameObject> instantiate(std::string_view path, Handle<GameObject> parent = {});
    /// Same, then places the top object at world `pos` and `rot`.
    static Handle<GameObject> instantiate(std::string_view path, Vec3 pos, Quat rot, Handle<GameObject> parent = {});
};

} // namespace engine
