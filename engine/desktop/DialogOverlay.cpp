#include "engine/desktop/DialogOverlay.h"

#include "engine/core/Find.h"
#include "engine/core/GameObject.h"
#include "engine/native/NativeServices.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"

namespace engine {
namespace {

// Above the game's screens and its test ads: a dialogue is what the player must answer first.
constexpr int kSortOrder = 1100;
constexpr float kButtonWidth = 160, kButtonHeight = 44, kGap = 16;

Handle<GameObject> rect(const std::string& name, Handle<GameObject> parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 position,
                        Vec2 size) {
    Handle<GameObject> o = GameObject::create(name, parent);
    auto& rt = o->addComponent<RectTransform>();
    rt.setAnchors(anchorMin, anchorMax);
    rt.setPivot({0.5f, 0.5f});
    rt.setAnchoredPosition(position);
    rt.setSizeDelta(size);
    return o;
}

} // namespace

DialogOverlay* DialogOverlay::Find() { return findObjectOfType<DialogOverlay>(true); }

DialogOverlay& DialogOverlay::Create() {
    if (DialogOverlay* existing = Find()) return *existing;
    Handle<GameObject> root = GameObject::create("DialogOverlay");
    root->addComponent<Canvas>().setSortOrder(kSortOrder);
    root->dontDestroyOnLoad();
    auto& overlay = root->addComponent<DialogOverlay>();
    // A dimmed backdrop over the whole window takes every click that misses the dialogue.
    overlay.screen_ = rect("DialogScreen", root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    overlay.screen_->addComponent<Image>().setColor({0, 0, 0, 0.55f});
    overlay.window_ = rect("DialogWindow", overlay.screen_, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {560, 240});
    overlay.window_->addComponent<Image>().setColor({0.97f, 0.97f, 0.98f, 1});
    const Color ink{0.1f, 0.1f, 0.12f, 1};
    overlay.title_ = Handle<Text>(
        &rect("DialogTitle", overlay.window_, {0.5f, 1}, {0.5f, 1}, {0, -36}, {520, 40})->addComponent<Text>());
    overlay.title_->setFontSize(26);
    overlay.title_->setColor(ink);
    overlay.message_ = Handle<Text>(
        &rect("DialogMessage", overlay.window_, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 10}, {520, 80})->addComponent<Text>());
    overlay.message_->setFontSize(20);
    overlay.message_->setColor(ink);
    overlay.buttons_ = rect("DialogButtons", overlay.window_, {0.5f, 0}, {0.5f, 0}, {0, 40}, {520, kButtonHeight});
    overlay.screen_->setActive(false);
    return overlay;
}

void DialogOverlay::update() {
    const NativeAlert* pending = NativeServices::platform().pendingDialog();
    if (!pending) {
        if (screen_ && screen_->activeSelf()) screen_->setActive(false);
        shownKey_.clear();
        return;
    }
    std::string key = pending->title + '\n' + pending->message;
    for (const std::string& b : pending->buttons) key += '\n' + b;
    if (key != shownKey_) show(pending->title, pending->message, pending->buttons);
    shownKey_ = std::move(key);
}

void DialogOverlay::show(const std::string& title, const std::string& message, const std::vector<std::string>& buttons) {
    if (!screen_ || !buttons_) return;
    title_->setText(title);
    message_->setText(message);
    for (int i = static_cast<int>(buttons_->childCount()) - 1; i >= 0; --i) GameObject::destroy(buttons_->child(i));
    // Buttons side by side, centred, in the platform's order.
    const float total = static_cast<float>(buttons.size()) * (kButtonWidth + kGap) - kGap;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const std::string label = buttons[i];
        Handle<Button> b = Widgets::button("DialogButton" + std::to_string(i), buttons_,
                                           [label] { NativeServices::platform().answer(label); });
        GameObject& go = b->gameObject();
        RectTransform* found = go.getComponent<RectTransform>();
        RectTransform& rt = found ? *found : go.addComponent<RectTransform>();
        rt.setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
        rt.setSizeDelta({kButtonWidth, kButtonHeight});
        rt.setAnchoredPosition({-total / 2 + kButtonWidth / 2 + static_cast<float>(i) * (kButtonWidth + kGap), 0});
        if (GameObject* caption = go.find("Label").get())
            if (Text* t = caption->getComponent<Text>()) t->setText(label);
    }
    screen_->setActive(true);
}

} // namespace engine
