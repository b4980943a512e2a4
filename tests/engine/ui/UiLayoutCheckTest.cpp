/*
 * Builds small screens with known layout mistakes and checks that checkLayout names the right
 * element and fault, and that sound screens get none. Helpers place objects by their bottom-left
 * corner in canvas units, 1280 x 720 at the 16:9 ratio used here. A screen goes from a scene tree
 * through UiLayout::build to checkLayout, with text measured by a loaded font. Further tests cover
 * the font widths and contrast ratios, pictures as a background, and how a picture is fitted into
 * a rect.
 */
#include "engine/ui/UiLayoutCheck.h"

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FontMetrics.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace engine;

namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// With both anchors and the pivot at 0, `pos` is the bottom-left corner measured from the parent's
// and `size` is the full size; y grows upwards, so a negative y lies below the window.
Handle<GameObject> rect(const std::string& name, Handle<GameObject> parent, Vec2 pos, Vec2 size) {
    Handle<GameObject> o = GameObject::create(name, parent);
    auto& rt = o->addComponent<RectTransform>();
    rt.setAnchors({0, 0}, {0, 0});
    rt.setPivot({0, 0});
    rt.setAnchoredPosition(pos);
    rt.setSizeDelta(size);
    return o;
}

Handle<GameObject> button(const std::string& name, Handle<GameObject> parent, Vec2 pos, Vec2 size, std::string caption = "Go") {
    Handle<GameObject> b = rect(name, parent, pos, size);
    b->addComponent<Image>();
    b->addComponent<Button>();
    // An empty caption leaves the Label out altogether, which the missing-caption case depends on.
    if (!caption.empty()) {
        Handle<GameObject> l = rect("Label", b, {0, 0}, size);
        l->addComponent<Text>(std::move(caption));
    }
    return b;
}

Handle<GameObject> label(const std::string& name, Handle<GameObject> parent, Vec2 pos, Vec2 size, std::string text,
                         Color color = {0.1f, 0.1f, 0.1f, 1}) {
    Handle<GameObject> o = rect(name, parent, pos, size);
    o->addComponent<Text>(std::move(text)).setColor(color);
    return o;
}

// A window-wide picture, dark in its upper half and light in its lower one.
void backdrop(Handle<GameObject> parent) {
    auto texture = std::make_shared<Texture>();
    texture->width = 16;
    texture->height = 8;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            // Rows run from the top, so rows 0 to 3 are the dark upper half.
            const uint8_t v = y < 4 ? 30 : 235;
            texture->rgba.insert(texture->rgba.end(), {v, v, v, 255});
        }
    auto& raw = rect("Backdrop", parent, {0, 0}, {1280, 720})->addComponent<RawImage>();
    raw.setTexture(texture);
    // The picture is 2:1 and the window 16:9, so Cover scales it by 720 / 8 = 90 to 1440 x 720 and
    // trims the sides; the change from dark to light stays at half height, 360.
    raw.setScaleMode(RawImage::ScaleMode::Cover);
}

// One screen and its expected verdict. An element is named as parent/name, so a label inside Back
// reads Back/Hint.
struct Case {
    const char* name;
    std::function<void(Handle<GameObject> canvas)> build;
    const char* element; // the one element the check must name, or nullptr for a clean screen
    const char* says;    // part of what it must say
};

} // namespace

