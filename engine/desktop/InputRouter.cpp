/*
 * Turns queued input events into control presses, looking and walking. Events only wait in the
 * queue until frame runs: it drops expired keys, notes which use buttons show, passes each event
 * through the filter and apply, then walks once. Look motion and use presses are therefore
 * gathered over the whole queue and spent together in walk. Hit tests work on a layout that the
 * press handlers rebuild first, since the scene may have changed. One handle, dragging_, stands
 * for either a held slider or the text field being edited, and so decides where keys and motion
 * go.
 */
#include "engine/desktop/InputRouter.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <set>

namespace engine {

namespace {

constexpr float kWalkSpeed = 3.0f;
// At sensitivity 1, 100 points of motion turn the view 15 degrees.
constexpr float kLookDegreesPerPixel = 0.15f;

// A missing key or one that is no array gives an empty list, and entries that are not strings are
// skipped.
std::vector<std::string> readList(const nlohmann::json& j, const char* key) {
    std::vector<std::string> out;
    if (j.contains(key) && j[key].is_array())
        for (const auto& v : j[key])
            if (v.is_string()) out.push_back(v.get<std::string>());
    return out;
}

} // namespace

InputRouter::InputRouter(Engine& engine, Surface& surface, Options options)
    : engine_(engine), surface_(surface), options_(std::move(options)) {
    layout_.loadSheet(options_.layoutSheet);
    loadControlLists();
    const Vec2 size = surface_.pointSize();
    // A press that carries no position lands here until the pointer first moves.
    pointer_ = size * 0.5f;
}

void InputRouter::loadControlLists() {
    std::ifstream in(options_.layoutSheet);
    // With exceptions off, a missing or malformed sheet parses to a discarded value, which is no
    // object, so the lists stay empty and the names keep their defaults.
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (!j.is_object()) return;
    useButtons_ = readList(j, "useButtons");
    backButtons_ = readList(j, "backButtons");
    modalPanels_ = readList(j, "modalPanels");
    pauseButtons_ = readList(j, "pauseButtons");
    // The current value is the fallback, so an absent key changes nothing.
    bodyName_ = j.value("body", bodyName_);
    headName_ = j.value("head", headName_);
    joystickName_ = j.value("joystick", joystickName_);
    touchpadName_ = j.value("touchpad", touchpadName_);
}

void InputRouter::push(InputEvent event) { queue_.push_back(std::move(event)); }

void InputRouter::buildLayout() {
    const Vec2 px = surface_.pixelSize();
    // Only the aspect ratio matters here: 1280 by 720 gives about 1.78. The lower bound of 1
    // avoids dividing by a zero height.
    layout_.build(engine_.scenes(), px.x / std::max(1.0f, px.y));
}

Vec2 InputRouter::toCanvas(Vec2 at) const {
    // Events come in window points; the drawable may be larger on high-DPI screens.
    const float h = std::max(1.0f, surface_.pointSize().y);
    // Scales by height and flips y, which grows downward in events and upward on the canvas. With
    // a canvas 1080 high and a window 720 high, k is 1.5 and (100, 20) becomes (150, 1050). The
    // canvas size is that of the last build, so a build must come first.
    const float k = layout_.canvasSize().y / h;
    return {at.x * k, (h - at.y) * k};
}

// Returns the body, or null when the scenes hold none, and gives it a controller if it has none
// yet. The floor is looked up only at that moment, so a later setFloorName does not change the
// bounds of a body already equipped.
GameObject* InputRouter::walker() {
    Handle<GameObject> body = engine_.scenes().findByName(bodyName_);
    if (!body) return nullptr;
    if (!body->getComponent<CharacterController>()) {
        auto& cc = body->addComponent<CharacterController>();
        // Takes the body's own layer out of the default mask; layer 3, for instance, clears the
        // bit worth 8.
        cc.layerMask = Physics::kDefaultRaycastLayers & ~(1u << body->layer());
        // The room's floor bounds the walk even where no wall collider stands.
        if (Handle<GameObject> floor = engine_.scenes().findByName(options_.floorName))
            if (const auto* box = floor->getComponent<BoxCollider>()) {
                // Half the size either way from the centre: centre x 2 and size 6 bound the walk
                // from -1 to 5.
                const Vec3 c = box->worldCenter(), s = box->size();
                cc.boundsMin = c - s * 0.5f;
                cc.boundsMax = c + s * 0.5f;
            }
    }
    return body.get();
}

// Gates walking, capturing the pointer and pausing. It is asked afresh each time rather than kept,
// because a press handled earlier in the same frame may have opened a modal panel. Through walker
// it may also add the controller.
bool InputRouter::walkingAllowed() {
    GameObject* body = walker();
    Camera* cam = Camera::current();
    if (!body || !cam || !cam->gameObject().isChildOf(*body)) return false;
    for (const std::string& name : modalPanels_)
        if (engine_.scenes().findByName(name)) return false;
    return true;
}

// The order of `names` decides, not the order of the scene. Several objects may share a name: when
// one is disabled or refuses the press, the walk goes on to the next.
bool InputRouter::pressFirstShown(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        bool pressed = false;
        engine_.scenes().forEachObject([&](GameObject& o) {
            if (o.name() != name) return true;
            if (auto* b = o.getComponent<Button>(); b && b->isInteractable() && b->press()) pressed = true;
            return !pressed;
        });
        if (pressed) return true;
    }
    return false;
}

