#pragma once
// Where every shown UI element lands on screen, in one pass over the loaded scenes: rect
// transforms resolved through the whole parent chain, canvas sort order, sibling order, canvas-
// group opacity. Elements without a rect transform take their place from the layout sheet (by
// "Parent/Name" or "Name"), else flow in a column inside their parent, so screens built as plain
// object trees still read and click. Canvas units: origin at the bottom left, y up; the canvas
// is `referenceHeight` units high and as wide as the window's aspect allows.

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/ObjectId.h"
#include "engine/ui/Rect.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class SceneManager;

struct UiElement {
    Handle<GameObject> object;
    Rect rect;           // canvas units
    float alpha = 1;     // canvas groups multiplied down
    int rootIndex = 0;   // which UI root it belongs to (draw order of roots)
    bool graphic = true; // false for plain holders, laid out only to place what they hold
    // The viewport that cuts it (a scrolling list's holder, a RectMask), canvas units; none
    // when nothing does. What lies outside is neither drawn nor clicked.
    std::optional<Rect> clip;
    // Moved into a modal panel from where it was laid out before (a guide pointing at it): it
    // keeps its place and the window rings it.
    bool lifted = false;

    /// The part of `rect` inside `clip` (all of it when nothing cuts it; zero-sized when none).
    Rect shownRect() const;
    /// Whether `point` lies on the shown part.
    bool shows(Vec2 point) const;
};

/// The overlap of two rects; zero-sized (at the nearer corner) when they do not meet.
Rect intersect(Rect a, Rect b);

struct UiPlacement {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position{0, 0};
    Vec2 size{100, 30};
};

class UiLayout {
public:
    /// Canvas height in units; the UI scales with the window's height.
    static constexpr float kReferenceHeight = 720;

    /// Reads the layout sheet (JSON: {"placements": {"Name": {anchorMin, anchorMax, pivot,
    /// position, size}}, "world": ["Name", ...], "hiddenWhile": {"Screen": ["Parent/Name", ...]},
    /// "heights": {"Name": units}, "scrolls": ["Name", ...], "designedHeights": {"Root": units},
    /// "modalPanels": ["Name", ...]});
    /// a missing or broken sheet logs and leaves
    /// every element to the flow.
    bool loadSheet(const std::filesystem::path& file);
    void setPlacement(std::string key, UiPlacement placement) { placements_[std::move(key)] = placement; }

    /// Lays out the shown UI of every loaded scene (the survivors' scene on top) for a window
    /// of the given aspect (width / height).
    void build(SceneManager& scenes, float aspect);
    /// Lays out one tree alone as a screen of `canvas` units (a canvas drawn into a texture):
    /// its root is shown even while switched off, what lies under it by its own flags.
    void buildTree(GameObject& root, Vec2 canvas);
    /// Whether an element of the last build is shown (its flags up to the laid-out tree's root).
    bool shown(const GameObject& object) const;
    const std::vector<UiElement>& elements() const { return elements_; }
    Vec2 canvasSize() const { return canvas_; }

    /// Backdrop colour the sheet gives a plain holder ("panels": {"Name": [r, g, b, a]}), if any.
    std::optional<Color> panelColor(const GameObject& object) const;
    /// Whether a label is drawn on a light plate of its own (plain labels over the room); not on a
    /// control's face, over a panel, or centred on its parent's picture (a card). The renderer
    /// draws it and the layout check reads contrast against it.
    bool labelOnPlate(const GameObject& label) const;

    /// Tint the sheet gives pictures by object or sprite name ("tints"), if any.
    std::optional<Color> tintFor(const GameObject& object, const std::string& spriteName) const;

    /// Canvas rect of the first laid-out element named `name` (the part a viewport leaves of
    /// it: where the player sees it), or none.
    std::optional<Rect> rectOf(std::string_view name) const;

    /// The control a pointer at `point` reaches: the topmost element under it that catches
    /// rays decides; its nearest selectable (itself or above) is returned, or nullptr when the
    /// point is on plain UI or on nothing. `overUi` tells whether any UI caught the point.
    GameObject* hitTest(Vec2 point, bool* overUi = nullptr) const;

    /// Scrolls the list under `point` (a holder the sheet names in "scrolls") by `lines` (positive
    /// shows what lies further down), kept between its top and its end; true when it moved. The
    /// next `build` lays it out there: a wheel over a list turns it.
    bool scroll(Vec2 point, float lines);

    /// Closes every drop-down list the last build showed open, except the one `keep` is (or sits
    /// in); true when any closed. A click elsewhere or Escape dismisses an open list this way.
    bool closeOpenLists(const GameObject* keep = nullptr);