TEST(UiLayoutCheck, NamesTheElementAndTheFault) {
    FontMetrics font;
    ASSERT_TRUE(font.load(kFont));
    const Case cases[] = {
        {"a clean screen",
         [](Handle<GameObject> c) {
             button("Ok", c, {100, 100}, {200, 40});
             label("Title", c, {100, 300}, {300, 30}, "Hello");
         },
         nullptr, ""},
        {"a label over most of a button",
         [](Handle<GameObject> c) {
             // Cash covers x 16 to 246 and y 680 to 706 of Browser, 230 x 26 of its 240 x 34
             // units, including the centre where a player would click.
             button("Browser", c, {6, 680}, {240, 34});
             label("Cash", c, {16, 676}, {280, 30}, "$ 100");
         },
         "Canvas/Browser", "covered at"},
        {"a button past the window's bottom",
         [](Handle<GameObject> c) {
             button("Done", c, {100, -60}, {200, 40});
         },
         "Canvas/Done", "runs past the window"},
        {"a word wider than its label",
         [](Handle<GameObject> c) {
             // No space to break at, so wrapping cannot help in 30 units.
             label("Rate", c, {100, 100}, {30, 30}, "1234567.89");
         },
         "Canvas/Rate", "a word"},
        {"more lines than the label is high",
         [](Handle<GameObject> c) {
             label("Page", c, {100, 100}, {120, 24}, "one two three four five six seven eight");
         },
         "Canvas/Page", "lines need"},
        {"grey on grey",
         [](Handle<GameObject> c) {
             Handle<GameObject> back = rect("Back", c, {0, 0}, {400, 400});
             back->addComponent<Image>().setColor({0.5f, 0.5f, 0.5f, 1});
             // By the WCAG formula 0.45 grey on 0.5 grey comes to about 1.2 to 1.
             label("Hint", back, {10, 10}, {200, 30}, "Faint", {0.45f, 0.45f, 0.45f, 1});
         },
         "Back/Hint", "contrast"},
        {"two labels on one spot",
         [](Handle<GameObject> c) {
             label("A", c, {100, 100}, {200, 30}, "first");
             label("B", c, {110, 100}, {200, 30}, "second");
         },
         "Canvas/A", "lies over"},
        {"a button without a caption",
         [](Handle<GameObject> c) {
             button("Save", c, {100, 100}, {200, 40}, "");
         },
         "Canvas/Save", "no caption"},
        {"a slider without its label",
         [](Handle<GameObject> c) {
             label("Title", c, {100, 300}, {300, 30}, "Settings");
             // Stands between Title and Music in sibling order, so the slider does not directly
             // follow a text; in the next case it does, and passes.
             rect("Gap", c, {0, 0}, {1, 1})->addComponent<Image>();
             rect("Music", c, {100, 100}, {200, 30}).get()->addComponent<Slider>();
         },
         "Canvas/Music", "no label"},
        {"a slider after its label",
         [](Handle<GameObject> c) {
             label("MusicLabel", c, {100, 140}, {200, 30}, "Music");
             rect("Music", c, {100, 100}, {200, 30}).get()->addComponent<Slider>();
         },
         nullptr, ""},
        {"a button behind a window-wide modal",
         [](Handle<GameObject> c) {
             button("Under", c, {100, 100}, {200, 40});
             Handle<GameObject> modal = rect("Modal", c, {0, 0}, {1280, 720});
             modal->addComponent<Image>().setColor({0.9f, 0.9f, 0.9f, 1});
             button("Close", modal, {500, 300}, {200, 40});
         },
         nullptr, ""},
        {"a button wholly under an opaque window",
         [](Handle<GameObject> c) {
             button("Icon", c, {100, 100}, {200, 40});
             // The window spans 50 to 650 by 50 to 450 and hides Icon whole, which is no fault,
             // unlike the part cover of Browser above.
             Handle<GameObject> win = rect("Window", c, {50, 50}, {600, 400});
             win->addComponent<Image>().setColor({1, 1, 1, 1});
         },
         nullptr, ""},
        // An ad's place is no window the player closes: what it hides stays hidden.
        {"a button wholly under an ad's place",
         [](Handle<GameObject> c) {
             button("Buy", c, {500, 10}, {200, 40});
             // Buy lies whole inside 406 to 874 by 0 to 60, as Icon did inside its window; the
             // verdict turns on the name AdBanner being listed under adSpaces.
             Handle<GameObject> ad = rect("AdBanner", c, {406, 0}, {468, 60});
             ad->addComponent<Image>().setColor({0.93f, 0.9f, 0.72f, 1});
         },
         "Canvas/Buy", "covered at"},
        {"a label under an ad's place",
         [](Handle<GameObject> c) {
             label("Date", c, {500, 10}, {120, 30}, "1/2/2026");
             Handle<GameObject> ad = rect("AdBanner", c, {406, 0}, {468, 60});
             ad->addComponent<Image>().setColor({0.93f, 0.9f, 0.72f, 1});
             label("Label", ad, {0, 0}, {468, 60}, "Test Ad: banner");
         },
         "Canvas/Date", "lies over"},
        {"a coloured plate with nothing on it",
         [](Handle<GameObject> c) { rect("Plate", c, {100, 100}, {300, 30}); },
         "Canvas/Plate", "nothing on it"},
        {"a loading bar's track before its fill has grown",
         [](Handle<GameObject> c) {
             Handle<GameObject> track = rect("Plate", c, {100, 100}, {300, 30});
             auto& fill = rect("Fill", track, {0, 0}, {300, 30})->addComponent<Image>();
             fill.setType(Image::Type::Filled);
             // Amount 0 draws no fill, yet the image still counts as content, so Plate with its
             // colour from the sheet is not reported as empty.
             fill.setFillAmount(0);
         },
         nullptr, ""},
    };
    const std::filesystem::path sheet = std::filesystem::temp_directory_path() / "hr_layout_check_ads.json";
    // One sheet serves the whole table: its entries go by name, so they touch just the cases that
    // build an AdBanner or a Plate.
    std::ofstream(sheet) << R"({"placements": {}, "adSpaces": ["AdBanner"], "panels": {"Plate": [0.2, 0.2, 0.25, 1]}})";
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Engine engine;
        Handle<GameObject> canvas = GameObject::create("Canvas");
        canvas->addComponent<Canvas>();
        k.build(canvas);
        UiLayout layout;
        ASSERT_TRUE(layout.loadSheet(sheet));
        layout.build(engine.scenes(), 16.0f / 9.0f);
        const auto faults = checkLayout(layout, font);
        std::string all;
        for (const auto& f : faults) all += f.element + " " + f.what + "\n";
        if (!k.element) {
            EXPECT_TRUE(faults.empty()) << all;
            continue;
        }
        const bool named = std::any_of(faults.begin(), faults.end(), [&](const LayoutFault& f) {
            return f.element == k.element && f.what.find(k.says) != std::string::npos;
        });
        EXPECT_TRUE(named) << all;
    }
    std::filesystem::remove(sheet);
}

