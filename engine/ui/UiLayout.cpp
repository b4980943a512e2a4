/*
 * Turns the objects of the loaded scenes into a flat list of rectangles, then answers taps, wheel
 * turns and keyboard focus from it. loadSheet fills the lookup tables; build or buildTree empties
 * the element list and walks down from the roots through layoutChildren, which seats some children
 * by sheet or transform and flows the rest. Open drop-down lists are added last. The list is in
 * drawing order, so hit tests read it backwards. Queries work on the rectangles of the last build,
 * while scroll offsets outlive it and shape the next one.
 */
#include "engine/ui/UiLayout.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace engine {

namespace {

constexpr float kPad = 6;
constexpr float kGap = 4;
// Also the line width intrinsicHeight assumes when it estimates how text wraps, so a change moves
// heights as well as column widths.
constexpr float kMaxFlowWidth = 460;
constexpr float kButtonHeight = 34;
constexpr float kScrollLine = 40; // a wheel notch: a row and its gap

// Hidden by a zero scale (the rig panel folds away this way).
bool folded(const GameObject& o) {
    // Only the object's own scale is looked at; layoutChildren does not descend into a folded
    // child, so what lies below goes with it.
    const Vec3 s = o.transform().localScale();
    return s.x == 0 || s.y == 0;
}

// A subtree holding controls or pictures (a lone world label is not screen UI).
bool holdsScreenUi(const GameObject& o) {
    if (o.getComponent<Canvas>() || o.getComponent<CanvasGroup>() || o.getComponent<RectTransform>() ||
        o.getComponent<Selectable>() || o.getComponent<Image>() || o.getComponent<RawImage>())
        return true;
    // Inactive children count too, so an object's standing as UI does not change when its contents
    // are switched off.
    for (std::size_t i = 0; i < o.childCount(); ++i)
        if (const GameObject* c = o.childPtr(i); c && holdsScreenUi(*c)) return true;
    return false;
}

// Anything but an array of two numbers gives the whole fallback, so one read coordinate is not
// mixed with one default.
Vec2 readVec2(const nlohmann::json& j, const char* key, Vec2 fallback) {
    if (!j.contains(key) || !j[key].is_array() || j[key].size() != 2 || !j[key][0].is_number() || !j[key][1].is_number())
        return fallback;
    return {j[key][0].get<float>(), j[key][1].get<float>()};
}

// Edges belong to the rect, so a point on a shared edge is in both neighbours; hitTest then picks
// the one drawn later.
bool inside(const Rect& r, Vec2 p) { return p.x >= r.x && p.y >= r.y && p.x <= r.x + r.width && p.y <= r.y + r.height; }

} // namespace

