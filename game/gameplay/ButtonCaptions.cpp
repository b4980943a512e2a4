#include "game/gameplay/ButtonCaptions.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/storage/DataFile.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"

std::map<std::string, std::string> ButtonCaptions::Load(const std::string& path) {
    std::map<std::string, std::string> captions;
    std::optional<nlohmann::json> json = engine::DataFile::load(path, "ButtonCaptions", "buttons show their names");
    if (!json) return captions;
    if (!json->contains("Captions") || !(*json)["Captions"].is_object()) {
        engine::Log::warning("ButtonCaptions: data file \"" + path + "\" has no \"Captions\" object; buttons show their names");
        return captions;
    }
    for (const auto& [name, caption] : (*json)["Captions"].items()) {
        if (caption.is_string()) captions[name] = caption.get<std::string>();
        else engine::Log::warning("button captions \"" + path + "\": \"" + name + "\" is not text");
    }
    return captions;
}

const std::map<std::string, std::string>& ButtonCaptions::Shared() {
    static const std::map<std::string, std::string> captions = Load();
    return captions;
}

void ButtonCaptions::Apply(engine::Scene& scene, const std::map<std::string, std::string>& captions) {
    for (const engine::Handle<engine::GameObject>& root : scene.rootObjects())
        if (root) Apply(*root, captions);
}

void ButtonCaptions::Apply(engine::GameObject& root, const std::map<std::string, std::string>& captions) {
    if (captions.empty()) return;
    root.forEachInHierarchy([&](engine::GameObject& go) {
        if (!go.getComponent<engine::Button>()) return;
        auto found = captions.find(go.name());
        if (found == captions.end()) return;
        for (std::size_t i = 0; i < go.childCount(); ++i) {
            engine::Handle<engine::GameObject> child = go.child(i);
            if (child && child->name() == "Label")
                if (auto* label = child->getComponent<engine::Text>()) label->setText(found->second);
        }
    });
}

namespace {

// One object of texts from the captions asset, by name.
std::map<std::string, std::string> section(const char* key, const char* without) {
    std::map<std::string, std::string> out;
    const std::string path = "game/Captions";
    std::optional<nlohmann::json> json = engine::DataFile::load(path, "ButtonCaptions", without);
    if (!json || !json->contains(key) || !(*json)[key].is_object()) return out;
    for (const auto& [name, text] : (*json)[key].items()) {
        if (text.is_string()) out[name] = text.get<std::string>();
        else engine::Log::warning("captions \"" + path + "\": " + key + " \"" + name + "\" is not text");
    }
    return out;
}

} // namespace

const std::map<std::string, std::string>& ButtonCaptions::SharedValues() {
    static const std::map<std::string, std::string> values = section("Values", "values show without captions");
    return values;
}

const std::map<std::string, std::string>& ButtonCaptions::SharedMessages() {
    static const std::map<std::string, std::string> messages = section("Messages", "panels show without words");
    return messages;
}

engine::Handle<engine::Text> ButtonCaptions::Message(engine::Handle<engine::GameObject> panel) {
    if (!panel) return {};
    const auto& messages = SharedMessages();
    auto found = messages.find(panel->name());
    return found != messages.end() ? engine::Widgets::text("MessageTxt", panel, found->second) : engine::Handle<engine::Text>{};
}

engine::Handle<engine::Text> ButtonCaptions::CaptionedValue(const std::string& name, engine::Handle<engine::GameObject> parent,
                                                            bool captionAfter) {
    engine::Handle<engine::GameObject> row = engine::Widgets::panel(name + "Row", parent);
    const auto& values = SharedValues();
    auto found = values.find(name);
    if (found != values.end() && !captionAfter) engine::Widgets::text("Caption", row, found->second);
    engine::Handle<engine::Text> value = engine::Widgets::text(name, row);
    if (found != values.end() && captionAfter) engine::Widgets::text("Caption", row, found->second);
    return value;
}
