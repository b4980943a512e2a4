/*
 * Reads the shared look of the screens from JSON and applies it to a built object tree. Load
 * checks each entry by itself, so a bad one costs a warning and the rest still count. A screen
 * calls AddBackdrop before building its contents and Dress after, because Dress only reaches
 * objects that already exist. Dress makes two passes: the first moves contents onto cards, the
 * second styles labels by their names and ancestors.
 */
#include "framework/screens/ScreenLook.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/storage/JsonRecord.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"

using engine::GameObject;

namespace {

void warn(const std::string& what) { engine::Log::warning("Screens: \"Look\" " + what); }

// Writes `out` only when the whole value is valid, so the caller's default survives a missing key
// or a bad list. [0.2, 0.4, 0.6] gets alpha 1; [0.2, 0.4, 2] is refused with a warning.
bool readColor(const nlohmann::json& o, const char* key, engine::Color& out) {
    if (!o.contains(key)) return false;
    const nlohmann::json& v = o[key];
    bool ok = v.is_array() && (v.size() == 3 || v.size() == 4);
    for (std::size_t i = 0; ok && i < v.size(); ++i) ok = v[i].is_number() && v[i].get<float>() >= 0 && v[i].get<float>() <= 1;
    if (!ok) {
        warn(std::string("\"") + key + "\" must be [r, g, b] or [r, g, b, a], each 0 to 1");
        return false;
    }
    out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v.size() == 4 ? v[3].get<float>() : 1.0f};
    return true;
}

// Adds to `out`; entries that are not strings are skipped without a warning, and the set drops
// duplicates.
void readNames(const nlohmann::json& o, const char* key, std::set<std::string, std::less<>>& out) {
    if (!o.contains(key)) return;
    if (!o[key].is_array()) return warn(std::string("\"") + key + "\" must be a list of names");
    for (const auto& v : o[key])
        if (v.is_string()) out.insert(v.get<std::string>());
}

// The walk starts at the object itself, so a label counts as on a control when it or an ancestor
// is a Selectable.
bool onControl(const GameObject& o) {
    for (const GameObject* up = &o; up; up = up->parentPtr())
        if (up->getComponent<engine::Selectable>()) return true;
    return false;
}

// Unlike onControl, this starts at the parent: a label that merely shares a card's name is not on
// that card.
bool onCard(const GameObject& o, const std::set<std::string, std::less<>>& cards) {
    for (const GameObject* up = o.parentPtr(); up; up = up->parentPtr())
        if (cards.count(up->name())) return true;
    return false;
}

void wrapTree(GameObject& o, const ScreenLook& look) {
    // A holder in which the card's name is already found is not wrapped again, so a second Dress
    // does not nest cards.
    if (auto w = look.Wraps.find(o.name()); w != look.Wraps.end() && !o.find(w->second)) {
        // The children are collected first because setParent changes the list being walked, and
        // before the card is created so that the card is not moved into itself.
        std::vector<engine::Handle<GameObject>> contents;
        for (std::size_t i = 0; i < o.childCount(); ++i)
            if (GameObject* c = o.childPtr(i)) contents.push_back(c->handle());
        engine::Handle<GameObject> card = GameObject::create(w->second, o.handle());
        for (const engine::Handle<GameObject>& c : contents) c->setParent(card, false);
        // The moved contents are not searched for further holders: a holder nested inside one
        // wrapped in this pass stays as it is.
        return;
    }
    for (std::size_t i = 0; i < o.childCount(); ++i)
        if (GameObject* c = o.childPtr(i)) wrapTree(*c, look);
}

void dressTree(GameObject& o, const ScreenLook& look) {
    if (auto* t = o.getComponent<engine::Text>()) {
        // A heading entry wins over the card colour. Labels on controls match neither branch and
        // keep their own style.
        if (auto h = look.Headings.find(o.name()); h != look.Headings.end() && !onControl(o)) {
            t->setFontSize(h->second);
            t->setColor(look.HeadingColor);
            t->setCentred(true);
        } else if (!onControl(o) && onCard(o, look.Cards)) {
            t->setColor(look.CardText);
        }
    }
    for (std::size_t i = 0; i < o.childCount(); ++i)
        if (GameObject* c = o.childPtr(i)) dressTree(*c, look);
}

} // namespace

ScreenLook ScreenLook::Load() {
    ScreenLook look;
    std::optional<std::string> text = engine::Resources::loadText(AssetPath);
    std::optional<nlohmann::json> j = text ? engine::parseJson(*text) : std::nullopt;
    // Without a "Look" object nothing else is read, not even the backdrop, so AddBackdrop returns
    // false for every screen.
    if (!j || !j->is_object() || !j->contains("Look") || !(*j)["Look"].is_object()) {
        engine::Log::warning("Screens: no \"Look\" in \"" + std::string(AssetPath) + "\"; the screens are plain pages");
        return look;
    }
    const nlohmann::json& o = (*j)["Look"];
    // One picture for every screen that shows one: the title screen's.
    if (j->contains("MainMenu") && (*j)["MainMenu"].is_object() && (*j)["MainMenu"].contains("Backdrop") &&
        (*j)["MainMenu"]["Backdrop"].is_string())
        look.Backdrop = (*j)["MainMenu"]["Backdrop"].get<std::string>();
    readNames(o, "BackdropScreens", look.BackdropScreens);
    readNames(o, "Cards", look.Cards);
    if (o.contains("Headings")) {
        if (o["Headings"].is_object()) {
            for (const auto& [name, size] : o["Headings"].items()) {
                // A whole number from 1 to 200 is kept; 0, 201 or 12.5 gives a warning and leaves
                // that label without a heading style.
                if (size.is_number_integer() && size.get<int>() > 0 && size.get<int>() <= 200)
                    look.Headings[name] = size.get<int>();
                else warn("heading \"" + name + "\" needs a font size from 1 to 200");
            }
        } else {
            warn("\"Headings\" must map label names to font sizes");
        }
    }
    if (o.contains("Wraps")) {
        if (o["Wraps"].is_object()) {
            for (const auto& [holder, card] : o["Wraps"].items())
                if (card.is_string() && !card.get<std::string>().empty()) look.Wraps[holder] = card.get<std::string>();
                else warn("wrap \"" + holder + "\" needs the name of its card");
        } else {
            warn("\"Wraps\" must map holder names to card names");
        }
    }
    readColor(o, "HeadingColor", look.HeadingColor);
    readColor(o, "CardText", look.CardText);
    return look;
}

// A null root, an empty path or an unlisted screen returns false without a log line; only a
// picture that fails to load gives a warning.
bool ScreenLook::AddBackdrop(engine::Handle<GameObject> root, std::string_view screen) const {
    if (!root || Backdrop.empty() || !BackdropScreens.count(screen)) return false;
    std::shared_ptr<engine::Texture> picture = engine::Resources::loadTexture(Backdrop);
    if (!picture) {
        engine::Log::warning("Screens: no backdrop picture at \"" + Backdrop + "\"; " + std::string(screen) +
                             " shows a plain page");
        return false;
    }
    engine::Widgets::backdrop("Backdrop", root, std::move(picture));
    return true;
}

void ScreenLook::Dress(engine::Handle<GameObject> root) const {
    GameObject* o = root.get();
    if (!o) return;
    // Wrapping comes first because card text is decided by ancestors: labels moved onto a new card
    // named in Cards are under it only after this pass.
    wrapTree(*o, *this);
    dressTree(*o, *this);
}
