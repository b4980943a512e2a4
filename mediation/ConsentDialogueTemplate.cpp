/*
 * Registers a landscape and a portrait builder for the consent dialogue; when run, each makes a
 * canvas with a title, a body text and four buttons. Registering builds nothing yet: the texts are
 * loaded inside the builder, once per dialogue. The buttons get no click handler here; the
 * behaviour comes with the ConsentDialogue component on the root.
 */
#include "mediation/ConsentDialogueTemplate.h"

#include <map>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/storage/JsonRecord.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "mediation/ConsentDialogue.h"

namespace {

// Labels the JSON may replace. Body alone has no built-in wording, so without a readable texts
// asset the dialogue has an empty body.
struct Texts {
    std::string Title = "Your privacy";
    std::string Body;
    std::string Accept = "Accept";
    std::string Close = "Close";
    std::string Privacy = "Privacy Policy";
    std::string Terms = "Terms of Service";
    // The strings are the keys looked up in the JSON; renaming one here means renaming it in the
    // texts asset too.
    template <class F> void fields(F&& f) {
        f("Title", Title);
        f("Body", Body);
        f("Accept", Accept);
        f("Close", Close);
        f("Privacy", Privacy);
        f("Terms", Terms);
    }
};

Texts loadTexts() {
    Texts texts;
    std::optional<std::string> text = engine::Resources::loadText(ConsentDialogueTemplate::TextsPath);
    std::optional<nlohmann::json> json = text ? engine::parseJson(*text) : std::nullopt;
    if (json && json->is_object()) engine::readJson(*json, texts);
    else engine::Log::warning("Consent dialogue texts not found or unreadable; using the built-in labels");
    return texts;
}

engine::Handle<engine::GameObject> label(const std::string& name, const std::string& text,
                                         engine::Handle<engine::GameObject> parent, engine::Vec2 pos, engine::Vec2 size) {
    engine::Handle<engine::GameObject> obj = engine::GameObject::create(name, parent);
    auto& rect = obj->addComponent<engine::RectTransform>();
    rect.setAnchoredPosition(pos);
    rect.setSizeDelta(size);
    obj->addComponent<engine::Text>(text);
    return obj;
}

engine::Handle<engine::GameObject> button(const std::string& name, const std::string& text,
                                          engine::Handle<engine::GameObject> parent, engine::Vec2 pos) {
    engine::Handle<engine::GameObject> obj = engine::GameObject::create(name, parent);
    auto& rect = obj->addComponent<engine::RectTransform>();
    rect.setAnchoredPosition(pos);
    rect.setSizeDelta({360, 90});
    obj->addComponent<engine::Button>();
    label("Text", text, obj, {0, 0}, {360, 90});
    return obj;
}

engine::Resources::Template build(bool landscape) {
    // The flag is captured by value because the builder runs after build() has returned.
    return [landscape](engine::Handle<engine::GameObject> parent) {
        Texts texts = loadTexts();
        engine::Handle<engine::GameObject> root = engine::GameObject::create("Consent-Dialogue", parent);
        auto& canvas = root->addComponent<engine::Canvas>();
        canvas.setSortOrder(1000); // over every game screen
        canvas.setSize(landscape ? engine::Vec2{1920, 1080} : engine::Vec2{1080, 1920});
        float w = landscape ? 1400.0f : 900.0f;
        label("Title", texts.Title, root, {0, landscape ? 380.0f : 700.0f}, {w, 100});
        label("Body", texts.Body, root, {0, landscape ? 100.0f : 250.0f}, {w, landscape ? 400.0f : 800.0f});
        // The two button rows lie 140 apart: -250 and -390 in landscape, -450 and -590 in
        // portrait. With buttons of 360 by 90 at x -220 and 220, this leaves gaps of 80 across and
        // 50 down.
        float row = landscape ? -250.0f : -450.0f;
        button("PrivacyBtn", texts.Privacy, root, {-220, row});
        button("TermsBtn", texts.Terms, root, {220, row});
        button("AcceptBtn", texts.Accept, root, {220, row - 140});
        button("CloseBtn", texts.Close, root, {-220, row - 140});
        // Added once all the children exist; put on earlier, a component that looks up its buttons
        // as it is added would find none.
        root->addComponent<ConsentDialogue>();
        return root;
    };
}

} // namespace

void ConsentDialogueTemplate::Register() {
    engine::Resources::registerTemplate(std::string(LandscapePath), build(true));
    engine::Resources::registerTemplate(std::string(PortraitPath), build(false));
}
