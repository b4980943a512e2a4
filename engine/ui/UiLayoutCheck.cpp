/*
 * Walks a laid-out screen element by element and collects a readable fault for each rule an
 * element breaks. The element list is read as draw order, so later entries lie on top: covering is
 * looked for after an element, backgrounds before it. Usable controls are tested for bounds, size,
 * caption and reach; panels for having content; labels for fit, overlap and contrast. The colour
 * helpers estimate what is painted under a label, so contrast is judged on composited colours, not
 * on raw ones. The layout is only read, and the faults come out in element order.
 */
#include "engine/ui/UiLayoutCheck.h"

#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/FontMetrics.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace engine {

namespace {

// The UI renderer's control faces (engine/gl/UiRenderer.cpp) and its text rules: sizes below
// 15 draw at 15, lines 1.25 size apart, 4 units of inset, a light plate under plain labels.
constexpr Color kControl{0.56f, 0.72f, 0.95f, 1};
constexpr Color kControlOff{0.62f, 0.64f, 0.68f, 1};
constexpr Color kPlate{1, 1, 1, 0.6f};
constexpr float kMinFont = 15;
constexpr float kLineHeight = 1.25f;
constexpr float kInset = 4;

// Every argument is passed as a double, so formats must use %f forms, counts included (a line
// count prints with %.0f). Arguments the format does not name are ignored, and a result longer
// than the buffer is cut off.
std::string fmt(const char* f, double a, double b = 0, double c = 0, double d = 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, f, a, b, c, d);
    return buf;
}

// True when both are the same object or one is an ancestor of the other; siblings are not related.
// This lets a hit on a button's label child count as a hit on the button.
bool related(const GameObject* a, const GameObject* b) {
    for (const GameObject* up = a; up; up = up->parentPtr())
        if (up == b) return true;
    for (const GameObject* up = b; up; up = up->parentPtr())
        if (up == a) return true;
    return false;
}

// The helpers below dereference `object` without a test of their own, so callers run this check
// first. An element faded to 0.01 or less counts as not drawn.
bool shown(const UiElement& e) {
    const GameObject* o = e.object.get();
    return o && e.graphic && o->activeInHierarchy() && e.alpha > 0.01f;
}

Color over(Color top, Color under) {
    const float a = std::clamp(top.a, 0.0f, 1.0f);
    return {top.r * a + under.r * (1 - a), top.g * a + under.g * (1 - a), top.b * a + under.b * (1 - a), 1};
}

// Alpha is multiplied too, so a translucent tint makes the result more translucent.
Color mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The colour an element paints over its rect, if it paints one the check can know.
std::optional<Color> paint(const UiLayout& layout, const UiElement& e) {
    const GameObject& o = *e.object.get();
    const auto* sel = o.getComponent<Selectable>();
    // Only a control that cannot be used gets the off colour; for an object without a Selectable
    // the value goes unused.
    const Color face = sel && !sel->isInteractable() ? kControlOff : kControl;
    std::optional<Color> c;
    if (const Image* img = o.getComponent<Image>()) {
        if (img->sprite()) return std::nullopt; // a picture: its colours are its own
        c = sel ? mul(face, img->color()) : img->color();
        if (auto tint = layout.tintFor(o, img->spriteName())) c = mul(*c, *tint);
    } else if (sel) {
        // A control without an Image shows the plain face; a panel colour counts only when there
        // is neither Image nor Selectable.
        c = face;
    } else if (auto panel = layout.panelColor(o)) {
        c = panel;
    }
    // The element's fade goes in last, so callers that compare or composite alpha see the faded
    // value.
    if (c) c->a *= e.alpha;
    return c;
}

// What a picture shows under `area` (canvas units, y up): the mean of its pixels there.
std::optional<Color> pictureUnder(const UiElement& e, const Rect& area) {
    const RawImage* raw = e.object->getComponent<RawImage>();
    if (!raw || !raw->texture()) return std::nullopt;
    const RawImage::Placement at = raw->placeIn(e.rect);
    const Rect in = intersect(area, at.area);
    // Besides skipping pictures that miss the area, this keeps the divisions below from dividing
    // by zero.
    if (in.width <= 0 || in.height <= 0 || at.area.width <= 0 || at.area.height <= 0) return std::nullopt;
    // Texture rows run down from the top; canvas y runs up.
    const float fromTop = at.area.y + at.area.height - (in.y + in.height);
    // Maps the overlap to the same fraction of the picture's uv rect. For a picture at y 0, 100
    // high, an area from y 70 to 90 starts 10 below the top, so it begins at 0.1 of the uv height
    // and spans 0.2 of it.
    const Rect uv{at.uv.x + (in.x - at.area.x) / at.area.width * at.uv.width, at.uv.y + fromTop / at.area.height * at.uv.height,
                  in.width / at.area.width * at.uv.width, in.height / at.area.height * at.uv.height};
    std::optional<Color> c = raw->meanColor(uv);
    if (c) {
        *c = mul(*c, raw->color());
        c->a *= e.alpha;
    }
    return c;
}

