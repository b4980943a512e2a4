/*
 * Shows the platform's pending alert as a card with a title, a message and a row of buttons, on a
 * canvas sorted above the game's. Create() builds the objects once and hides them; update() then
 * compares the pending alert with the one on screen and calls show() when they differ. show() fits
 * the text, sizes the card and makes new buttons. A button only hands its label to the platform;
 * the card disappears when update() finds nothing pending.
 */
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

#include <algorithm>
#include <iterator>

namespace engine {
namespace {

// Above the game's screens and its test ads: a dialogue is what the player must answer first.
constexpr int kSortOrder = 1100;
constexpr float kButtonWidth = 160, kButtonHeight = 44, kGap = 16;
// The text is 40 narrower than the window, which leaves 20 on either side.
constexpr float kWindowWidth = 640, kTextWidth = 600, kMinHeight = 180;
// Above the message: the title; below it: the buttons' row. Canvas units, as the window's size.
constexpr float kMessageTop = 64, kBelowMessage = 86, kMaxMessageHeight = 420;
// The renderer's text rules: nothing below 15 drawn, lines 1.25 sizes apart, a few units of inset.
constexpr float kMessageSizes[] = {20, 18, 16, 15};
constexpr float kLineHeight = 1.25f, kInset = 8;

// Makes a child with a centred pivot. With both anchors at one point `size` is the real size; with
// anchors {0, 0} and {1, 1} a size of zero fills the parent.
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

// Safe to call again: there is one overlay, and a later call returns it and ignores its `font`.
DialogOverlay& DialogOverlay::Create(const std::filesystem::path& font) {
    if (DialogOverlay* existing = Find()) return *existing;
    Handle<GameObject> root = GameObject::create("DialogOverlay");
    root->addComponent<Canvas>().setSortOrder(kSortOrder);
    root->dontDestroyOnLoad();
    // The component sits on the root and not on the screen object, because the screen is switched
    // off between alerts and update() has to keep running to notice the next one.
    auto& overlay = root->addComponent<DialogOverlay>();
    // Without a font the overlay still works; measure() then estimates widths.
    if (!font.empty()) overlay.font_.load(font);
    // A dimmed backdrop over the whole window takes every click that misses the dialogue.
    overlay.screen_ = rect("DialogScreen", root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    overlay.screen_->addComponent<Image>().setColor({0, 0, 0, 0.55f});
    overlay.window_ = rect("DialogWindow", overlay.screen_, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {kWindowWidth, kMinHeight});
    overlay.window_->addComponent<Image>().setColor({0.97f, 0.97f, 0.98f, 1});
    const Color ink{0.1f, 0.1f, 0.12f, 1};
    // Centred 36 below the top edge and 40 high, so it covers 16 to 56 and ends above the message,
    // which starts at 64.
    overlay.title_ = Handle<Text>(
        &rect("DialogTitle", overlay.window_, {0.5f, 1}, {0.5f, 1}, {0, -36}, {kTextWidth, 40})->addComponent<Text>());
    overlay.title_->setFontSize(26);
    overlay.title_->setColor(ink);
    // Centred on the window's card, as a dialogue's words are.
    overlay.title_->setCentred(true);
    Handle<GameObject> message = rect("DialogMessage", overlay.window_, {0.5f, 1}, {0.5f, 1}, {0, -kMessageTop},
                                      {kTextWidth, 80});
    // The pivot moves to the top edge, so that when show() changes the height the message grows
    // downwards and stays clear of the title.
    message->getComponent<RectTransform>()->setPivot({0.5f, 1});
    overlay.message_ = Handle<Text>(&message->addComponent<Text>());
    overlay.message_->setFontSize(20);
    overlay.message_->setColor(ink);
    overlay.message_->setCentred(true);
    // Centred 40 above the bottom edge, the row covers 18 to 62. As 86 is kept below the message,
    // a gap of 24 remains between the two.
    overlay.buttons_ = rect("DialogButtons", overlay.window_, {0.5f, 0}, {0.5f, 0}, {0, 40}, {kTextWidth, kButtonHeight});
    overlay.screen_->setActive(false);
    return overlay;
}

// Follows the platform's state instead of being told of changes, so an alert answered elsewhere,
// such as from the console, disappears here too.
void DialogOverlay::update() {
    const NativeAlert* pending = NativeServices::platform().pendingDialog();
    if (!pending) {
        if (screen_ && screen_->activeSelf()) screen_->setActive(false);
        // Forgetting the key lets the same alert, raised again later, be shown again.
        shownKey_.clear();
        return;
    }
    // The title, message and button labels together stand for the alert. While they stay the same
    // nothing is rebuilt, so the button under the player's pointer is not replaced between press
    // and release.
    std::string key = pending->title + '\n' + pending->message;
    for (const std::string& b : pending->buttons) key += '\n' + b;
    if (key != shownKey_) show(pending->title, pending->message, pending->buttons);
    shownKey_ = std::move(key);
}

float DialogOverlay::measure(std::string_view text, float px) const {
    if (font_.loaded()) return font_.measure(text, px);
    // Counts bytes, so text with accents is judged wider than it is: 40 bytes at size 20 give 496.
    return static_cast<float>(text.size()) * px * 0.62f; // a generous average advance of DejaVu Sans
}

// Returns 0 when a piece that cannot be wrapped is wider than the 592 units available; otherwise
// the number of lines.
int DialogOverlay::linesAt(const std::string& message, float px) const {
    const float width = kTextWidth - kInset;
    float widest = 0;
    const int lines = FontMetrics::wrappedLines(
        message, width, [&](std::string_view run) { return measure(run, px); }, &widest);
    return widest > width ? 0 : lines;
}

void DialogOverlay::show(const std::string& title, const std::string& message, const std::vector<std::string>& buttons) {
    if (!screen_ || !buttons_ || !window_) return;
    title_->setText(title);
    // The largest size at which every word fits and the lines stay on screen; an address too long
    // even for the smallest is cut into pieces that fit (the copy buttons copy it whole).
    std::string shown = message;
    float px = 0;
    int lines = 0;
    for (float size : kMessageSizes) {
        // Both the width and the height must fit. Seventeen lines at size 20 need 425 and are
        // refused; if they are still seventeen at 18 they need 382.5, and that size is taken.
        lines = linesAt(shown, size);
        if (lines > 0 && static_cast<float>(lines) * size * kLineHeight <= kMaxMessageHeight) {
            px = size;
            break;
        }
    }
    // No size fitted, because of a word that is too wide or because there are too many lines.
    if (px == 0) {
        px = kMessageSizes[std::size(kMessageSizes) - 1];
        std::string cut, word;
        // Moves the collected word into `cut` in pieces that fit. At least one byte is taken each
        // time, so the loop ends even if a single character is too wide. Line breaks go between
        // the pieces, not after the last.
        auto flush = [&] {
            while (!word.empty()) {
                std::size_t n = word.size();
                while (n > 1 && measure(word.substr(0, n), px) > kTextWidth - kInset) --n;
                // Whole UTF-8 characters only.
                while (n > 1 && n < word.size() && (static_cast<unsigned char>(word[n]) & 0xC0) == 0x80) --n;
                cut += word.substr(0, n);
                word.erase(0, n);
                if (!word.empty()) cut += '\n';
            }
        };
        // Spaces and line breaks are copied as they are, so the message still wraps between words
        // and only words that are too long are split.
        for (char c : message) {
            if (c == ' ' || c == '\n') {
                flush();
                cut += c;
            } else {
                word += c;
            }
        }
        flush();
        shown = cut;
        // linesAt() may still answer 0, and the text box needs room for at least one line.
        lines = std::max(1, linesAt(shown, px));
    }
    // Three lines at size 20 take 75 + 8 = 83, and the window becomes 64 + 83 + 86 = 233 high.
    const float textHeight = static_cast<float>(lines) * px * kLineHeight + kInset;
    message_->setFontSize(static_cast<int>(px));
    message_->setText(shown);
    message_->gameObject().getComponent<RectTransform>()->setSizeDelta({kTextWidth, textHeight});
    window_->getComponent<RectTransform>()->setSizeDelta(
        {kWindowWidth, std::max(kMinHeight, kMessageTop + textHeight + kBelowMessage)});
    // Goes from the last child to the first, so the remaining indices stay right even if a
    // destroyed child leaves the list at once.
    for (int i = static_cast<int>(buttons_->childCount()) - 1; i >= 0; --i) GameObject::destroy(buttons_->child(i));
    // Buttons side by side, centred, in the platform's order.
    const float total = static_cast<float>(buttons.size()) * (kButtonWidth + kGap) - kGap;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // The button keeps its own copy of the label, as the click comes long after this call and
        // must not depend on the alert's strings.
        const std::string label = buttons[i];
        Handle<Button> b = Widgets::button("DialogButton" + std::to_string(i), buttons_,
                                           [label] { NativeServices::platform().answer(label); });
        GameObject& go = b->gameObject();
        RectTransform* found = go.getComponent<RectTransform>();
        RectTransform& rt = found ? *found : go.addComponent<RectTransform>();
        rt.setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
        rt.setSizeDelta({kButtonWidth, kButtonHeight});
        // Two buttons take 2 * 176 - 16 = 336, so their centres are at -168 + 80 = -88 and at 88.
        // A single button lands on 0.
        rt.setAnchoredPosition({-total / 2 + kButtonWidth / 2 + static_cast<float>(i) * (kButtonWidth + kGap), 0});
        if (GameObject* caption = go.find("Label").get())
            if (Text* t = caption->getComponent<Text>()) t->setText(label);
    }
    screen_->setActive(true);
}

} // namespace engine