// Spans 0..10 and 6..16 give 6..10. For disjoint rects the size is held at 0 instead of going
// negative, so callers test the width and height, not the position.
Rect intersect(Rect a, Rect b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

Rect UiElement::shownRect() const { return clip ? intersect(rect, *clip) : rect; }

// The clip counts as well as the rect: a row scrolled half out of its list is not hit on the
// hidden half.
bool UiElement::shows(Vec2 p) const { return inside(rect, p) && (!clip || inside(*clip, p)); }

// Decides which elements can be hit: hitTest and findFocusables pass over those without this flag,
// so a plain holder lets a tap through to what is drawn beneath it. A sheet panel counts by name
// alone, without any component.
bool UiLayout::isGraphic(const GameObject& o) const {
    return o.getComponent<Image>() || o.getComponent<Text>() || o.getComponent<RawImage>() || o.getComponent<Selectable>() ||
           panels_.count(o.name()) > 0;
}

// True for text with no backing of its own or from its direct parent. A control or a sheet panel
// as parent rules it out, and so does an image when the text is centred on it; left-aligned text
// over an image still qualifies.
bool UiLayout::labelOnPlate(const GameObject& o) const {
    const Text* t = o.getComponent<Text>();
    const GameObject* parent = o.parentPtr();
    if (!t || o.getComponent<Image>() || o.getComponent<Selectable>()) return false;
    if (parent && (parent->getComponent<Selectable>() || panelColor(*parent))) return false;
    return !(parent && parent->getComponent<Image>() && t->centred());
}

std::optional<Color> UiLayout::panelColor(const GameObject& o) const {
    auto it = panels_.find(o.name());
    if (it == panels_.end()) return std::nullopt;
    return it->second;
}

std::optional<Color> UiLayout::tintFor(const GameObject& o, const std::string& sprite) const {
    auto it = tints_.find(o.name());
    // The object's own name wins; the sprite's name is tried only when the object has no entry.
    if (it == tints_.end() && !sprite.empty()) it = tints_.find(sprite);
    if (it == tints_.end()) return std::nullopt;
    return it->second;
}

// The same arithmetic as RectTransform::rectInParent, but the result keeps the parent's
// coordinates. In an 800x600 parent at the origin, anchors and pivot at (1, 1), position (-10,
// -10) and size 100x40 give x 690 and y 550: the top right corner, as y runs up.
Rect placeInParent(const UiPlacement& p, Rect parent) {
    const float w = parent.width * (p.anchorMax.x - p.anchorMin.x) + p.size.x;
    const float h = parent.height * (p.anchorMax.y - p.anchorMin.y) + p.size.y;
    const float refX = parent.x + parent.width * (p.anchorMin.x + (p.anchorMax.x - p.anchorMin.x) * p.pivot.x);
    const float refY = parent.y + parent.height * (p.anchorMin.y + (p.anchorMax.y - p.anchorMin.y) * p.pivot.y);
    return Rect{refX + p.position.x - p.pivot.x * w, refY + p.position.y - p.pivot.y * h, w, h};
}

// Adds to the tables without clearing them: a second sheet replaces map entries with the same key,
// but its modalPanels, adSpaces and hiddenWhile names are appended. On failure it returns before
// any table is touched.
bool UiLayout::loadSheet(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) {
        Log::warning("UI layout: no sheet at \"" + file.string() + "\"; screens use the column flow");
        return false;
    }
    // With exceptions off, malformed JSON yields a discarded value, which is not an object and so
    // ends in the warning below.
    nlohmann::json j = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
    if (!j.is_object() || !j.contains("placements") || !j["placements"].is_object()) {
        Log::warning("UI layout: \"" + file.string() + "\" is not a layout sheet; screens use the column flow");
        return false;
    }
    for (const auto& [key, v] : j["placements"].items()) {
        if (!v.is_object()) {
            Log::warning("UI layout: placement \"" + key + "\" is not an object; skipped");
            continue;
        }
        UiPlacement p;
        p.anchorMin = readVec2(v, "anchorMin", p.anchorMin);
        // Falls back to the anchorMin just read, so a sheet may give one anchor only; both then
        // meet in a point and size is the whole size. This line has to follow the one above.
        p.anchorMax = readVec2(v, "anchorMax", p.anchorMin);
        p.pivot = readVec2(v, "pivot", p.pivot);
        p.position = readVec2(v, "position", p.position);
        p.size = readVec2(v, "size", p.size);
        placements_[key] = p;
    }
    // Takes only arrays of exactly four numbers; other entries are skipped without a log line.
    auto colors = [&](const char* section, std::map<std::string, Color, std::less<>>& into) {
        if (!j.contains(section) || !j[section].is_object()) return;
        for (const auto& [key, v] : j[section].items()) {
            if (!v.is_array() || v.size() != 4) continue;
            bool numbers = true;
            for (const auto& x : v) numbers = numbers && x.is_number();
            if (numbers) into[key] = Color{v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
        }
    };
    colors("panels", panels_);
    colors("tints", tints_);
    if (j.contains("columns") && j["columns"].is_object())
        for (const auto& [key, v] : j["columns"].items())
            if (v.is_number()) columns_[key] = v.get<float>();
    // Names go in as keys and are looked up with count, so presence is what matters, not the
    // stored value.
    if (j.contains("rows") && j["rows"].is_array())
        for (const auto& v : j["rows"])
            if (v.is_string()) rows_[v.get<std::string>()] = true;
    if (j.contains("scrolls") && j["scrolls"].is_array())
        for (const auto& v : j["scrolls"])
            if (v.is_string()) scrolls_[v.get<std::string>()] = true;
    if (j.contains("modalPanels") && j["modalPanels"].is_array())
        for (const auto& v : j["modalPanels"])
            if (v.is_string()) modalPanels_.push_back(v.get<std::string>());
    if (j.contains("adSpaces") && j["adSpaces"].is_array())
        for (const auto& v : j["adSpaces"])
            if (v.is_string()) adSpaces_.push_back(v.get<std::string>());
    // Only positive heights are taken, because build divides by them and reads 0 as having no
    // designed height.
    if (j.contains("designedHeights") && j["designedHeights"].is_object())
        for (const auto& [key, v] : j["designedHeights"].items())
            if (v.is_number() && v.get<float>() > 0) designedHeights_[key] = v.get<float>();
    for (auto [key, into] : {std::pair{"hugs", &hugs_}, {"packs", &packs_}})
        if (j.contains(key) && j[key].is_array())
            for (const auto& v : j[key])
                if (v.is_string()) (*into)[v.get<std::string>()] = true;
    if (j.contains("grids") && j["grids"].is_object())
        for (const auto& [key, v] : j["grids"].items()) {
            const Vec2 size = readVec2(j["grids"], key.c_str(), Vec2{0, 0});
            if (size.x > 0 && size.y > 0) grids_[key] = size;
            else Log::warning("UI layout: grid \"" + key + "\" needs a card size [width, height]; laid out as a column");
        }
    if (j.contains("heights") && j["heights"].is_object())
        for (const auto& [key, v] : j["heights"].items())
            if (v.is_number() && v.get<float>() > 0) heights_[key] = v.get<float>();
    // The key names the screen that hides; its list names what is hidden while that screen is up.
    // hiddenByScreen accepts a bare name or "parent/name" in that list.
    if (j.contains("hiddenWhile") && j["hiddenWhile"].is_object())
        for (const auto& [key, v] : j["hiddenWhile"].items()) {
            if (!v.is_array()) continue;
            for (const auto& name : v)
                if (name.is_string()) hiddenWhile_[key].push_back(name.get<std::string>());
        }
    return true;
}

// Matches the bare name or "parent/name", comparing the parts in place instead of joining strings.
// "Hud/Score" fits an object Score under Hud: the length is 3 + 1 + 5, then the front, the slash
// and the rest are checked in turn. The length test comes first, so the later indexing stays in
// range.
bool UiLayout::hiddenByScreen(const GameObject& o) const {
    if (hiddenNow_.empty()) return false;
    const GameObject* parent = o.parentPtr();
    for (const std::string& key : hiddenNow_)
        if (key == o.name() || (parent && key.size() == parent->name().size() + 1 + o.name().size() &&
                                key.compare(0, parent->name().size(), parent->name()) == 0 && key[parent->name().size()] == '/' &&
                                key.compare(parent->name().size() + 1, std::string::npos, o.name()) == 0))
            return true;
    return false;
}

bool UiLayout::isUiRoot(const GameObject& o) {
    // Objects with a renderer or a collider belong to the world, even with UI below them; addRoot
    // goes on to search their children.
    if (o.getComponent<Renderer>() || o.getComponent<Collider>()) return false;
    // Such an object is laid out by its parent; as a root it would be listed twice.
    if (GameObject* parent = o.parentPtr(); parent && parent->getComponent<RectTransform>()) return false;
    return holdsScreenUi(o);
}

void UiLayout::addRoot(GameObject& o, std::vector<std::pair<int, GameObject*>>& roots, int order) {
    if (!o.activeInHierarchy()) return;
    if (isUiRoot(o)) {
        const Canvas* canvas = o.getComponent<Canvas>();
        // The canvas order outweighs the scene's place: order 2 in the third scene gives 2003,
        // ahead of 1000 to 1999 for order 1. This holds while there are fewer than 1000 scenes.
        roots.emplace_back((canvas ? canvas->sortOrder() : 0) * 1000 + order, &o);
        // The search ends at the first root on a branch; a canvas nested below it is laid out
        // within it and its sort order is not used.
        return;
    }
    for (std::size_t i = 0; i < o.childCount(); ++i)
        if (GameObject* c = o.childPtr(i)) addRoot(*c, roots, order);
}

bool UiLayout::shown(const GameObject& o) const {
    // build leaves tree_ null, so the ordinary active state decides there.
    if (!tree_) return o.activeInHierarchy();
    // In a tree laid out on its own, its root counts as shown even while switched off.
    for (const GameObject* g = &o; g; g = g->parentPtr()) {
        if (g == tree_) return true;
        if (!g->activeSelf()) return false;
    }
    // The walk left the top without meeting tree_, so the object lies outside the tree being laid
    // out.
    return false;
}

// Lays out one subtree alone on a canvas of the given size. The root fills the canvas whatever its
// sheet seat says, and since hiddenNow_ stays empty, no other screen hides parts of it. tree_ has
// to be set before layoutChildren, because shown() reads it.
void UiLayout::buildTree(GameObject& root, Vec2 canvas) {
    elements_.clear();
    scrollAreas_.clear();
    openLists_.clear();
    hiddenNow_.clear();
    findLifted();
    canvas_ = canvas;
    tree_ = &root;
    const Rect r{0, 0, canvas.x, canvas.y};
    elements_.push_back({root.handle(), r, CanvasGroup::effectiveAlpha(root), 0, isGraphic(root), std::nullopt});
    layoutChildren(root, r, 0);
    placeOpenLists();
}

void UiLayout::build(SceneManager& scenes, float aspect) {
    // Clears what an earlier buildTree set, so that shown() judges by the real active state again.
    tree_ = nullptr;
    elements_.clear();
    clip_.reset();
    scrollAreas_.clear();
    openLists_.clear();
    // The height is fixed and the width follows the window; the floor of 0.1 keeps the canvas from
    // collapsing on a zero or negative aspect.
    canvas_ = {kReferenceHeight * std::max(0.1f, aspect), kReferenceHeight};
    std::vector<std::pair<int, GameObject*>> roots;
    std::vector<Scene*> list = scenes.loadedScenes();
    // Listed last, so its screens draw over those of loaded scenes with the same sort order.
    list.push_back(&scenes.survivorsScene());
    hiddenNow_.clear();
    // Needed before any layout, since layoutChildren and intrinsicHeight both ask which objects
    // are lifted.
    findLifted();
    // Which of the screens that hide others are up: one walk over the shown objects for all of
    // them (a search per screen walked a full room ten times a frame).
    if (!hiddenWhile_.empty()) {
        // Points at each screen's list of names once, even if several objects carry the screen's
        // name. The pointers hold because hiddenWhile_ is not changed during the walk.
        std::vector<const std::vector<std::string>*> up;
        scenes.forEachObject([&](GameObject& o) {
            if (auto it = hiddenWhile_.find(o.name()); it != hiddenWhile_.end() &&
                                                       std::find(up.begin(), up.end(), &it->second) == up.end())
                up.push_back(&it->second);
            return up.size() < hiddenWhile_.size();
        });
        for (const auto* names : up) hiddenNow_.insert(hiddenNow_.end(), names->begin(), names->end());
    }
    int order = 0;
    for (Scene* s : list) {
        ++order; // later scenes draw over earlier ones at the same sort order
        for (const Handle<GameObject>& h : s->rootObjects())
            if (GameObject* o = h.get()) addRoot(*o, roots, order);
    }
    // Stable, so roots with equal keys keep the order in which the scenes were walked.
    std::stable_sort(roots.begin(), roots.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const Rect screen{0, 0, canvas_.x, canvas_.y};
    for (std::size_t i = 0; i < roots.size(); ++i) {
        GameObject& root = *roots[i].second;
        if (hiddenByScreen(root)) continue;
        Rect r = screen;
        // A root is seated by the sheet or fills the screen; its own RectTransform is not
        // consulted.
        if (const UiPlacement* p = placementFor(root)) r = placeInParent(*p, screen);
        elements_.push_back(
            {root.handle(), r, CanvasGroup::effectiveAlpha(root), static_cast<int>(i), isGraphic(root), std::nullopt});
        // A screen made for another canvas height is laid out at that height, then scaled.
        const auto designedAt = designedHeights_.find(root.name());
        // For a screen designed at 1200 on a canvas 600 high, k is 0.5: an 800x600 root is laid
        // out as 1600x1200 and the results are halved. Fixed sizes such as button heights thus
        // shrink along with the rest.
        const float designed = designedAt != designedHeights_.end() ? designedAt->second : 0;
        if (designed > 0 && std::fabs(designed - canvas_.y) > 0.5f) {
            const float k = canvas_.y / designed;
            // The root's own element is already in the list at its final size, so scaling starts
            // after it.
            const std::size_t first = elements_.size();
            layoutChildren(root, Rect{r.x / k, r.y / k, r.width / k, r.height / k}, static_cast<int>(i));
            for (std::size_t e = first; e < elements_.size(); ++e) {
                Rect& er = elements_[e].rect;
                er = Rect{er.x * k, er.y * k, er.width * k, er.height * k};
                // Clips were recorded in the same enlarged coordinates as the rects and must
                // shrink with them.
                if (auto& c = elements_[e].clip) c = Rect{c->x * k, c->y * k, c->width * k, c->height * k};
            }
            continue;
        }
        layoutChildren(root, r, static_cast<int>(i));
    }
    // After the scaling, because the lists are hung on the final rects of their controls, and
    // after the last root, so that they lie on top.
    placeOpenLists();
    focusablesFound_ = false; // found when the keys first ask (most frames they do not)
}

// Collects the controls the keys can reach, once per build and only when asked. Their order is
// that of elements_, which makes it the order in which focus moves.
void UiLayout::findFocusables() const {
    if (focusablesFound_) return;
    focusablesFound_ = true;
    focusables_.clear();
    // The topmost screen: an open list, else the modal panel drawn last, else the whole UI.
    const GameObject* within = nullptr;
    // No early exit: with several lists open, the last one wins.
    for (std::size_t index : openLists_)
        if (const GameObject* o = elements_[index].object.get())
            if (const Dropdown* d = o->getComponent<Dropdown>(); d && d->isOpen() && d->list()) within = d->list().get();
    if (!within)
        for (auto it = elements_.rbegin(); it != elements_.rend() && !within; ++it)
            if (const GameObject* o = it->object.get();
                o && o->activeInHierarchy() &&
                std::find(modalPanels_.begin(), modalPanels_.end(), o->name()) != modalPanels_.end())
                within = o;
    auto collect = [&](const GameObject* under) {
        for (const UiElement& e : elements_) {
            GameObject* o = e.object.get();
            const auto* sel = o ? o->getComponent<Selectable>() : nullptr;
            // Checked against the current state, since a control may have been switched off after
            // the layout was built.
            if (!sel || !e.graphic || !o->activeInHierarchy() || !sel->isInteractable() || !sel->isActiveAndEnabled()) continue;
            if (under && !o->isChildOf(*under)) continue;
            // Seen and reachable: a click at the middle of what shows of it lands on it.
            const Rect r = e.shownRect();
            // hitTest returns the nearest control above whatever it hits, so a button covered by
            // its own label passes, while one covered by another panel is left out.
            if (r.width < 1 || r.height < 1 || hitTest(r.center()) != o) continue;
            if (std::find(focusables_.begin(), focusables_.end(), e.object) == focusables_.end()) focusables_.push_back(e.object);
        }
    };
    collect(within);
    // A modal panel without controls of its own does not trap the keys.
    if (focusables_.empty() && within) collect(nullptr);
}

// Climbs from the object to the nearest focusable one, so a child of a control stands for the
// control. Returns -1 when nothing on the way up can take focus.
int UiLayout::focusIndex(const GameObject* o) const {
    if (!o) return -1;
    findFocusables();
    for (; o; o = o->parentPtr())
        for (std::size_t i = 0; i < focusables_.size(); ++i)
            if (focusables_[i].get() == o) return static_cast<int>(i);
    return -1;
}

// Starts at the parent, so a scrolling list is not inside itself, and gives the innermost area by
// name. The pointer leads into scrollAreas_ and lasts only until the next build.
const UiLayout::ScrollArea* UiLayout::scrollAreaOf(const GameObject* o) const {
    for (const GameObject* up = o ? o->parentPtr() : nullptr; up; up = up->parentPtr())
        for (const ScrollArea& a : scrollAreas_)
            if (a.name == up->name()) return &a;
    return nullptr;
}

// One key press either turns a scrolling list by a line or moves the focus, which wraps at both
// ends. True means that something changed.
bool UiLayout::moveFocus(bool backwards) {
    findFocusables();
    if (focusables_.empty()) return false;
    const int n = static_cast<int>(focusables_.size());
    const int at = focusIndex(focus_.get());
    // Adding n - 1 steps back without a negative remainder: with four controls, from 0 it gives 3.
    // Without a current focus, going forwards starts at the first and going backwards at the last.
    const int next = at < 0 ? (backwards ? n - 1 : 0) : (at + (backwards ? n - 1 : 1)) % n;
    GameObject* from = at < 0 ? nullptr : focusables_[static_cast<std::size_t>(at)].get();
    GameObject* to = focusables_[static_cast<std::size_t>(next)].get();
    // Leaving a list (or wrapping round in it) while its rows run on past its edge: it turns a
    // line instead, and the next build shows the row the focus goes to next.
    const bool wraps = at >= 0 && (backwards ? next > at : next < at);
    // Rows outside the viewport have no element and so cannot be focused; turning the list first
    // lets the next build bring them in.
    if (const ScrollArea* a = scrollAreaOf(from); a && (scrollAreaOf(to) != a || wraps)) {
        float& turned = scrolled_[a->name];
        const float want = std::clamp(turned + (backwards ? -kScrollLine : kScrollLine), 0.0f,
                                      std::max(0.0f, a->content - a->rect.height));
        // At the end of the list nothing changes and the focus moves on: with content 500 in a
        // height of 300 the limit is 200, so 180 turns to 200 and the press after that leaves the
        // list.
        if (want != turned) {
            turned = want;
            return true;
        }
    }
    focus_ = focusables_[static_cast<std::size_t>(next)];
    // A row only partly in its list's viewport is turned into view.
    if (const ScrollArea* a = scrollAreaOf(to))
        for (const UiElement& e : elements_) {
            if (e.object.get() != to) continue;
            float& turned = scrolled_[a->name];
            const float top = a->rect.y + a->rect.height - kPad, bottom = a->rect.y + kPad;
            // A larger offset moves rows up. A row sticking out by 10 at the bottom adds 10 to the
            // offset, and one sticking out at the top takes its excess away.
            if (e.rect.y + e.rect.height > top) turned -= e.rect.y + e.rect.height - top;
            else if (e.rect.y < bottom) turned += bottom - e.rect.y;
            turned = std::clamp(turned, 0.0f, std::max(0.0f, a->content - a->rect.height));
            break;
        }
    return true;
}

// Looked up anew on each call, so a focus that is gone, covered or disabled in the current list
// gives null.
GameObject* UiLayout::focused() const {
    const int at = focusIndex(focus_.get());
    return at < 0 ? nullptr : focusables_[static_cast<std::size_t>(at)].get();
}

bool UiLayout::pressFocused() {
    GameObject* o = focused();
    if (!o) return false;
    if (auto* b = o->getComponent<Button>()) return b->press();
    if (auto* t = o->getComponent<Toggle>()) return t->press();
    // When the press opens the list, focus goes to the child named "Option" plus the value, such
    // as "Option2" for value 2; if there is none, it stays where it was.
    if (auto* d = o->getComponent<Dropdown>(); d && d->isInteractable()) {
        d->press();
        // Open, the keys go on in its list from the chosen row.
        if (GameObject* list = d->isOpen() ? d->list().get() : nullptr)
            if (Handle<GameObject> row = list->find("Option" + std::to_string(d->value()))) focus_ = row;
        return true;
    }
    return false;
}

bool UiLayout::nudgeFocused(bool down) {
    GameObject* o = focused();
    auto* s = o ? o->getComponent<Slider>() : nullptr;
    if (!s || !s->isInteractable()) return false;
    // A twentieth of the range per press. With whole numbers the step is at least 1, since a range
    // of 0 to 5 would otherwise round 0.25 down to no movement.
    float step = (s->maxValue() - s->minValue()) / 20;
    if (s->wholeNumbers()) step = std::max(1.0f, std::round(step));
    const float before = s->value();
    s->setValue(before + (down ? -step : step));
    // At an end of the range the value stays put and the key counts as unused.
    return s->value() != before;
}

void UiLayout::placeOpenLists() {
    for (std::size_t index : openLists_) {
        // A copy, because the push_back calls below may move the elements and leave a reference
        // dangling.
        const UiElement control = elements_[index];
        GameObject* o = control.object.get();
        const Dropdown* d = o ? o->getComponent<Dropdown>() : nullptr;
        GameObject* list = d ? d->list().get() : nullptr;
        if (!list || !d->isOpen()) continue;
        const Rect& c = control.rect;
        const float rowHeight = c.height > 0 ? c.height : kButtonHeight;
        const float total = rowHeight * static_cast<float>(list->childCount());
        // Below the control; above it when the window has no room underneath.
        const float top = c.y - total >= 0 || c.y + c.height + total > canvas_.y ? c.y : c.y + c.height + total;
        // A control at y 50, 30 high, with four rows: 120 does not fit below, so where the canvas
        // has room above, top is 200 and the list spans 80 to 200, resting on the control. With no
        // room on either side it stays below.
        const Rect holder{c.x, top - total, c.width, total};
        // The holder is not graphic, so only its rows catch taps. It has no clip either: a list
        // may reach past the edge of the viewport its control sits in.
        elements_.push_back({list->handle(), holder, control.alpha, control.rootIndex, false, std::nullopt});
        for (std::size_t i = 0; i < list->childCount(); ++i) {
            GameObject* row = list->childPtr(i);
            if (!row || !shown(*row)) continue;
            // Placed by child index, and total counts all children, so a hidden row leaves its
            // slot empty instead of moving the others up.
            const Rect r{c.x, top - rowHeight * static_cast<float>(i + 1), c.width, rowHeight};
            elements_.push_back({row->handle(), r, control.alpha, control.rootIndex, isGraphic(*row), std::nullopt});
            layoutChildren(*row, r, control.rootIndex);
        }
    }
}

// Closes the open lists except those whose control is keep or an ancestor of it; null closes them
// all. The result tells whether any was closed. Their elements remain in the list until the next
// build.
bool UiLayout::closeOpenLists(const GameObject* keep) {
    bool closed = false;
    for (std::size_t index : openLists_) {
        GameObject* o = elements_[index].object.get();
        Dropdown* d = o ? o->getComponent<Dropdown>() : nullptr;
        if (!d || !d->isOpen()) continue;
        bool inside = false;
        for (const GameObject* up = keep; up && !inside; up = up->parentPtr()) inside = up == o;
        if (inside) continue;
        d->close();
        closed = true;
    }
    return closed;
}

bool UiLayout::isAdSpace(const GameObject& o) const {
    return std::find(adSpaces_.begin(), adSpaces_.end(), o.name()) != adSpaces_.end();
}

bool UiLayout::isModal(const GameObject& o) const {
    return std::find(modalPanels_.begin(), modalPanels_.end(), o.name()) != modalPanels_.end();
}

// Finds objects that now sit under a modal panel but were last laid out under another holder.
// homes_ remembers that holder, as layoutChildren records it on each pass for children of
// non-modal parents; while the object is lifted the entry is left alone, so the old place is not
// forgotten.
void UiLayout::findLifted() {
    lifted_.clear();
    for (auto it = homes_.begin(); it != homes_.end();) {
        const GameObject* o = it->second.object.get();
        const GameObject* home = it->second.parent.get();
        // Either one gone means there is no place to keep; the entry is dropped here so that
        // homes_ does not grow with dead objects.
        if (!o || !home) {
            it = homes_.erase(it);
            continue;
        }
        const GameObject* now = o->parentPtr();
        if (now && now != home && isModal(*now)) lifted_.emplace(it->first, it->second.parent);
        ++it;
    }
}

// An entry "parent/name" beats one for the bare name, so equally named children can have different
// seats. under replaces the real parent in that key, which lets a lifted object keep the seat from
// its home.
const UiPlacement* UiLayout::placementFor(const GameObject& o, const GameObject* under) const {
    if (const GameObject* parent = under ? under : o.parentPtr()) {
        auto it = placements_.find(parent->name() + "/" + o.name());
        if (it != placements_.end()) return &it->second;
    }
    auto it = placements_.find(o.name());
    return it == placements_.end() ? nullptr : &it->second;
}

// Estimates the height an object needs in the flow, trying a sheet height first, then controls,
// text, raw images, children and last a plain picture. 0 means there is nothing to show, and
// layoutChildren then gives the object an empty slot.
float UiLayout::intrinsicHeight(const GameObject& o) const {
    if (auto it = heights_.find(o.name()); it != heights_.end()) return it->second;
    if (o.getComponent<Selectable>()) return kButtonHeight;
    if (const Text* t = o.getComponent<Text>(); t && o.childCount() == 0) {
        const float size = static_cast<float>(t->fontSize());
        // A character is taken as 0.55 of the font size wide: at size 14 that is 7.7, so 59 fit on
        // a line and the 60th starts the next. At least one per line keeps huge fonts working.
        const float perLine = std::max(1.0f, std::floor(kMaxFlowWidth / (size * 0.55f)));
        int lines = 1;
        float run = 0;
        for (char c : t->text()) {
            if (c == '\n' || ++run > perLine) {
                ++lines;
                run = 0;
            }
        }
        return static_cast<float>(lines) * size * 1.35f + 4;
    }
    if (o.getComponent<RawImage>()) return 200;
    const bool row = rows_.count(o.name()) > 0;
    float sum = 0;
    int shown = 0;
    for (std::size_t i = 0; i < o.childCount(); ++i) {
        const GameObject* c = o.childPtr(i);
        // The same sorts of children that layoutChildren leaves out of the flow; if the two
        // differed, a holder would reserve room for things laid out elsewhere.
        if (!c || !this->shown(*c) || folded(*c) || placementFor(*c) || c->getComponent<RectTransform>() || isLifted(*c))
            continue;
        const float h = intrinsicHeight(*c);
        if (h <= 0) continue;
        // In a row the tallest child decides; in a column the heights add up.
        sum = row ? std::max(sum, h) : sum + h;
        ++shown;
    }
    if (shown > 0 && row) return sum;
    // Three buttons of 34 give 102, plus two gaps and the padding at both ends: 122. A row gets
    // neither.
    if (shown > 0) return sum + kGap * static_cast<float>(shown - 1) + 2 * kPad;
    if (const Image* img = o.getComponent<Image>()) return img->type() == Image::Type::Filled ? 22 : 28;
    return 0;
}

// Works in stages: sort the children into seated and flowed ones, give each a rect in `all`, drop
// what the viewport hides, then list each child and descend into it. pr is the parent's rect in
// canvas units. clip_ is shared by the whole walk, so each call restores it before returning.
void UiLayout::layoutChildren(GameObject& parent, Rect pr, int rootIndex) {
    // Inside a control, plain children share its face side by side (a label, or icon, name, price).
    const bool inControl = parent.getComponent<Selectable>() != nullptr || rows_.count(parent.name()) > 0;
    std::vector<GameObject*> flow;
    std::vector<std::pair<GameObject*, Rect>> placed;
    // What a modal panel lifted out of this holder is laid out here still; the panel's own
    // flow leaves it out.
    const bool modal = isModal(parent);
    // Gathered up front, because lifted children join this holder's own ones below although their
    // real parent is another object.
    std::vector<GameObject*> children;
    for (std::size_t i = 0; i < parent.childCount(); ++i)
        if (GameObject* c = parent.childPtr(i)) {
            if (modal && isLifted(*c)) continue;
            // Recorded on each pass, so an object moved to another ordinary holder gets that one
            // as its new home.
            if (!modal) homes_[c->id()] = Home{c->handle(), parent.handle()};
            children.push_back(c);
        }
    for (const auto& [id, home] : lifted_)
        if (home.get() == &parent)
            if (GameObject* c = homes_[id].object.get()) children.push_back(c);
    // A hugging holder keeps its seat's width and pivot but is no taller than what it shows.
    auto hugged = [&](const GameObject& c, Rect r, float pivotY) {
        // A seat 300 high with 122 of content and pivot 1 moves up by 178 and keeps its top edge;
        // with pivot 0 it keeps its bottom edge.
        if (!hugs_.count(c.name())) return r;
        const float h = std::min(r.height, intrinsicHeight(c));
        r.y += (r.height - h) * pivotY;
        r.height = h;
        return r;
    };
    // The sheet's seat for `c` under this holder (its home, for a lifted one).
    auto placementFor = [&](const GameObject& c) { return this->placementFor(c, &parent); };
    for (GameObject* c : children) {
        if (!shown(*c) || folded(*c) || hiddenByScreen(*c)) continue;
        if (c->getComponent<Renderer>() || c->getComponent<Collider>()) continue;                     // world objects under UI
        if (const Dropdown* d = parent.getComponent<Dropdown>(); d && d->list().get() == c) continue; // placed last
        // Children with a RectTransform are seated in any case; a sheet seat then replaces
        // anchors, pivot and position but not the size.
        if (const auto* rt = c->getComponent<RectTransform>()) {
            UiPlacement p{rt->anchorMin(), rt->anchorMax(), rt->pivot(), rt->anchoredPosition(), rt->sizeDelta()};
            // A sheet entry may seat an element whose transform gives only its size.
            if (const UiPlacement* seat = placementFor(*c))
                p = UiPlacement{seat->anchorMin, seat->anchorMax, seat->pivot, seat->position, rt->sizeDelta()};
            placed.emplace_back(c, hugged(*c, placeInParent(p, pr), p.pivot.y));
        } else if (const UiPlacement* p = placementFor(*c)) {
            placed.emplace_back(c, hugged(*c, placeInParent(*p, pr), p->pivot.y));
        } else {
            // Neither a transform nor a sheet seat: the parent's kind of flow, chosen below, finds
            // the place.
            flow.push_back(c);
        }
    }
    // Flowed and placed children keep their sibling order for drawing.
    std::vector<std::pair<GameObject*, Rect>> all;
    if (inControl && !flow.empty() && packs_.count(parent.name())) {
        // Each label as wide as its words (with room for an icon before them), from the left;
        // what is left over goes to the last.
        float x = pr.x;
        for (std::size_t i = 0; i < flow.size(); ++i) {
            const Text* t = flow[i]->getComponent<Text>();
            const float size = t ? static_cast<float>(std::max(t->fontSize(), 15)) : 15;
            // Five characters at size 15 take 46.5, plus 33 for the icon: 79.5. A child without
            // text gets no width here unless it is the last.
            const float own = t ? static_cast<float>(t->text().size()) * size * 0.62f + size * 2.2f : 0;
            // The cap at the remaining width keeps labels inside the control when the words need
            // more than it has.
            const float w = i + 1 == flow.size() ? std::max(0.0f, pr.x + pr.width - x) : std::min(own, pr.x + pr.width - x);
            all.emplace_back(flow[i], Rect{x, pr.y, w, pr.height});
            x += w;
        }
    } else if (inControl && !flow.empty() && parent.parentPtr() && grids_.count(parent.parentPtr()->name())) {
        // A card: its picture on top as large as the card leaves it, square; its words under it,
        // a line each, in their order.
        constexpr float kLine = 24;
        float lines = 0;
        for (GameObject* c : flow)
            if (!c->getComponent<Image>()) lines += 1;
        // The smaller of the free width and the height left over the words: a 120x160 card with
        // two lines has 108 across and 160 - 12 - 48 - 4 = 96 up, so the picture is 96 square.
        const float side = std::max(0.0f, std::min(pr.width - 2 * kPad, pr.height - 2 * kPad - lines * kLine - kGap));
        // Starts at the upper edge of the text block. In that card this is 54 above the bottom, so
        // the lines sit at 30 and 6, and the picture starts at 58, one gap higher.
        float below = pr.y + kPad + lines * kLine;
        for (GameObject* c : flow) {
            if (c->getComponent<Image>()) {
                all.emplace_back(c, Rect{pr.x + (pr.width - side) / 2, pr.y + pr.height - kPad - side, side, side});
            } else {
                below -= kLine;
                all.emplace_back(c, Rect{pr.x + kPad, below, pr.width - 2 * kPad, kLine});
            }
        }
    } else if (inControl && !flow.empty()) {
        // Equal shares, whatever the children hold.
        const float w = pr.width / static_cast<float>(flow.size());
        for (std::size_t i = 0; i < flow.size(); ++i)
            all.emplace_back(flow[i], Rect{pr.x + w * static_cast<float>(i), pr.y, w, pr.height});
    } else if (auto grid = grids_.find(parent.name()); grid != grids_.end()) {
        // Cards from the top left, as many to a row as fit, then the next row.
        const Vec2 card = grid->second;
        // The last card needs no gap after it, hence the extra gap in the width: 320 with cards
        // 100 wide gives 312 / 104 = 3. A holder narrower than one card still gets one per row.
        const int across = std::max(1, static_cast<int>((pr.width - 2 * kPad + kGap) / (card.x + kGap)));
        int i = 0;
        for (GameObject* c : flow) {
            const float x = pr.x + kPad + static_cast<float>(i % across) * (card.x + kGap);
            // y is a card's lower edge, so the first row already lies a full card height beneath
            // the padding.
            const float y = pr.y + pr.height - kPad - static_cast<float>(i / across + 1) * card.y -
                            static_cast<float>(i / across) * kGap;
            all.emplace_back(c, Rect{x, y, card.x, card.y});
            ++i;
        }
    } else {
        auto column = columns_.find(parent.name());
        const float width = column != columns_.end() ? std::max(0.0f, std::min(pr.width - 2 * kPad, column->second))
                                                     : std::max(0.0f, std::min(pr.width - 2 * kPad, kMaxFlowWidth));
        // A column hugs the left edge; the plain flow is centred.
        const float left = column != columns_.end() ? pr.x + kPad : pr.x + (pr.width - width) / 2;
        const bool scrolls = scrolls_.count(parent.name()) > 0;
        // The offset is kept by name and survives rebuilds. Adding it to top moves the rows up,
        // which brings later ones into view.
        const float turned = scrolls ? scrolled_[parent.name()] : 0;
        float top = pr.y + pr.height - kPad + turned;
        for (GameObject* c : flow) {
            float h = intrinsicHeight(*c);
            if (h <= 0) {
                // Empty holders still get a zero-height slot so what they gain later has a home.
                all.emplace_back(c, Rect{left, top, width, 0});
                // An empty slot takes no gap, so hidden or still empty holders leave no hole in
                // the column.
                continue;
            }
            // A lone picture under a plain holder covers it (faders, backgrounds).
            if (c->getComponent<Image>() && c->childCount() == 0 && flow.size() == 1 && !parent.getComponent<Image>() &&
                !parent.getComponent<Selectable>() && c->getComponent<Image>()->type() == Image::Type::Simple &&
                (parent.parentPtr() == nullptr || parent.getComponent<RectTransform>())) {
                // It takes the full rect, padding included, instead of a strip of its estimated
                // height.
                all.emplace_back(c, pr);
                continue;
            }
            const bool fullWidthBar = c->getComponent<Image>() && c->getComponent<Image>()->type() == Image::Type::Filled;
            const float w = fullWidthBar ? std::min(width, 300.0f) : width;
            all.emplace_back(c, Rect{left + (width - w) / 2, top - h, w, h});
            top -= h + kGap;
        }
        if (scrolls) {
            // turned is part of both terms and cancels out, so the content height does not depend
            // on how far the list is scrolled. Only flowed children count towards it.
            const float content = (pr.y + pr.height - kPad + turned) - top + kPad;
            scrollAreas_.push_back({parent.name(), pr, content});
        }
    }
    all.insert(all.end(), placed.begin(), placed.end());
    // A scrolling list and a mask are viewports: what they hold is cut at their edge.
    const std::optional<Rect> outerClip = clip_;
    // Nested viewports cut each other, so the inner clip cannot reach past the outer one. The
    // parent's own element was listed before this point and is not cut by its own viewport.
    if (scrolls_.count(parent.name()) > 0 || parent.getComponent<RectMask>()) clip_ = clip_ ? intersect(*clip_, pr) : pr;
    if (clip_)
        std::erase_if(all, [&](const auto& entry) {
            // Wholly outside the viewport: left out (empty slots keep their place).
            const Rect& r = entry.second;
            const Rect in = intersect(r, *clip_);
            // Less than half a unit showing counts as hidden. A dropped child takes its whole
            // subtree with it, as the loop below no longer descends into it.
            return r.height > 0 && r.width > 0 && (in.width < 0.5f || in.height < 0.5f);
        });
    // Drawing order follows the siblings, not the way they were placed; being stable, it keeps
    // flowed children ahead of seated ones at equal indices.
    std::stable_sort(all.begin(), all.end(),
                     [](const auto& a, const auto& b) { return a.first->siblingIndex() < b.first->siblingIndex(); });
    for (auto& [c, r] : all) {
        // A filled bar's fill child spans its bar.
        if (parent.getComponent<Image>() == nullptr && c->getComponent<Image>() &&
            c->getComponent<Image>()->type() == Image::Type::Filled && c->childCount() == 0 && flow.size() == 1 &&
            !c->getComponent<RectTransform>() && !placementFor(*c) && parent.parentPtr() != nullptr) {
            // Replaces the flow's narrower, centred strip; 22 is the height intrinsicHeight gives
            // a filled image, kept as a minimum for a flat holder.
            r = Rect{pr.x, pr.y, pr.width, std::max(pr.height, 22.0f)};
        }
        // Listed before its children, so that they draw over it and are hit first.
        elements_.push_back({c->handle(), r, CanvasGroup::effectiveAlpha(*c), rootIndex, isGraphic(*c), clip_, isLifted(*c)});
        // An index rather than a pointer, because elements_ keeps growing and may move.
        if (const Dropdown* d = c->getComponent<Dropdown>(); d && d->isOpen()) openLists_.push_back(elements_.size() - 1);
        layoutChildren(*c, r, rootIndex);
    }
    // Without this, siblings of the parent would be cut by its viewport.
    clip_ = outerClip;
}

// Turns the list under the point; positive lines move towards later rows. The new offset shows at
// the next build. The result is false over no list, or when the offset cannot change.
bool UiLayout::scroll(Vec2 p, float lines) {
    // A list is recorded before the lists inside it, so going backwards finds the innermost one
    // first.
    for (auto it = scrollAreas_.rbegin(); it != scrollAreas_.rend(); ++it) {
        const Rect& r = it->rect;
        if (p.x < r.x || p.y < r.y || p.x > r.x + r.width || p.y > r.y + r.height) continue;
        const float most = std::max(0.0f, it->content - r.height);
        float& turned = scrolled_[it->name];
        const float next = std::clamp(turned + lines * kScrollLine, 0.0f, most);
        // A list already at its end stops here; the wheel is not passed on to a list around it.
        if (next == turned) return false;
        turned = next;
        return true;
    }
    return false;
}

// Gives the visible part of the first active element with this name in drawing order; something
// scrolled wholly out of view has no element and gives nothing.
std::optional<Rect> UiLayout::rectOf(std::string_view name) const {
    for (const UiElement& e : elements_)
        if (const GameObject* o = e.object.get(); o && o->activeInHierarchy() && o->name() == name) return e.shownRect();
    return std::nullopt;
}

// Finds the topmost graphic under the point and returns the nearest control at or above it.
// overUi, when given, separates the two null results: true over a picture or panel without a
// control, false where no UI catches the point.
GameObject* UiLayout::hitTest(Vec2 p, bool* overUi) const {
    if (overUi) *overUi = false;
    for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
        GameObject* o = it->object.get();
        if (!o || !it->graphic || !o->activeInHierarchy()) continue;
        if (!it->shows(p)) continue;
        // Where a canvas group lets raycasts through, the search goes on to what lies beneath.
        if (!CanvasGroup::blocksRaycastsAt(*o)) continue;
        if (overUi) *overUi = true;
        for (GameObject* up = o; up; up = up->parentPtr())
            if (up->getComponent<Selectable>()) return up;
        // The first graphic that blocks ends the search even without a control, so a panel shields
        // the buttons it covers.
        return nullptr;
    }
    return nullptr;
}

} // namespace engine