TEST(UiLayoutCheck, MeasuresWithTheFontAndRatesContrastLikeWcag) {
    FontMetrics font;
    // A failed load must leave the object usable: unloaded, measuring 0, and still able to load
    // the real font below.
    EXPECT_FALSE(font.load("/nonexistent/font.ttf"));
    EXPECT_FALSE(font.loaded());
    EXPECT_EQ(font.measure("abc", 20), 0);
    ASSERT_TRUE(font.load(kFont));
    // Twice the size, twice the width; a longer text is wider; a broken UTF-8 byte still counts.
    EXPECT_NEAR(font.measure("Mining", 40), 2 * font.measure("Mining", 20), 0.01);
    EXPECT_GT(font.measure("Mining manager", 20), font.measure("Mining", 20));
    EXPECT_GT(font.measure("a\xff", 20), font.measure("a", 20));

    // The ratio is (lighter + 0.05) / (darker + 0.05) in relative luminance: 1.05 / 0.05 = 21 for
    // black and white, and about 1.05 / 0.765 = 1.4 for the green below.
    EXPECT_NEAR(contrastRatio({0, 0, 0, 1}, {1, 1, 1, 1}), 21, 0.01);
    EXPECT_NEAR(contrastRatio({1, 1, 1, 1}, {1, 1, 1, 1}), 1, 0.01);
    // Pure green on white fails the body-text bar.
    EXPECT_LT(contrastRatio({0, 1, 0, 1}, {1, 1, 1, 1}), 4.5f);
}

TEST(UiLayoutCheck, AHeadingOnAPictureIsRatedAgainstThePixelsUnderIt) {
    FontMetrics font;
    ASSERT_TRUE(font.load(kFont));
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "hr_ui_check_picture_test";
    std::filesystem::create_directories(dir);
    // A page colour the check would take for the background were the picture not there.
    std::ofstream(dir / "sheet.json") << R"({"placements": {}, "panels": {"Canvas": [0.9, 0.9, 0.9, 1]}})";
    struct Probe {
        const char* where;
        Vec2 at;
        bool fault;
    };
    // The heading is 60 high, so it spans 600 to 660 or 100 to 160, clear of the change at 360.
    // White on grey 30 rates about 17 to 1, on grey 235 about 1.2; against the sheet's page colour
    // both would fail.
    for (const Probe& p : {Probe{"on the dark half", {400, 600}, false}, Probe{"on the light half", {400, 100}, true}}) {
        SCOPED_TRACE(p.where);
        Engine engine;
        Handle<GameObject> canvas = GameObject::create("Canvas");
        canvas->addComponent<Canvas>();
        backdrop(canvas);
        label("Heading", canvas, p.at, {400, 60}, "HASHROOM", Color::white());
        UiLayout layout;
        ASSERT_TRUE(layout.loadSheet(dir / "sheet.json"));
        layout.build(engine.scenes(), 16.0f / 9.0f);
        const auto faults = checkLayout(layout, font);
        std::string all;
        for (const auto& f : faults) all += f.element + " " + f.what + "\n";
        EXPECT_EQ(!faults.empty(), p.fault) << all;
        if (p.fault) {
            EXPECT_NE(all.find("Canvas/Heading"), std::string::npos) << all;
        }
    }
    std::filesystem::remove_all(dir);

    // Where a picture lands: fitted in its proportions, or covering the rect with its middle.
    Engine engine;
    RawImage& raw = GameObject::create("Picture")->addComponent<RawImage>();
    auto wide = std::make_shared<Texture>();
    wide->width = 200;
    wide->height = 100;
    raw.setTexture(wide);
    // A new RawImage fits: 200 x 100 shrinks by half to 100 x 50, and the spare 50 units split
    // into 25 below and 25 above.
    const RawImage::Placement fit = raw.placeIn({0, 0, 100, 100});
    EXPECT_EQ(fit.area, (Rect{0, 25, 100, 50}));
    EXPECT_EQ(fit.uv, (Rect{0, 0, 1, 1}));
    raw.setScaleMode(RawImage::ScaleMode::Cover);
    // Cover keeps the full height, so the picture is 200 wide for 100 units; the middle half
    // shows, from u = 0.25 with width 0.5.
    const RawImage::Placement cover = raw.placeIn({0, 0, 100, 100});
    EXPECT_EQ(cover.area, (Rect{0, 0, 100, 100}));
    EXPECT_EQ(cover.uv, (Rect{0.25f, 0, 0.5f, 1}));
    EXPECT_FALSE(raw.meanColor({0, 0, 1, 1}).has_value()) << "no pixels, no colour";
}
