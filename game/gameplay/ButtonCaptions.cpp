/*
 * Reads the texts the player sees from a JSON asset and puts them on buttons, value rows and
 * panels. sharedDocument loads the shared asset once; Shared, SharedValues, SharedHeadings and
 * SharedMessages each build a map from it on first use and keep it, so later edits to the asset do
 * not reach them. Load reads its path anew on each call. A text that is not found is no error: the
 * label stays as it was or is not created.
 */
#include "game/gameplay/ButtonCaptions.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/storage/DataFile.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"

namespace {

constexpr const char* kCaptionsPath = "game/Captions";

// The captions asset, read once per process for every section the game asks of it.
const std::optional<nlohmann::json>& sharedDocument() {
    // A failed load is kept as well: the static then holds an empty optional, the file is not
    // tried again, and the shared maps come out empty.
    static const std::optional<nlohmann::json> json = engine::DataFile::load(
        kCaptionsPath, "ButtonCaptions", "buttons show their names, values and panels no words");
    return json;
}

std::map<std::string, std::string> captionsOf(const nlohmann::json& json, const std::string& path) {
    std::map<std::string, std::string> captions;
    // The key is tested first because operator[] on a const JSON object has no defined result for
    // a missing key.
    if (!json.contains("Captions") || !json["Captions"].is_object()) {
        engine::Log::warning("ButtonCaptions: data file \"" + path + "\" has no \"Captions\" object; buttons show their names");
        return captions;
    }
    for (const auto& [name, caption] : json["Captions"].items()) {
        // A bad entry costs only itself; the other captions are still used.
        if (caption.is_string()) captions[name] = caption.get<std::string>();
        else engine::Log::warning("button captions \"" + path + "\": \"" + name + "\" is not text");
    }
    return captions;
}

// One object of texts from the shared asset, by name.
std::map<std::string, std::string> section(const char* key) {
    std::map<std::string, std::string> out;
    const std::optional<nlohmann::json>& json = sharedDocument();
    // Unlike captionsOf, a missing section gives an empty map without a warning; only entries that
    // are not text are logged.
    if (!json || !json->contains(key) || !(*json)[key].is_object()) return out;
    for (const auto& [name, text] : (*json)[key].items()) {
        if (text.is_string()) out[name] = text.get<std::string>();
        else engine::Log::warning(std::string("captions \"") + kCaptionsPath + "\": " + key + " \"" + name + "\" is not text");
    }
    return out;
}

} // namespace

std::map<std::string, std::string> ButtonCaptions::Load(const std::string& path) {
    std::optional<nlohmann::json> json = engine::DataFile::load(path, "ButtonCaptions", "buttons show their names");
    return json ? captionsOf(*json, path) : std::map<std::string, std::string>{};
}

const std::map<std::string, std::string>& ButtonCaptions::Shared() {
    // Built on the first call and not changed afterwards, so callers may keep the returned
    // reference.
    static const std::map<std::string, std::string> captions = sharedDocument() ? captionsOf(*sharedDocument(), kCaptionsPath)
                                                                                : std::map<std::string, std::string>{};
    return captions;
}

void ButtonCaptions::Apply(engine::Scene& scene, const std::map<std::string, std::string>& captions) {
    for (const engine::Handle<engine::GameObject>& root : scene.rootObjects())
        if (root) Apply(*root, captions);
}

void ButtonCaptions::Apply(engine::GameObject& root, const std::map<std::string, std::string>& captions) {
    // With no captions nothing could match, so the walk through the hierarchy is skipped.
    if (captions.empty()) return;
    root.forEachInHierarchy([&](engine::GameObject& go) {
        if (!go.getComponent<engine::Button>()) return;
        // The object's name is the key and must match exactly, case included; a button without a
        // caption keeps the text it has.
        auto found = captions.find(go.name());
        if (found == captions.end()) return;
        // Only direct children are looked at, and each one named "Label" is set, not just the
        // first.
        for (std::size_t i = 0; i < go.childCount(); ++i) {
            engine::Handle<engine::GameObject> child = go.child(i);
            if (child && child->name() == "Label")
                if (auto* label = child->getComponent<engine::Text>()) label->setText(found->second);
        }
    });
}

const std::map<std::string, std::string>& ButtonCaptions::SharedValues() {
    static const std::map<std::string, std::string> values = section("Values");
    return values;
}

const std::map<std::string, std::string>& ButtonCaptions::SharedHeadings() {
    static const std::map<std::string, std::string> headings = section("Headings");
    return headings;
}

const std::map<std::string, std::string>& ButtonCaptions::SharedMessages() {
    static const std::map<std::string, std::string> messages = section("Messages");
    return messages;
}

engine::Handle<engine::Text> ButtonCaptions::Message(engine::Handle<engine::GameObject> panel) {
    if (!panel) return {};
    const auto& messages = SharedMessages();
    auto found = messages.find(panel->name());
    // The panel's own name is the key, so renaming a panel in the scene without the asset loses
    // its message, and no label is created.
    return found != messages.end() ? engine::Widgets::text("MessageTxt", panel, found->second) : engine::Handle<engine::Text>{};
}

engine::Handle<engine::Text> ButtonCaptions::CaptionedValue(const std::string& name, engine::Handle<engine::GameObject> parent,
                                                            bool captionAfter) {
    engine::Handle<engine::GameObject> row = engine::Widgets::panel(name + "Row", parent);
    const auto& values = SharedValues();
    auto found = values.find(name);
    // The row's children are created in reading order, so captionAfter decides whether this line
    // or the one after the value makes the caption; at most one of them runs.
    if (found != values.end() && !captionAfter) engine::Widgets::text("Caption", row, found->second);
    engine::Handle<engine::Text> value = engine::Widgets::text(name, row);
    if (found != values.end() && captionAfter) engine::Widgets::text("Caption", row, found->second);
    return value;
}