float luminance(Color c) {
    // Undoes the sRGB curve per channel before weighting; weighting the stored values directly
    // would not give the luminance the contrast formula expects.
    auto ch = [](float v) { return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * ch(c.r) + 0.7152f * ch(c.g) + 0.0722f * ch(c.b);
}

// Searches the object and then its active descendants, stopping at the first thing that informs
// the player.
bool saysSomething(const GameObject& o) {
    if (const Text* t = o.getComponent<Text>(); t && !t->text().empty()) return true;
    // A sprite on a control itself is only its face and does not count, but an icon on a child
    // without a Selectable does.
    if (const Image* img = o.getComponent<Image>(); img && img->sprite() && !o.getComponent<Selectable>()) return true;
    // A bar's fill tells how far something has come, nothing yet included.
    if (const Image* img = o.getComponent<Image>(); img && img->type() == Image::Type::Filled) return true;
    for (std::size_t i = 0; i < o.childCount(); ++i)
        if (const GameObject* c = o.childPtr(i); c && c->activeInHierarchy() && saysSomething(*c)) return true;
    return false;
}

// Looks at active descendants only; the object's own Selectable is not considered.
bool holdsControl(const GameObject& o) {
    for (std::size_t i = 0; i < o.childCount(); ++i)
        if (const GameObject* c = o.childPtr(i);
            c && c->activeInHierarchy() && (c->getComponent<Selectable>() || holdsControl(*c)))
            return true;
    return false;
}

// A value control (slider, list, field, toggle) is told apart by the label just before it.
bool captionedBefore(const GameObject& o) {
    const GameObject* parent = o.parentPtr();
    if (!parent) return false;
    // Ends up as the nearest active sibling ahead of `o`. Inactive ones are passed over, and a
    // first child has none, which counts as no label.
    const GameObject* before = nullptr;
    for (std::size_t i = 0; i < parent->childCount(); ++i) {
        const GameObject* c = parent->childPtr(i);
        if (c == &o) break;
        if (c && c->activeInHierarchy()) before = c;
    }
    const Text* t = before ? before->getComponent<Text>() : nullptr;
    // Text that sits on another control belongs to that control and cannot serve as this one's
    // label.
    return t && !t->text().empty() && !before->getComponent<Selectable>();
}

// Whether an opaque element drawn after element `idx` (and not of its family) covers `p`.
bool isUnderAdSpace(const UiLayout& layout, const UiElement& e) {
    // Starts at the element itself, so both an ad space and anything nested in it match.
    for (const GameObject* up = e.object.get(); up; up = up->parentPtr())
        if (layout.isAdSpace(*up)) return true;
    return false;
}

bool hiddenAt(const UiLayout& layout, std::size_t idx, Vec2 p) {
    const auto& els = layout.elements();
    const GameObject* self = els[idx].object.get();
    for (std::size_t k = idx + 1; k < els.size(); ++k) {
        const UiElement& c = els[k];
        if (!shown(c) || !c.shows(p) || related(c.object.get(), self)) continue;
        // An ad's place excuses nothing: the player never sees what lies under it.
        if (layout.isAdSpace(*c.object.get()) || isUnderAdSpace(layout, c)) continue;
        // A sprite hides what is under it whatever its pixels or tint, since its colours are not
        // known here.
        if (const Image* img = c.object->getComponent<Image>(); img && img->sprite()) return true;
        // Paint below 0.9 alpha lets enough through that the element beneath still counts as
        // visible.
        if (auto col = paint(layout, c); col && col->a >= 0.9f) return true;
    }
    return false;
}

} // namespace

// A root object has no parent to show and is given by its bare name.
std::string elementName(const GameObject& o) {
    const GameObject* parent = o.parentPtr();
    return parent ? parent->name() + "/" + o.name() : o.name();
}

