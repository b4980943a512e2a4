// The rate graph: labels, dot positions, line angles and redrawing.

#include "tests/game/computer/ComputerRoom.h"

#include "engine/text/Format.h"
#include "engine/ui/RectTransform.h"

using namespace gametest;

namespace {

// What a test can read back from the graph. dots and dotTexts share an index, as do angles and
// lineSizes, and line i joins dots i and i + 1.
struct Drawn {
    std::vector<engine::Vec2> dots;
    std::vector<std::string> dotTexts;
    std::vector<float> angles;
    std::vector<engine::Vec2> lineSizes;
};

// Collects the drawn objects in child order, which is what makes those indexes match.
Drawn drawing(GraphGenerator& g) {
    Drawn d;
    engine::GameObject& area = g.graphContainer->gameObject();
    // Starts at 1 because child 0 is the background.
    for (std::size_t i = 1; i < area.childCount(); ++i) {
        engine::GameObject& o = *area.childPtr(i);
        // Objects of an earlier drawing can still be children while they wait to be destroyed, so
        // they are left out.
        if (o.isMarkedForDestroy()) continue;
        auto* rect = o.getComponent<engine::RectTransform>();
        if (o.name() == "dotConnection") {
            d.angles.push_back(o.transform().localEulerAngles().z);
            d.lineSizes.push_back(rect->sizeDelta());
        } else {
            // Whatever is not a connection is taken as a dot and must carry a text below it.
            d.dots.push_back(rect->anchoredPosition());
            d.dotTexts.push_back(o.getComponentInChildren<engine::Text>(true)->text());
        }
    }
    return d;
}

std::string label(const engine::Handle<engine::RectTransform>& r) { return r->gameObject().getComponent<engine::Text>()->text(); }

// Heights are measured against the top label: 150 / 255.5 × 300 = 176.1. The middle label is half
// the top one, 127.75.
TEST_F(ComputerRoom, FiveRatesInA300HighArea) {
    enterRoom();
    GraphGenerator& g = graph();
    // The expected heights hold only for an area 300 high, so another size ends the test here.
    ASSERT_FLOAT_EQ(g.graphContainer->size().y, 300);
    g.ShowGraph({150, 100.7f, 180.5f, 205.5f, 200});
    EXPECT_EQ(label(g.VerticalSide[0]), "255.50");
    EXPECT_EQ(label(g.VerticalSide[1]), "127.75");
    EXPECT_EQ(label(g.VerticalSide[2]), "90.70");
    const Drawn d = drawing(g);
    const engine::Vec2 expected[] = {{80, 176.1f}, {260, 118.2f}, {480, 211.9f}, {680, 241.3f}, {800, 234.8f}};
    ASSERT_EQ(d.dots.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(d.dots[i].x, expected[i].x) << i;
        EXPECT_NEAR(d.dots[i].y, expected[i].y, 0.05f) << i;
    }
    EXPECT_EQ(d.dotTexts, (std::vector<std::string>{"150", "100.7", "180.5", "205.5", "200"}));
    ASSERT_EQ(d.angles.size(), 4u);
    // Angles run from 0 to 360, so a falling line lies between 270 and 360: 57.9 down over 180
    // across is about 342.
    EXPECT_GT(d.angles[0], 270); // falling
    EXPECT_LT(d.angles[0], 360);
    EXPECT_GT(d.angles[1], 0);
    EXPECT_LT(d.angles[1], 90);
    // The line's width is the distance between its two dots, about 189 here, and its height is the
    // stroke of 3.
    EXPECT_NEAR(d.lineSizes[0].x, (expected[1] - expected[0]).length(), 0.1f);
    EXPECT_FLOAT_EQ(d.lineSizes[0].y, 3);

    // The dates are the save's five game days, in the short form.
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(label(g.HorizontalSide[i]), save().Dates[i]) << i;
}

TEST_F(ComputerRoom, EqualRatesDrawAFlatLineAndRedrawingKeepsOnlyTheBackground) {
    enterRoom();
    GraphGenerator& g = graph();
    g.ShowGraph({150, 100.7f, 180.5f, 205.5f, 200});
    // Gives the engine time to remove destroyed objects, because the child count below includes
    // those still waiting.
    engine.runFor(0.05);
    g.ShowGraph({120, 120, 90});
    engine.runFor(0.05);
    engine::GameObject& area = g.graphContainer->gameObject();
    // The background, three dots and the two lines between them; nothing may remain from the
    // five-rate drawing.
    ASSERT_EQ(area.childCount(), 1u + 3 + 2);
    EXPECT_EQ(area.childPtr(0)->name(), "GraphBackground");
    const Drawn d = drawing(g);
    // Equal heights must give exactly 0, not 360.
    EXPECT_EQ(d.angles[0], 0);
    EXPECT_GT(d.angles[1], 270);

    struct Dir {
        engine::Vec2 v;
        float degrees;
    };
    // Includes a downward diagonal, which must come out as 315 and not -45, and the zero vector,
    // which has no direction and gives 0.
    const Dir dirs[] = {{{1, 0}, 0}, {{0, 1}, 90}, {{-1, 0}, 180}, {{0, -1}, 270}, {{1, -1}, 315}, {{0, 0}, 0}, {{3, 3}, 45}};
    for (const Dir& dir : dirs)
        EXPECT_NEAR(GraphGenerator::GetAngleFromVectorFloat(dir.v), dir.degrees, 1e-4f) << dir.v.x << "," << dir.v.y;
}

// Draws once with good dates, spoils two of them and draws again, to show that a bad date affects
// its own label only.
TEST_F(ComputerRoom, AnUnreadableGameDateLeavesItsLabelAndSaysSo) {
    enterRoom();
    GraphGenerator& g = graph();
    g.ShowGraph({1, 2, 3, 4, 5});
    const std::string before = label(g.HorizontalSide[2]);
    // Makes two different failures: entry 2 has text that is no date, and after the removal four
    // dates remain, so label 4 has none.
    save().Dates[2] = "not a date";
    save().Dates.pop_back();
    g.ShowGraph({1, 2, 3, 4, 5});
    // A readable date next to the bad one is still written.
    EXPECT_EQ(label(g.HorizontalSide[1]), save().Dates[1]);
    EXPECT_EQ(label(g.HorizontalSide[2]), before) << "left as the last drawing wrote it";
    EXPECT_TRUE(log.contains("cannot read the game date \"not a date\""));
    EXPECT_TRUE(log.contains("no game date for label 4"));
}

} // namespace
