/*
 * Creates named objects under a parent, adds the components each kind of widget needs, and returns
 * a handle to the part the caller goes on to configure. The richer builders rest on the simpler
 * ones: a fill bar starts as an image, a close box as a button, and button captions are text
 * children named "Label".
 */
#include "engine/ui/Widgets.h"

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

Handle<GameObject> Widgets::panel(const std::string& name, Handle<GameObject> parent, bool shown) {
    Handle<GameObject> go = GameObject::create(name, parent);
    go->setActive(shown);
    return go;
}

Handle<Text> Widgets::text(const std::string& name, Handle<GameObject> parent, std::string text) {
    return Handle<Text>(&GameObject::create(name, parent)->addComponent<Text>(std::move(text)));
}

Handle<Image> Widgets::image(const std::string& name, Handle<GameObject> parent, const std::string& sprite) {
    auto& image = GameObject::create(name, parent)->addComponent<Image>();
    // With no name given the Image is left without a sprite, so it can serve as a plain coloured
    // face.
    if (!sprite.empty()) image.setSpriteName(sprite);
    return Handle<Image>(&image);
}

Handle<Image> Widgets::fillBar(const std::string& name, Handle<GameObject> parent) {
    Handle<Image> fill = image(name, parent);
    fill->setType(Image::Type::Filled);
    fill->setFillAmount(0);
    return fill;
}

Handle<RawImage> Widgets::backdrop(const std::string& name, Handle<GameObject> parent, std::shared_ptr<Texture> picture) {
    Handle<GameObject> o = GameObject::create(name, parent);
    auto& rt = o->addComponent<RectTransform>();
    // Anchors at the parent's opposite corners with no extra size make the rect follow the parent
    // as it is resized.
    rt.setAnchors({0, 0}, {1, 1});
    rt.setSizeDelta({0, 0});
    auto& raw = o->addComponent<RawImage>();
    raw.setTexture(std::move(picture));
    raw.setScaleMode(RawImage::ScaleMode::Cover);
    return Handle<RawImage>(&raw);
}

Handle<Button> Widgets::button(const std::string& name, Handle<GameObject> parent) {
    Handle<GameObject> go = GameObject::create(name, parent);
    go->addComponent<Image>();
    auto& button = go->addComponent<Button>();
    // The object's name doubles as the caption here; use textButton for a caption that differs.
    Widgets::text("Label", go, name);
    return Handle<Button>(&button);
}

Handle<Button> Widgets::button(const std::string& name, Handle<GameObject> parent, std::function<void()> onClick) {
    Handle<Button> made = button(name, parent);
    // An empty function is not subscribed, since calling one would throw.
    if (onClick) made->onClick.subscribe(std::move(onClick));
    return made;
}

Handle<Button> Widgets::textButton(const std::string& name, Handle<GameObject> parent, std::string caption) {
    Handle<GameObject> go = GameObject::create(name, parent);
    auto& button = go->addComponent<Button>();
    Widgets::text("Label", go, std::move(caption));
    return Handle<Button>(&button);
}

Handle<Button> Widgets::closeButton(const std::string& name, Handle<GameObject> window) {
    // The window is held weakly: a press after it is gone does nothing.
    return button(name, window, [window] {
        // Only hides the window, so it can be shown again later.
        if (window) window->setActive(false);
    });
}

Handle<ObjectPool> Widgets::pool(const std::string& name, Handle<GameObject> parent, ObjectPool::Factory factory) {
    Handle<GameObject> go = GameObject::create(name, parent);
    return Handle<ObjectPool>(&go->addComponent<ObjectPool>(std::move(factory)));
}

} // namespace engine
