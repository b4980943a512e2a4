// Animators from data: triggers start clips, clips move their tracks on the animator's clock and
// raise their end event, and broken descriptions are refused with a reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/time/Time.h"
#include "engine/ui/CanvasGroup.h"

using namespace engine;

namespace {

// Shared description for the tests below. "Hidden" has length 0, so it applies opacity 0 at once,
// while "Show" takes one second. A track without "path" moves the animator's own object; "path":
// "Card" names the child. A track without "from" starts at the property's current value, which is
// why the scale runs from 1 to 2.
const char* kPanel = R"({
  "updateMode": "UnscaledTime", "defaultClip": "Hidden",
  "clips": [
    {"name": "Hidden", "length": 0, "tracks": [{"property": "opacity", "to": 0}]},
    {"name": "Show", "length": 1, "endEvent": "OnShown",
     "tracks": [{"property": "opacity", "to": 1},
                {"path": "Card", "property": "position", "from": [0, -100, 0], "to": [0, 0, 0]},
                {"path": "Card", "property": "scale", "to": [2, 2, 1]}]}
  ],
  "triggers": {"Show": "Show", "Hide": "Hidden"}
})";

class Animators : public ::testing::Test {
protected:
    // Declared first, so the engine exists before SetUp creates objects and goes last when the
    // fixture is torn down.
    Engine engine;
    Handle<GameObject> panel;
    Handle<GameObject> card;
    // Raw pointers into components that live on the panel. They are valid only while the panel is,
    // so a test that destroys it must not touch them afterwards.
    Animator* animator = nullptr;
    CanvasGroup* group = nullptr;
    std::vector<std::string> events;
    void SetUp() override {
        panel = GameObject::create("Panel");
        card = GameObject::create("Card", panel);
        group = &panel->addComponent<CanvasGroup>();
        // Halfway between the clips' end values, so the default clip must visibly pull it to 0.
        group->setAlpha(0.5f);
        animator = &panel->addComponent<Animator>();
        animator->setController(AnimatorController::fromJson(kPanel, "panel"));
        ASSERT_TRUE(animator->controller());
        // Both callbacks append to one list with different prefixes, so a test can check their
        // order as well as their presence.
        animator->onAnimationEvent.subscribe([this](const std::string& e) { events.push_back("event " + e); });
        animator->onClipEnd.subscribe([this](const std::string& c) { events.push_back("end " + c); });
    }
};

TEST_F(Animators, DefaultClipThenATriggeredClipWithItsEndEvent) {
    // One frame is enough to start and finish the default clip, since its length is 0.
    engine.step(1.0 / 60);
    EXPECT_FLOAT_EQ(group->alpha(), 0.0f); // zero-length default clip
    EXPECT_EQ(events, std::vector<std::string>{"end Hidden"});
    events.clear();

    animator->setTrigger("Show");
    // setTrigger only queues the trigger. The clip changes when the next frame takes it.
    EXPECT_TRUE(animator->hasPendingTrigger());
    engine.step(1.0 / 60); // taken: starts at its first values
    EXPECT_EQ(animator->currentClip(), "Show");
    // The frame that takes the trigger shows the clip at time 0 and does not yet advance it, hence
    // exactly the "from" value.
    EXPECT_FLOAT_EQ(card->transform().localPosition().y, -100.0f);
    engine.runFor(0.5);
    // Half of a one-second clip gives about 0.5. The tolerance leaves room for one frame, 1/60 or
    // about 0.017.
    EXPECT_NEAR(group->alpha(), 0.5f, 0.02f);
    EXPECT_NEAR(card->transform().localScale().x, 1.5f, 0.02f);
    EXPECT_TRUE(events.empty());
    // 0.5 + 0.6 = 1.1 seconds, past the length of 1, so the tracks rest exactly on their "to"
    // values.
    engine.runFor(0.6);
    EXPECT_FLOAT_EQ(group->alpha(), 1.0f);
    EXPECT_FLOAT_EQ(card->transform().localPosition().y, 0.0f);
    EXPECT_FALSE(animator->isPlaying());
    // The clip's own end event comes before the general end notice.
    EXPECT_EQ(events, (std::vector<std::string>{"event OnShown", "end Show"}));
}

