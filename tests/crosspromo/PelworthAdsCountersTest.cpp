// Rotation of the kind lists and the small utilities, without a server: positions, reshuffles
// and the rating texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "crosspromo/PelworthAds.h"
#include "crosspromo/PelworthUtils.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"

namespace crosspromo::test {
namespace {

TEST(PelworthAdsCountersTest, TheLastPositionReshufflesWithTheNextSeedVideosOnlyWrap) {
    engine::Engine engine;
    PelworthAds ads;
    // Three entries make the indices 0 to 2 in the lists below valid.
    ads.adData.resize(3);
    ads.IconAds = {2, 0, 1};
    ads.VideoAds = ads.NativeVideoAds = {1, 2};
    // Two steps take the position from 0 to 2, the last of three. Only the next step goes past the
    // end, back to 0 with a reshuffle.
    for (int i = 0; i < 2; ++i) ads.SetNextAdCounter(AdTypes::ICON);
    EXPECT_EQ(ads.currentIcon, 2);
    EXPECT_EQ(ads.IconAds, (std::vector<int32_t>{2, 0, 1})) << "no reshuffle before the end";
    ads.SetNextAdCounter(AdTypes::ICON);
    std::vector<int32_t> expected{2, 0, 1};
    // The shuffle works in place, so the expected order has to start from the same 2, 0, 1 that
    // the component held.
    PelworthUtils::Shuffle(expected, 0);
    EXPECT_EQ(ads.currentIcon, 0);
    EXPECT_EQ(ads.seedValue, 0) << "the first reshuffle of a run uses seed 0";
    EXPECT_EQ(ads.IconAds, expected);

    // With two entries the position goes 0, 1, 0, which is one full turn.
    for (int i = 0; i < 2; ++i) ads.SetNextAdCounter(AdTypes::VIDEO);
    EXPECT_EQ(ads.currentVideo, 0);
    EXPECT_EQ(ads.currentNativeVideo, 0);
    EXPECT_EQ(ads.VideoAds, (std::vector<int32_t>{1, 2})) << "videos wrap without a reshuffle";
    EXPECT_EQ(ads.seedValue, 0);
    // A kind with no list here must leave the other positions alone.
    ads.SetNextAdCounter(AdTypes::REWARDED);
    EXPECT_EQ(ads.currentIcon, 0);
}

TEST(PelworthAdsCountersTest, ShuffleIsFixedBySeedAndKeepsTheElements) {
    std::vector<int32_t> a{0, 1, 2, 3, 4, 5, 6, 7}, b = a, c = a;
    PelworthUtils::Shuffle(a, 5);
    PelworthUtils::Shuffle(b, 5);
    PelworthUtils::Shuffle(c, 6);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // Sorting undoes the shuffle, so any lost or doubled element would show.
    std::sort(c.begin(), c.end());
    EXPECT_EQ(c, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    std::vector<int32_t> empty;
    PelworthUtils::Shuffle(empty, 1); // nothing to do, nothing to break
}

TEST(PelworthAdsCountersTest, RatingTextsStayBetweenOneAndNinetyNineThousand) {
    // The tenth is cut off, not rounded: 1099 gives 1.0 and 99999 gives 99.9, where rounding would
    // give 1.1 and 100.0.
    const std::pair<int, const char*> cases[] = {{1000, "(1.0K)"}, {1099, "(1.0K)"}, {45678, "(45.6K)"}, {99999, "(99.9K)"}};
    for (const auto& [n, text] : cases) EXPECT_EQ(PelworthUtils::FormatRatingValue(n), text) << n;
    engine::Engine engine;
    engine::Random::seed(1);
    // One or two digits without a leading zero, then exactly one decimal, so 0.9K and 100.0K both
    // fail.
    const std::regex shape(R"(\(([1-9]|[1-9][0-9])\.[0-9]K\))");
    // The values are random, so many are drawn to reach the edges of the range; the fixed seed
    // makes a failure repeatable.
    for (int i = 0; i < 20000; ++i) {
        const std::string v = PelworthUtils::GetAppRatingValue();
        ASSERT_TRUE(std::regex_match(v, shape)) << v;
        const float fill = PelworthUtils::GetAppRatingFill();
        ASSERT_GE(fill, 0.85f);
        ASSERT_LE(fill, 0.95f);
    }
}

} // namespace
} // namespace crosspromo::test
