#pragma once
// Small builders for the objects scene code makes over and over: panels, labels, images, fill
// bars, buttons (image + button + a "Label" text child), close boxes and pools. Each returns the
// part the caller keeps; the object is named `name` and made under `parent`.

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/ui/ObjectPool.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {

class Button;
class Image;
class RawImage;
class Text;
struct Texture;

class Widgets {
public:
    /// A plain object (a panel, a window, a container), shown or hidden from the start.
    static Handle<GameObject> panel(const std::string& name, Handle<GameObject> parent, bool shown = true);
    /// An object carrying a Text with `text`.
    static Handle<Text> text(const std::string& name, Handle<GameObject> parent, std::string text = {});
    /// An object carrying an Image, with sprite `sprite` when one is given.
    static Handle<Image> image(const std::string& name, Handle<GameObject> parent, const std::string& sprite = {});
    /// A filled image that starts empty (progress and loading bars).
    static Handle<Image> fillBar(const std::string& name, Handle<GameObject> parent);
    /// A picture that covers its parent in its own proportions (backdrops, wallpapers).
    static Handle<RawImage> backdrop(const std::string& name, Handle<GameObject> parent, std::shared_ptr<Texture> picture);
    /// An object with an Image, a Button and a "Label" child reading `name`.
    static Handle<Button> button(const std::string& name, Handle<GameObject> parent);
    /// Same, calling `onClick` when pressed.
    static Handle<Button> button(const std::string& name, Handle<GameObject> parent, std::function<void()> onClick);
    /// A button without a background image whose "Label" child reads `caption` (menus of words).
    static Handle<Button> textButton(const std::string& name, Handle<GameObject> parent, std::string caption);
    /// A button inside `window` that hides it.
    static Handle<Button> closeButton(const std::string& name, Handle<GameObject> window);
    /// An object (shown) carrying a pool that makes its rows with `factory`.
    static Handle<ObjectPool> pool(const std::string& name, Handle<GameObject> parent, ObjectPool::Factory factory);
};

} // namespace engine