// Runs "Show" for one real second at time scale 0.1 under each update mode. Unscaled time finishes
// the clip at alpha 1, while "Normal" advances only 1 x 0.1 = 0.1 seconds, so alpha reaches 0.1.
TEST_F(Animators, TheClockIsTheControllers) {
    struct Case {
        const char* mode;
        float alphaAfterOneRealSecond;
    };
    for (Case c : {Case{"UnscaledTime", 1.0f}, Case{"Normal", 0.1f}}) {
        SCOPED_TRACE(c.mode);
        std::string json = kPanel;
        // 12 is the length of "UnscaledTime", so just that word is swapped and the JSON around it
        // stays valid.
        json.replace(json.find("UnscaledTime"), 12, c.mode);
        animator->setController(AnimatorController::fromJson(json, "panel"));
        // The new controller plays its default clip here, which brings alpha back to 0 after the
        // previous case.
        engine.step(1.0 / 60);
        Time::setTimeScale(0.1f);
        animator->setTrigger("Show");
        engine.step(1.0 / 60);
        engine.runFor(1.0);
        EXPECT_NEAR(group->alpha(), c.alphaAfterOneRealSecond, 0.02f);
        // The time scale is global and would carry over into the next case and later tests.
        Time::setTimeScale(1);
    }
}

TEST_F(Animators, ATriggerDuringAClipCutsItOffFromWhereItIs) {
    engine.step(1.0 / 60);
    animator->setTrigger("Show");
    engine.runFor(0.5);
    const float midway = group->alpha();
    animator->setTrigger("Hide");
    // The same frame both takes the trigger and finishes the zero-length clip, so alpha drops
    // straight from about 0.5 to 0.
    engine.step(1.0 / 60);
    EXPECT_FLOAT_EQ(group->alpha(), 0.0f);
    EXPECT_GT(midway, 0.3f);
    EXPECT_EQ(events.back(), "end Hidden");
    // A clip that is cut off does not raise its end event.
    EXPECT_EQ(std::count(events.begin(), events.end(), "event OnShown"), 0);
}

TEST_F(Animators, UnknownTriggersAndBrokenDescriptionsAreRefused) {
    {
        LogCapture log;
        animator->setTrigger("Dance");
        EXPECT_FALSE(animator->hasPendingTrigger());
        EXPECT_TRUE(log.contains(LogLevel::Warning, "no trigger \"Dance\""));
    }
    struct Case {
        const char* json;
        const char* why;
    };
    // Each row pairs a description with a part of the warning it must cause, so a refusal for some
    // other reason fails the test.
    const std::vector<Case> cases = {
        {"[1, 2]", "not a JSON object"},
        {R"({"clips": 3})", "needs a \"clips\" array"},
        {R"({"clips": [{"name": "A", "length": -1}]})", "\"length\" must be"},
        {R"({"clips": [{"name": "A", "tracks": [{"property": "colour", "to": 1}]}]})", "unknown property"},
        {R"({"clips": [{"name": "A", "tracks": [{"property": "position", "to": 1}]}]})", "valid \"to\""},
        {R"({"clips": [{"name": "A"}], "triggers": {"Go": "B"}})", "trigger 'Go' names no clip"},
        {R"({"clips": [{"name": "A"}], "updateMode": "Fast"})", "updateMode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // A fresh capture per row, so a warning from an earlier row cannot satisfy this one.
        LogCapture log;
        EXPECT_FALSE(AnimatorController::fromJson(c.json, "bad"));
        EXPECT_TRUE(log.contains(LogLevel::Warning, c.why));
    }
}

TEST_F(Animators, AListenerMayDestroyTheAnimatedObject) {
    engine.step(1.0 / 60);
    // The listener runs in the middle of the animator's own update, with the end notice for "Show"
    // still due. The animator has to cope with its object being destroyed at that point.
    animator->onAnimationEvent.subscribe([this](const std::string&) { GameObject::destroy(panel); });
    animator->setTrigger("Show");
    engine.runFor(1.2);
    // Only the handle may be used here, as it turns false once its object is gone.
    EXPECT_FALSE(panel);
}

} // namespace