bool InputRouter::pressFirstReachable(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        // Uses the layout as last built, so the caller builds it first. A button covered at its
        // middle gives a hit of another name and is passed over.
        const std::optional<Rect> rect = layout_.rectOf(name);
        GameObject* hit = rect ? layout_.hitTest(rect->center()) : nullptr;
        if (!hit || hit->name() != name) continue;
        if (auto* b = hit->getComponent<Button>(); b && b->isInteractable() && b->press()) return true;
    }
    return false;
}

Button* InputRouter::shownButton(const std::string& name) {
    Button* found = nullptr;
    engine_.scenes().forEachObject([&](GameObject& o) {
        if (o.name() != name) return true;
        if (auto* b = o.getComponent<Button>(); b && b->isInteractable()) found = b;
        return found == nullptr;
    });
    return found;
}

// Records the frame in which each use button came up. It runs before the queue is applied, so a
// press in this frame already knows the buttons that appeared since the last one.
void InputRouter::noteShownUseButtons() {
    ++frames_;
    if (useButtons_.empty()) return;
    // One walk over the scene for every name.
    std::set<std::string, std::less<>> shown;
    engine_.scenes().forEachObject([&](GameObject& o) {
        if (std::find(useButtons_.begin(), useButtons_.end(), o.name()) != useButtons_.end())
            if (auto* b = o.getComponent<Button>(); b && b->isInteractable()) shown.insert(o.name());
        return true;
    });
    for (const std::string& name : useButtons_) {
        // A hidden button loses its entry and counts as new when it returns, while try_emplace
        // leaves the first frame number of one still showing. If one came up at frame 10 and
        // another at 14, the second is the newest.
        if (!shown.count(name)) useShownSince_.erase(name);
        else useShownSince_.try_emplace(name, frames_);
    }
}

bool InputRouter::pressNewestUseButton() {
    const std::string* newest = nullptr;
    uint64_t since = 0;
    for (const std::string& name : useButtons_) {
        auto it = useShownSince_.find(name);
        // The strict comparison lets the name listed first win when two came up in the same frame.
        if (it != useShownSince_.end() && (!newest || it->second > since)) {
            newest = &name;
            since = it->second;
        }
    }
    // The button is looked up again because an event applied since the record was made may have
    // hidden it. If it is gone or refuses, the sheet's order decides.
    if (newest)
        if (Button* b = shownButton(*newest); b && b->press()) return true;
    return pressFirstShown(useButtons_);
}

// Keys held without a time limit end only with a KeyUp, which may never arrive once the focus is
// elsewhere; without this the body could walk on by itself.
void InputRouter::releaseAll() {
    held_.clear();
    lookX_ = lookY_ = 0;
    touchMode_ = 0;
    joystickAxis_ = {};
}