    /// Keyboard focus. Moves it to the next control (the previous one with `backwards`) of the
    /// topmost screen, wrapping round: an open list's rows, else the controls of the modal panel
    /// drawn last (the sheet's "modalPanels"), else every control; of those only the ones that
    /// take input where a click at their middle reaches them, in drawing order. Focus on
    /// something no longer among them goes on from the nearest one above it (a list's control).
    /// In a scrolling list the focused row is turned into view, and leaving the list past its
    /// shown rows turns it a line first. Works on the last build; false when there is nothing
    /// to focus.
    bool moveFocus(bool backwards = false);
    /// The focused control, when the last build offers it (or the nearest one above it), else nullptr.
    GameObject* focused() const;
    /// Presses the focused control as a click would: a button clicks, a toggle flips, a drop-down
    /// opens (focus going to its chosen row) or closes; true when something was pressed.
    bool pressFocused();
    /// Moves the focused slider a twentieth of its range (a whole step at least when it keeps
    /// to whole numbers) up, or down with `down`; true when it moved.
    bool nudgeFocused(bool down);
    void clearFocus() { focus_ = {}; }

    /// True for a place the sheet's "adSpaces" name (an ad's view stands there): what it hides is
    /// hidden from the player for good, not stacked under a window they will close.
    bool isAdSpace(const GameObject& object) const;

    /// True for an object that roots a screen-space UI tree (see the file comment).
    static bool isUiRoot(const GameObject& object);

private:
    void addRoot(GameObject& root, std::vector<std::pair<int, GameObject*>>& roots, int order);
    void layoutChildren(GameObject& parent, Rect parentRect, int rootIndex);
    // The sheet's seat for `object` as a child of `under` (its own parent when none is given).
    const UiPlacement* placementFor(const GameObject& object, const GameObject* under = nullptr) const;
    float intrinsicHeight(const GameObject& object) const;

    bool isGraphic(const GameObject& object) const;
    std::map<std::string, UiPlacement, std::less<>> placements_;
    std::map<std::string, Color, std::less<>> panels_;
    std::map<std::string, Color, std::less<>> tints_;
    std::map<std::string, float, std::less<>> columns_;         // holders whose flow is a left column this wide
    std::map<std::string, bool, std::less<>> rows_;             // holders whose children stand side by side
    std::map<std::string, float, std::less<>> heights_;         // flowed elements given their own height
    std::map<std::string, bool, std::less<>> hugs_;             // placed holders only as tall as what they hold
    std::map<std::string, bool, std::less<>> packs_;            // rows whose labels stand at their own widths
    std::map<std::string, Vec2, std::less<>> grids_;            // holders whose controls stand as cards of this size
    std::map<std::string, float, std::less<>> designedHeights_; // roots built for another canvas height
    // Lists taller than their holder: how far each is turned, and where each stood last build.
    std::map<std::string, bool, std::less<>> scrolls_;
    std::map<std::string, float, std::less<>> scrolled_;
    struct ScrollArea {
        std::string name;
        Rect rect;
        float content = 0;
    };
    std::vector<ScrollArea> scrollAreas_;
    // The list `o` lies in (the nearest above it), if any.
    const ScrollArea* scrollAreaOf(const GameObject* o) const;
    // While the key object is shown, these ("Parent/Name" or "Name") are not laid out: a
    // screen that covers the window takes the room's overlay off with it.
    std::map<std::string, std::vector<std::string>, std::less<>> hiddenWhile_;
    std::vector<std::string> hiddenNow_;
    bool hiddenByScreen(const GameObject& object) const;
    std::vector<UiElement> elements_;
    std::optional<Rect> clip_; // the viewport around what is being laid out
    // Open drop-downs (their element's index): their lists go on top once everything is placed.
    std::vector<std::size_t> openLists_;
    void placeOpenLists();
    // What Tab walks through (see moveFocus), found once per build.
    std::vector<std::string> modalPanels_;
    std::vector<std::string> adSpaces_;
    bool isModal(const GameObject& object) const;
    // Where each element was last laid out outside a modal panel, and of those the ones a modal
    // panel holds now: they are laid out at home, not in the panel's flow.
    struct Home {
        Handle<GameObject> object, parent;
    };
    std::unordered_map<ObjectId, Home> homes_;
    std::unordered_map<ObjectId, Handle<GameObject>> lifted_;
    void findLifted();
    bool isLifted(const GameObject& object) const { return lifted_.count(object.id()) > 0; }
    mutable std::vector<Handle<GameObject>> focusables_;
    mutable bool focusablesFound_ = false;
    Handle<GameObject> focus_;
    void findFocusables() const;
    // Index in focusables_ of `o` or its nearest listed ancestor, or -1.
    int focusIndex(const GameObject* o) const;
    Vec2 canvas_{1280, 720};
    const GameObject* tree_ = nullptr; // the root buildTree laid out; none after build
};

/// Resolves a placement inside `parent` the way a rect transform does: the anchor box sampled
/// at the pivot, plus the position; the size beyond the anchors' span.
Rect placeInParent(const UiPlacement& p, Rect parent);

} // namespace engine
