#include "engine/ui/Widgets.h"

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace engine {

Handle<Text> Widgets::text(const std::string& name, Handle<GameObject> parent, std::string text) {
    return Handle<Text>(&GameObject::create(name, parent)->addComponent<Text>(std::move(text)));
}

Handle<Button> Widgets::button(const std::string& name, Handle<GameObject> parent) {
    Handle<GameObject> go = GameObject::create(name, parent);
    go->addComponent<Image>();
    auto& button = go->addComponent<Button>();
    Widgets::text("Label", go, name);
    return Handle<Button>(&button);
}

} // namespace engine
