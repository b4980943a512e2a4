/*
 * Feeds ready-made answer bodies to the three AHServerAnswers parsers and checks the results, with
 * no network involved. Ad ids and brand links come back as an optional that is empty when the body
 * is refused, while the region falls back to Unknown. The reason for a refusal goes into the
 * caller's error string.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "mediation/AHServerAnswers.h"

namespace {

// Banners are on the first line and ids on the second. Windows line ends and a trailing break are
// accepted, one line or three are not. Data must be an array, though it may be empty.
TEST(AHServerAnswersTest, ServerIdsAnswerMustBeTwoDataLines) {
    struct Case {
        std::string body;
        bool ok;
        std::size_t banners, ids;
    };
    const std::string banners = R"({"Data":[{"Platform":"Google","BannerSize":4,"BannerPosition":2,"AdTimer":30}]})";
    const std::string ids =
        R"({"Data":[{"Platform":"Google","Network":"ISKey","AdKey":"k"},{"Platform":"Apple","Network":"ISKey","AdKey":"a"}]})";
    engine::LogCapture quiet;
    for (const Case& c : {
             Case{banners + "\n" + ids, true, 1, 2},
             Case{banners + "\r\n" + ids + "\r\n", true, 1, 2},
             Case{"{\"Data\":[]}\n{\"Data\":[]}", true, 0, 0},
             Case{banners, false, 0, 0},
             Case{banners + "\n" + ids + "\n" + ids, false, 0, 0},
             Case{"{\"Data\":{}}\n" + ids, false, 0, 0},
             Case{"[1,2]\n" + ids, false, 0, 0},
             Case{"\n", false, 0, 0},
             Case{std::string(AHServerAnswers::kMaxAnswerBytes + 1, '{'), false, 0, 0},
             // a row of the wrong kind stays a default row (skipped later by its empty platform)
             Case{"{\"Data\":[7]}\n" + ids, true, 1, 2},
         }) {
        // Cut short because one body is longer than kMaxAnswerBytes and would flood the failure
        // output.
        SCOPED_TRACE(c.body.substr(0, 60));
        std::string error;
        auto answer = AHServerAnswers::ParseServerAdIds(c.body, error);
        // Must stop the test on a mismatch, since the answer is dereferenced below.
        ASSERT_EQ(answer.has_value(), c.ok) << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(answer->banners.size(), c.banners);
        EXPECT_EQ(answer->ids.size(), c.ids);
    }
}

TEST(AHServerAnswersTest, RegionAnswer) {
    struct Case {
        std::string body;
        EEARegionStatus region;
        bool error;
    };
    // An answer that is null or lacks the key gives Unknown without an error. A value of the wrong
    // type or unreadable text also gives Unknown, but with one. The 100000 open brackets check
    // that very deep nesting ends as an ordinary error.
    for (const Case& c : {Case{R"({"is_request_in_eea_or_unknown":true})", EEARegionStatus::InEEA, false},
                          Case{R"({"is_request_in_eea_or_unknown":false,"x":1})", EEARegionStatus::NotInEEA, false},
                          Case{"null", EEARegionStatus::Unknown, false}, Case{"{}", EEARegionStatus::Unknown, false},
                          Case{R"({"is_request_in_eea_or_unknown":"yes"})", EEARegionStatus::Unknown, true},
                          Case{"<html>", EEARegionStatus::Unknown, true}, Case{"", EEARegionStatus::Unknown, true},
                          Case{std::string(100000, '['), EEARegionStatus::Unknown, true}}) {
        SCOPED_TRACE(c.body.substr(0, 40));
        std::string error;
        EXPECT_EQ(AHServerAnswers::ParseRegion(c.body, error), c.region);
        EXPECT_EQ(!error.empty(), c.error) << error;
    }
}

TEST(AHServerAnswersTest, BrandLinks) {
    std::string error;
    auto urls = AHServerAnswers::ParseBrandURLs(R"({"PrivacyPolicy":"https://p","TOS":"https://t"})", error);
    ASSERT_TRUE(urls);
    EXPECT_EQ(urls->PrivacyPolicy, "https://p");
    EXPECT_EQ(urls->TOS, "https://t");
    // An array is valid JSON but has no named links, so it is refused with a reason.
    EXPECT_FALSE(AHServerAnswers::ParseBrandURLs("[]", error));
    EXPECT_FALSE(error.empty());
}

} // namespace