void InputRouter::frame(float dt) {
    // Hand-held keys let go when their time is up.
    const double now = engine_.frameTime().unscaledTime;
    // Hold times use unscaled time, so they run out even when game time is slowed or stopped.
    for (auto it = held_.begin(); it != held_.end();) {
        if (it->second <= now) it = held_.erase(it);
        else ++it;
    }
    noteShownUseButtons();
    while (!queue_.empty()) {
        // Taken off the queue before it is handled, so an event pushed by a handler is simply
        // applied later in this same loop.
        InputEvent e = std::move(queue_.front());
        queue_.pop_front();
        if (filter && filter(e)) continue;
        apply(e);
    }
    walk(dt);
}

void InputRouter::apply(const InputEvent& e) {
    using T = InputEvent::Type;
    switch (e.type) {
    case T::KeyDown: keyDown(e); break;
    case T::KeyUp: held_.erase(e.key); break;
    case T::Text:
        // With a slider in dragging_, or nothing, there is no field and the text is dropped.
        if (auto* f = dragging_ ? dragging_->getComponent<InputField>() : nullptr) f->setText(f->text() + e.text);
        break;
    case T::PointerMove: {
        const Vec2 before = pointer_;
        // Both kinds of move become a position and a delta: from x 100, an absolute 130 gives a
        // delta of 30. The delta is taken before clamping, so motion beyond the window's edge
        // still turns the view.
        const Vec2 delta = e.absolute ? Vec2{e.x, e.y} - before : Vec2{e.dx, e.dy};
        const Vec2 size = surface_.pointSize();
        pointer_ = e.absolute ? Vec2{e.x, e.y} : before + delta;
        pointer_ = {std::clamp(pointer_.x, 0.0f, size.x), std::clamp(pointer_.y, 0.0f, size.y)};
        // A touch that walks or looks comes first, as it needs no captured pointer.
        if (e.touch && touchMode_ != 0) {
            touchMove(pointer_, delta);
        } else if (surface_.pointerCaptured()) {
            // A captured pointer stays put; only its motion counts.
            pointer_ = before;
            lookX_ += delta.x;
            lookY_ += delta.y;
        } else if (dragging_) {
            pointerDrag(pointer_);
        }
        break;
    }
    case T::ButtonDown: {
        // While captured the pointer has to stay where it was, so the click's position is ignored.
        if (e.hasPosition && !surface_.pointerCaptured()) pointer_ = {e.x, e.y};
        if (e.button != InputEvent::kLeft) break;
        // A touch that touchDown declines goes on as an ordinary click.
        if (e.touch && touchDown(pointer_)) break;
        if (surface_.pointerCaptured()) usePressed_ = true;
        else pointerDown(pointer_);
        break;
    }
    case T::ButtonUp:
        // Only a slider is let go; a text field stays, so typing can go on after the click that
        // chose it.
        if (dragging_ && dragging_->getComponent<Slider>()) dragging_ = {};
        touchMode_ = 0;
        joystickAxis_ = {};
        break;
    case T::Wheel:
        // A notch is a row and its gap; positive notches go back up the list.
        if (!surface_.pointerCaptured()) {
            buildLayout();
            layout_.scroll(toCanvas(pointer_), static_cast<float>(-e.wheel));
        }
        break;
    case T::FocusLost:
        releaseAll();
        if (walkingAllowed()) pressFirstShown(pauseButtons_);
        surface_.setPointerCaptured(false);
        break;
    case T::FocusGained: break;
    case T::Quit: engine_.quit(); break;
    }
}