float contrastRatio(Color a, Color b) {
    const float la = luminance(a), lb = luminance(b);
    // Putting the lighter one on top makes the argument order irrelevant, and the 0.05 keeps the
    // divisor above zero. White on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

std::vector<LayoutFault> checkLayout(const UiLayout& layout, const FontMetrics& font, LayoutCheckRules rules) {
    std::vector<LayoutFault> faults;
    const auto& els = layout.elements();
    const Vec2 canvas = layout.canvasSize();
    // One element may add several faults; nothing stops at the first.
    auto fault = [&](const GameObject& o, std::string what) { faults.push_back({elementName(o), std::move(what)}); };

    for (std::size_t idx = 0; idx < els.size(); ++idx) {
        const UiElement& e = els[idx];
        if (!shown(e)) continue;
        const GameObject& o = *e.object.get();
        // Where the player sees it: a viewport may cut it.
        const Rect r = e.shownRect();

        // Controls that are disabled or let clicks pass are not meant to be pressed, so none of
        // the click checks apply to them.
        if (const auto* sel = o.getComponent<Selectable>(); sel && sel->isInteractable() && CanvasGroup::blocksRaycastsAt(o)) {
            // Half a unit of slack absorbs rounding: in a canvas 1280 wide a right edge at 1280.4
            // passes and 1280.6 is a fault.
            if (r.x < -0.5f || r.y < -0.5f || r.x + r.width > canvas.x + 0.5f || r.y + r.height > canvas.y + 0.5f)
                fault(o, fmt("runs past the window: (%.0f, %.0f) to (%.0f, %.0f)", r.x, r.y, r.x + r.width, r.y + r.height) +
                             fmt(" in %.0f x %.0f", canvas.x, canvas.y));
            // Measured on the full rect, so a control that a viewport has cut to nothing is not
            // reported here.
            if (e.rect.width < 1 || e.rect.height < 1)
                fault(o, fmt("has no face to click (%.0f x %.0f)", e.rect.width, e.rect.height));
            // These show a value rather than a name, so they need a label beside them; a plain
            // button must carry its caption inside.
            const bool valueControl = o.getComponent<Slider>() || o.getComponent<Dropdown>() || o.getComponent<InputField>() ||
                                      o.getComponent<Toggle>();
            if (valueControl && !captionedBefore(o)) fault(o, "has no label before it saying what it sets");
            else if (!valueControl && o.getComponent<Button>() && !saysSomething(o)) fault(o, "has no caption");
            // Five points of its face must reach it; a modal over the whole window excuses it.
            const Vec2 points[] = {r.center(),
                                   {r.x + r.width * 0.25f, r.y + r.height * 0.5f},
                                   {r.x + r.width * 0.75f, r.y + r.height * 0.5f},
                                   {r.x + r.width * 0.5f, r.y + r.height * 0.2f},
                                   {r.x + r.width * 0.5f, r.y + r.height * 0.8f}};
            int covered = 0, reached = 0;
            const UiElement* coverer = nullptr;
            Vec2 where{};
            bool behindModal = false;
            for (const Vec2& p : points) {
                // Points outside the window cannot be clicked; the bounds check above already
                // reports such a control.
                if (p.x < 0 || p.y < 0 || p.x > canvas.x || p.y > canvas.y) continue;
                const GameObject* hit = layout.hitTest(p);
                if (hit && related(hit, &o)) {
                    ++reached;
                    continue;
                }
                // Who took the point: the topmost shown element there.
                const UiElement* top = nullptr;
                // Going backwards finds the topmost element first. Those that let clicks through
                // are skipped, as they cannot have taken the point.
                for (auto it = els.rbegin(); it != els.rend(); ++it)
                    if (shown(*it) && it->shows(p) && CanvasGroup::blocksRaycastsAt(*it->object.get())) {
                        top = &*it;
                        break;
                    }
                // An unrelated element spanning the window within half a unit is treated as a
                // modal; one such point is enough to excuse the control.
                if (top && top->rect.x <= 0.5f && top->rect.y <= 0.5f && top->rect.x + top->rect.width >= canvas.x - 0.5f &&
                    top->rect.y + top->rect.height >= canvas.y - 0.5f && !related(top->object.get(), &o))
                    behindModal = true;
                // `top` may be null, and the point still counts, so a control that nothing covers
                // but that cannot be hit is reported too. `where` moves on until a real coverer is
                // found, then stays with it.
                if (!coverer || coverer == top) ++covered;
                if (!coverer) {
                    coverer = top;
                    where = p;
                }
            }
            // Wholly under opaque windows drawn after it, it is out of sight, not misplaced.
            bool outOfSight = reached == 0;
            // All five points must be hidden and none reachable; a control that still shows at one
            // point remains a fault.
            for (const Vec2& p : points) outOfSight = outOfSight && hiddenAt(layout, idx, p);
            if (coverer || covered > 0) {
                if (!behindModal && !outOfSight)
                    fault(o, fmt("covered at (%.0f, %.0f) by ", where.x, where.y) +
                                 (coverer ? elementName(*coverer->object.get()) : std::string("nothing that clicks")));
            }
        }

        // A coloured plate with nothing on it tells the player nothing.
        if (layout.panelColor(o) && !o.getComponent<Selectable>() && !saysSomething(o) && !hiddenAt(layout, idx, r.center()) &&
            (r.width < canvas.x - 0.5f || r.height < canvas.y - 0.5f) && r.width >= 1 && r.height >= 1) {
            // A plate around controls is a container and passes, though it has no text of its own.
            // Plates as large as the window have been left out by the condition above.
            if (!holdsControl(o)) fault(o, "is a coloured plate with nothing on it");
        }

        const Text* t = o.getComponent<Text>();
        // The rest of the loop deals with labels only, and one whose middle is hidden need not be
        // readable.
        if (!t || t->text().empty() || hiddenAt(layout, idx, r.center())) continue;
        // Measures at the size actually drawn: a label set to 12 is measured at 15.
        const float px = std::max(static_cast<float>(t->fontSize()), kMinFont);
        if (font.loaded()) {
            float widest = 0;
            // Text is set in the whole rect; a viewport only cuts what shows of it.
            const Rect& box = e.rect;
            // Wraps at the width left inside the inset and also reports the widest run, which
            // stays too wide when a single word cannot be broken.
            const int lines = FontMetrics::wrappedLines(
                t->text(), box.width - kInset, [&](std::string_view run) { return font.measure(run, px); }, &widest);
            // Three lines at 16 need 3 * 16 * 1.25 = 60 units of height.
            const float need = static_cast<float>(lines) * px * kLineHeight;
            if (widest > box.width - kInset + 0.5f)
                fault(o, "\"" + t->text() + "\"" + fmt(": a word %.0f wide in a rect %.0f wide", widest, box.width));
            else if (need > box.height + 0.5f)
                fault(o, "\"" + t->text() + "\"" + fmt(": %.0f lines need %.0f high, the rect is %.0f", lines, need, box.height));
        }
        // What lies under the label's middle, composited bottom up.
        Color back = rules.backdrop;
        const Vec2 mid = r.center();
        // Stops before the label itself; compositing must run in draw order, because each layer is
        // blended over the result so far.
        for (std::size_t k = 0; k < idx; ++k)
            if (shown(els[k]) && els[k].shows(mid)) {
                // A picture gives its mean colour under the whole label, while other elements give
                // one flat colour.
                if (auto c = pictureUnder(els[k], r)) back = over(*c, back);
                else if (auto p = paint(layout, els[k])) back = over(*p, back);
            }
        // The loop above ended before this element, so a panel colour on the label's own object is
        // added here.
        if (!o.getComponent<Selectable>() && !o.getComponent<Image>())
            if (auto own = layout.panelColor(o)) back = over(Color{own->r, own->g, own->b, own->a * e.alpha}, back);
        // Two labels on one spot print over each other.
        for (std::size_t k = idx + 1; k < els.size(); ++k) {
            const UiElement& other = els[k];
            const Text* ot = shown(other) ? other.object->getComponent<Text>() : nullptr;
            // Starting after `idx` looks at each pair once. Hidden labels and members of the same
            // family are no clash.
            if (!ot || ot->text().empty() || related(other.object.get(), &o) || hiddenAt(layout, k, other.shownRect().center()))
                continue;
            const Rect them = other.shownRect();
            const float w = std::min(r.x + r.width, them.x + them.width) - std::max(r.x, them.x);
            const float h = std::min(r.y + r.height, them.y + them.height) - std::max(r.y, them.y);
            // Slight contact is allowed: the overlap must exceed a quarter of the smaller label.
            // For 100 x 20 and 40 x 20 the limit is 200, so 15 x 20 is a fault and 9 x 20 is not.
            if (w > 2 && h > 2 && w * h > 0.25f * std::min(r.width * r.height, them.width * them.height))
                fault(o, "\"" + t->text() + "\" lies over " + elementName(*other.object.get()) + " \"" + ot->text() + "\"");
        }
        // The light plate lies directly beneath the glyphs, so it has to be blended after every
        // other layer.
        if (layout.labelOnPlate(o)) back = over(kPlate, back);
        Color ink = t->color();
        ink.a *= e.alpha;
        // Faded ink is blended with its background first, so a label loses contrast as it fades.
        const Color fore = over(ink, back);
        const float ratio = contrastRatio(fore, back);
        if (ratio < rules.minContrast)
            fault(o, "\"" + t->text() + "\"" + fmt(" reads at contrast %.2f (needs %.1f)", ratio, rules.minContrast));
    }
    return faults;
}

} // namespace engine
