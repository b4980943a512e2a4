#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "framework/core/SharedEnums.h"
#include "framework/core/SharedUtils.h"

using engine::LogCapture;
using engine::LogLevel;

namespace {

TEST(SharedUtilsTest, ErrorWordsInServerReplies) {
    struct Case {
        const char* reply;
        bool pbIgnoring, pb, ah;
    };
    const std::vector<Case> cases{
        {"Request FAILED", false, true, true},
        {"failed", false, true, true},
        {"Invalid signature", true, true, true},
        {"Sorry, no project", true, true, true},
        {"Version MisMatch", true, true, true},
        {"failed: invalid id", true, true, true},
        {"{\"Data\": []}", false, false, false},
        {"", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(SharedUtils::HasError_PB(c.reply, true), c.pbIgnoring);
        EXPECT_EQ(SharedUtils::HasError_PB(c.reply, false), c.pb);
        EXPECT_EQ(SharedUtils::HasError_AH(c.reply), c.ah);
    }
}

TEST(SharedUtilsTest, LogOperationsWriteInfoWithTheirPrefixOnlyWhenEnabled) {
    using Show = void (*)(std::string_view);
    struct Case {
        Show show;
        const char* line;
    };
    const std::vector<Case> cases{
        {SharedUtils::ShowMessage_PB, "Playbase: hello"}, {SharedUtils::ShowWarning_PB, "Playbase: hello"},
        {SharedUtils::ShowError_PB, "Playbase: hello"},   {SharedUtils::ShowMessage_AH, "Yieldwise: hello"},
        {SharedUtils::ShowWarning_AH, "Yieldwise: hello"}, {SharedUtils::ShowError_AH, "Yieldwise: hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        LogCapture log;
        SharedUtils::EnableLogs = false;
        c.show("hello");
        EXPECT_TRUE(log.lines().empty());
        SharedUtils::EnableLogs = true;
        c.show("hello");
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, LogLevel::Info);
        EXPECT_EQ(log.lines()[0].text, c.line);
    }
}

TEST(SharedUtilsTest, EnumNamesTravelExactly) {
    EXPECT_EQ(EnumName(Platforms::UDP), "UDP");
    EXPECT_EQ(EnumName(Brands::Amberfield), "Amberfield");
    EXPECT_EQ(EnumName(Scenes::GamePlay), "GamePlay");
    EXPECT_EQ(EnumName(static_cast<AdTypes>(0)), "") << "AdTypes has no value 0";
    EXPECT_EQ(EnumFromName<AdTypes>("INTERSTITIALVIDEO"), AdTypes::INTERSTITIALVIDEO);
    EXPECT_EQ(EnumFromName<PlacementNames>("LevelComplete"), PlacementNames::LevelComplete);
    EXPECT_FALSE(EnumFromName<PlacementNames>("levelcomplete")) << "names are case-sensitive";
    EXPECT_FALSE(EnumFromName<Platforms>(""));
}

} // namespace