void InputRouter::keyDown(const InputEvent& e) {
    // Repeats must not restart the hold. A hold of 0.25 seconds begun at 12 ends at 12.25; a
    // negative one lasts until KeyUp.
    if (!e.repeat)
        held_[e.key] = e.holdSeconds < 0 ? std::numeric_limits<double>::infinity()
                                         : engine_.frameTime().unscaledTime + e.holdSeconds;
    // A field being edited takes every key, so typing an E or a Space triggers nothing below. This
    // stands before the repeat check to let repeated Backspaces through.
    if (auto* f = dragging_ ? dragging_->getComponent<InputField>() : nullptr) {
        if (e.key == "Return" || e.key == "Escape") {
            f->endEdit();
            dragging_ = {};
            surface_.setTextInput(false);
        } else if (e.key == "Backspace" && !f->text().empty()) {
            std::string t = f->text();
            // Drop one UTF-8 code point.
            do t.pop_back();
            while (!t.empty() && (static_cast<unsigned char>(t.back()) & 0xC0) == 0x80);
            f->setText(t);
        }
        return;
    }
    if (e.repeat) return;
    if (e.key == "Escape") {
        buildLayout();
        // An open list uses up the Escape, leaving the window behind it as it is.
        if (layout_.closeOpenLists()) return;
        // One level back: a window or the computer first, then the room's pause menu; over a
        // guide's page the pause button it leaves in reach, as a click would.
        if (!pressFirstShown(backButtons_)) {
            if (walkingAllowed()) pressFirstShown(pauseButtons_);
            else pressFirstReachable(pauseButtons_);
        }
        // Asked again because the press above may have opened a panel, which needs a free pointer.
        if (!walkingAllowed()) surface_.setPointerCaptured(false);
    } else if (e.key == "E") {
        // Only noted here; walk presses the button once the queue is empty, and several presses in
        // a frame count as one.
        usePressed_ = true;
    } else if ((e.key == "Tab" || e.key == "Return" || e.key == "Keypad Enter" || e.key == "Space") &&
               !surface_.pointerCaptured()) {
        // With the pointer free the keys work the UI: Tab walks the focus, Enter and Space press it.
        buildLayout();
        GameObject* focused = layout_.focused();
        // Tab and Space are left out: Tab must move on from a field, and Space goes to
        // pressFocused.
        auto* field = focused && e.key != "Tab" && e.key != "Space" ? focused->getComponent<InputField>() : nullptr;
        if (e.key == "Tab") {
            // Shift is read from the held keys, so its KeyDown has to come before the Tab in the
            // queue.
            layout_.moveFocus(keyHeld("Left Shift") || keyHeld("Right Shift"));
        } else if (field && field->isInteractable()) {
            // Enter on a text field starts typing into it, as a click on it does.
            dragging_ = focused->handle();
            surface_.setTextInput(true);
        } else {
            layout_.pressFocused();
        }
    } else if ((e.key == "Left" || e.key == "Right") && !surface_.pointerCaptured()) {
        // The arrows move a focused slider.
        buildLayout();
        layout_.nudgeFocused(e.key == "Left");
    }
}

void InputRouter::pointerDown(Vec2 at) {
    buildLayout();
    layout_.clearFocus(); // the focus ring is the keyboard's
    bool overUi = false;
    GameObject* hit = layout_.hitTest(toCanvas(at), &overUi);
    // A click anywhere but on an open list (or its control) dismisses it, and does only that.
    if (layout_.closeOpenLists(hit)) return;
    // A control ends the click even if it is disabled or refuses, so the press never falls through
    // to capture the pointer.
    if (hit) {
        if (auto* b = hit->getComponent<Button>()) b->press();
        else if (auto* t = hit->getComponent<Toggle>()) t->press();
        else if (auto* d = hit->getComponent<Dropdown>()) d->press();
        else if (hit->getComponent<Slider>()) {
            dragging_ = hit->handle();
            // Moves the slider to the pressed spot at once, without waiting for motion.
            pointerDrag(at);
        } else if (auto* f = hit->getComponent<InputField>(); f && f->isInteractable()) {
            dragging_ = hit->handle();
            surface_.setTextInput(true);
        }
        return;
    }
    if (!overUi && walkingAllowed()) surface_.setPointerCaptured(true);
}

void InputRouter::pointerDrag(Vec2 at) {
    GameObject* o = dragging_.get();
    Slider* s = o ? o->getComponent<Slider>() : nullptr;
    // Also leaves here when dragging_ is a text field, since pointer moves arrive during typing
    // too.
    if (!s || !s->isInteractable()) return;
    for (const UiElement& e : layout_.elements())
        if (e.object.get() == o && e.rect.width > 0) {
            // The share of the width left of the pointer: at canvas x 300, a slider starting at
            // 200 and 400 wide gets 0.25. Beyond either end it stays at 0 or 1.
            const float t = std::clamp((toCanvas(at).x - e.rect.x) / e.rect.width, 0.0f, 1.0f);
            s->setNormalizedValue(t);
        }
}

bool InputRouter::touchDown(Vec2 at) {
    // Set even when the touch is declined below, and never cleared.
    touchSeen_ = true;
    buildLayout();
    bool overUi = false;
    const Vec2 p = toCanvas(at);
    if (layout_.hitTest(p, &overUi) || !walkingAllowed()) return false; // controls take the touch as a click
    auto inside = [&](const std::string& name) {
        auto r = layout_.rectOf(name);
        return r && p.x >= r->x && p.y >= r->y && p.x <= r->x + r->width && p.y <= r->y + r->height;
    };
    if (inside(joystickName_)) {
        touchMode_ = 1;
        // Sets the deflection from the first contact, before the finger moves.
        touchMove(at, {});
        return true;
    }
    // Without a touchpad in the layout, a touch anywhere else in the room looks around.
    if (inside(touchpadName_) || !layout_.rectOf(touchpadName_)) {
        touchMode_ = 2;
        return true;
    }
    return false;
}

void InputRouter::touchMove(Vec2 at, Vec2 delta) {
    if (touchMode_ == 2) {
        lookX_ += delta.x;
        lookY_ += delta.y;
        return;
    }
    auto r = layout_.rectOf(joystickName_);
    if (!r || r->width <= 0) return;
    // Distance from the centre in half widths. On a joystick 200 wide, a touch 50 to the right
    // gives 0.5 and one 200 to the right gives 2, cut back to length 1 with its direction kept.
    Vec2 d = (toCanvas(at) - r->center()) / (r->width / 2);
    if (d.length() > 1) d = d / d.length();
    joystickAxis_ = d;
}

void InputRouter::walk(float dt) {
    const bool allowed = walkingAllowed();
    // Frees the pointer however walking came to be barred, not just after an Escape.
    if (!allowed && surface_.pointerCaptured()) surface_.setPointerCaptured(false);
    if (usePressed_) {
        // Cleared even when walking is barred, or an old press would fire once the panel closes.
        // The look motion below is dropped for the same reason.
        usePressed_ = false;
        if (allowed) pressNewestUseButton();
    }
    if (!allowed) {
        lookX_ = lookY_ = 0;
        return;
    }
    GameObject* body = walker();
    auto* cc = body->getComponent<CharacterController>();
    const float sens = (options_.lookSensitivity ? options_.lookSensitivity() : 1.0f) * kLookDegreesPerPixel;
    if (lookX_ != 0 || lookY_ != 0) {
        // Motion is already a distance, so it is not scaled by dt. The body takes the sideways
        // turn, so walking follows the view; only the head tilts.
        cc->turn(lookX_ * sens);
        if (Handle<GameObject> head = body->find(headName_)) {
            Vec3 e = head->transform().localEulerAngles();
            // Brings angles above 180 to their negative form before clamping: 350 becomes -10,
            // where unconverted it would be clamped to 85.
            float pitch = e.x > 180 ? e.x - 360 : e.x;
            pitch = std::clamp(pitch + lookY_ * sens, -85.0f, 85.0f);
            head->transform().setLocalEulerAngles({pitch, 0, 0});
        }
        lookX_ = lookY_ = 0;
    }
    auto held = [this](const char* a, const char* b) { return keyHeld(a) || keyHeld(b); };
    float fwd = 0, side = 0;
    if (held("W", "Up")) fwd += 1;
    if (held("S", "Down")) fwd -= 1;
    if (held("D", "Right")) side += 1;
    if (held("A", "Left")) side -= 1;
    fwd += joystickAxis_.y;
    side += joystickAxis_.x;
    // Flattened and normalized again, so a tilted body still walks level and at full speed.
    Vec3 f = body->transform().forward();
    f.y = 0;
    Vec3 r = body->transform().right();
    r.y = 0;
    Vec3 motion = f.normalized() * fwd + r.normalized() * side;
    // W with D would give about 1.41 times the speed, so longer motion is cut to 1. Shorter motion
    // is kept, which lets a half-pushed joystick walk at half speed.
    if (motion.length() > 1) motion = motion.normalized();
    // The steady downward part is applied even when standing still. With dt 0.02 a full step is
    // 0.06 along and 0.08 down.
    cc->move(motion * (kWalkSpeed * dt) + Vec3{0, -4.0f * dt, 0});
}

} // namespace engine
