/*
 * Checks how the mediation settings take in rows from the server, pick keys and ad units by
 * platform, validate signature and brand, and load themselves from a JSON asset. The tests share
 * one settings instance: they write its public fields, call a function and read the fields back.
 * Where a test needs fresh defaults or a newly read asset, it calls ResetInstance first and then
 * asks for the instance again.
 */
#include <fstream>
#include <string>
#include <vector>

#include "MediationFixture.h"
#include "engine/core/Resources.h"

namespace mediation::test {
namespace {

class AHSettingsTest : public MediationFixture {};

AdIdData id(std::string platform, std::string network, std::string key) {
    return {std::move(platform), std::move(network), std::move(key)};
}
// The order is platform, size, position, timer, so banner("Google", 2, 1, 44) means size 2 at
// position 1 with a timer of 44.
BannerData banner(std::string platform, int size, int position, float timer) {
    return {std::move(platform), size, position, timer};
}

TEST_F(AHSettingsTest, ServerRowsFillThePlatformSlotsTheyName) {
    AHSettings& s = AHSettings::Instance();
    // The editor's Amazon record is filled first, so that the checks below can tell an untouched
    // record from one overwritten with "server-banner".
    s.AdmobIDs_Amazon = AHSettings::AdMobIDs("editor-amazon");
    s.AdmobIDs_Amazon->AdUnits.BannerId = "editor-banner";
    s.Platform = Platforms::Google;
    // The rows mix known and unknown names on purpose: neither the "Mars" platform nor the
    // "NoSuchNetwork" network may disturb the slots of the real platforms.
    AHSettings::SetMediationDataFromServer({banner("Google", 1, 1, 33), banner("Mars", 3, 2, 99), banner("Google", 2, 1, 44)},
                                           {id("Google", "ISKey", "  g-key\t"), id("UDP", "ISKey", "udp-key"),
                                            id("Apple", "ISKey", "a-key"), id("Apple", "ISKey", "a-key-2"),
                                            id("Google", "NoSuchNetwork", "x"), id("Mars", "ISKey", "m"),
                                            id("Google", "GAGameKey", " gk "), id("Google", "GASecretKey", "sk"),
                                            // an Amazon unit id without an app id leaves the editor's record alone
                                            id("Amazon", "AdmobBannerid", "server-banner")});
    // Blanks around a key are cut at both ends: two spaces before and a tab after are gone.
    EXPECT_EQ(s.MEDKEY_Google, "g-key");
    // A key sent for UDP lands in the Amazon slot. No Amazon ISKey row is in the list, so the
    // value can only come from the UDP row.
    EXPECT_EQ(s.MEDKEY_Amazon, "udp-key");
    EXPECT_EQ(s.MEDKEY_Apple, "a-key-2");
    EXPECT_EQ(s.banner_Google.BannerSize, 2) << "a later row replaces an earlier one";
    EXPECT_EQ(s.TimerValue, 44.0f);
    // The build platform is Google, so its banner record is also copied to the active fields: size
    // 2 becomes RECTANGLE, at position 1.
    EXPECT_EQ(s.BannerSize, BannerSizes::RECTANGLE);
    EXPECT_EQ(s.BannerPosition, 1);
    EXPECT_EQ(s.AdmobIDs_Amazon->AppID, "editor-amazon");
    EXPECT_EQ(s.AdmobIDs_Amazon->AdUnits.BannerId, "editor-banner");
    // An ASSERT, because the lines below index the list. Google's rows are filed under "Android",
    // and the game key and secret key from two separate rows meet in one entry.
    ASSERT_EQ(s.GASettingsPlatforms.size(), 2u);
    EXPECT_EQ(s.GASettingsPlatforms[0].platform, "Android");
    EXPECT_EQ(s.GASettingsPlatforms[0].gameKey, "gk");
    EXPECT_EQ(s.GASettingsPlatforms[0].secretKey, "sk");
}

TEST_F(AHSettingsTest, BannerRowsForOtherPlatformsSwitchTheTimerOnButKeepItsLength) {
    struct Case {
        Platforms platform;
        std::vector<BannerData> rows;
        BannerSizes size;
        int position;
        float timer;
    };
    for (const Case& c : {
             // Apple row in a Google build: timer on, value kept; no Google row copies the empty record.
             Case{Platforms::Google, {banner("Apple", 1, 1, 5)}, static_cast<BannerSizes>(0), 0, 20},
             // UDP rows fill no banner record and a UDP build keeps its editor banner.
             Case{Platforms::UDP, {banner("UDP", 1, 1, 5)}, BannerSizes::SMART, 2, 20},
             Case{Platforms::Amazon, {banner("Amazon", 3, 1, 7)}, BannerSizes::BANNER, 1, 7},
         }) {
        SCOPED_TRACE(static_cast<int>(c.platform));
        // Each case starts from a new instance, otherwise the banner fields and timer of the case
        // before would show through. The timer is then set off and to 20, so a change to either
        // can be seen.
        AHSettings::ResetInstance();
        AHSettings& s = AHSettings::Instance();
        s.Platform = c.platform;
        s.EnableTimer = false;
        s.TimerValue = 20;
        AHSettings::SetMediationDataFromServer(c.rows, {});
        // In the Google case the single Apple row is enough to turn the timer on, while the UDP
        // row leaves it off.
        EXPECT_EQ(s.EnableTimer, c.platform != Platforms::UDP);
        EXPECT_EQ(s.TimerValue, c.timer);
        EXPECT_EQ(s.BannerSize, c.size);
        EXPECT_EQ(s.BannerPosition, c.position);
    }
    // Size 0 from an empty row still gives a usable, adaptive smart banner.
    AHSettings::Instance().BannerSize = static_cast<BannerSizes>(0);
    EXPECT_EQ(AHSettings::GetBannerSize().kind, MediationBannerSize::Kind::Smart);
    EXPECT_TRUE(AHSettings::GetBannerSize().adaptive);
}

TEST_F(AHSettingsTest, KeysAndAdMobRecordsArePickedByPlatform) {
    AHSettings& s = AHSettings::Instance();
    s.MEDKEY_Google = "g";
    s.MEDKEY_Amazon = "amz";
    s.MEDKEY_Apple = "a";
    s.AdmobIDs_Google = AHSettings::AdMobIDs("g-app");
    s.AdmobIDs_Amazon = AHSettings::AdMobIDs("amz-app");
    s.AdmobIDs_Apple = AHSettings::AdMobIDs("a-app");
    struct Case {
        Platforms platform;
        const char* key;
        const char* app;
        bool units;
    };
    // Each slot holds a different value, so the result names its source: an Amazon build reads
    // Google's key and AdMob record, not "amz" or "amz-app". A UDP build also takes Google's key
    // but has no AdMob app id or units.
    for (const Case& c : {Case{Platforms::Google, "g", "g-app", true}, Case{Platforms::Amazon, "g", "g-app", true},
                          Case{Platforms::Apple, "a", "a-app", true}, Case{Platforms::UDP, "g", "", false}}) {
        SCOPED_TRACE(static_cast<int>(c.platform));
        s.Platform = c.platform;
        EXPECT_EQ(AHSettings::GetMediationKey(), c.key);
        EXPECT_EQ(AHSettings::GetAdmobAppID(), c.app);
        EXPECT_EQ(AHSettings::GetAdmobAdUnits().has_value(), c.units);
    }
}

TEST_F(AHSettingsTest, SignatureAndBrandChecks) {
    AHSettings& s = AHSettings::Instance();
    // Lengths 35 to 55 are accepted, both ends included, so the cases sit right on the edges: 34
    // and 56 fail, 35 and 55 pass.
    for (auto [length, ok] : std::vector<std::pair<int, bool>>{{0, false}, {34, false}, {35, true}, {55, true}, {56, false}}) {
        SCOPED_TRACE(length);
        s.UserSignature = std::string(static_cast<std::size_t>(length), 's');
        std::string message;
        EXPECT_EQ(s.ValidateSignature("", message), ok);
        if (!ok) {
            // An empty signature gets a message of its own; 34 and 56 characters share the other
            // one.
            EXPECT_EQ(message, length == 0 ? "Please provide your user signature !" : "Please provide a valid user signature !");
        }
    }
    struct Case {
        Brands brand;
        const char* bundle;
        bool ok;
    };
    // A brand is matched by the bundle names it accepts, not by its own name: Amberfield takes two
    // different ones, while "com.Glintmoor.x" is refused for Glintmoor.
    for (const Case& c : {Case{Brands::Amberfield, "com.amberfield.game", true},
                          Case{Brands::Amberfield, "com.plumwhistle.x", true}, Case{Brands::Glintmoor, "com.orchardlane.x", true},
                          Case{Brands::Glintmoor, "com.Glintmoor.x", false}, Case{Brands::Saltmere, "", false}}) {
        SCOPED_TRACE(c.bundle);
        s.Brand = c.brand;
        s.BundleIdentifier = c.bundle;
        std::string message;
        EXPECT_EQ(s.ValidateBrand(c.brand, message), c.ok);
        // The message is checked for a refused bundle with text in it; for the empty bundle only
        // the refusal itself is checked.
        if (!c.ok && *c.bundle) {
            EXPECT_EQ(message, "Please choose corret Brand for this project !");
        }
    }
}

TEST_F(AHSettingsTest, TheAssetIsReadButNeverItsSignature) {
    std::filesystem::path root = dir_ / "assets";
    // The folders have to exist first, because ofstream creates a file but no missing directories,
    // and would fail without a word.
    std::filesystem::create_directories(root / "PelworthStudio/AdHarbor");
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the settings read it.
    std::ofstream(root / "PelworthStudio/AdHarbor/AHSettings.json")
        << R"({"TimerValue": 12.5, "MEDKEY_Apple": "apple", "UserSignature": "leaked", "BannerPosition": 1})";
    engine::Resources::setRoot(root);
    AHSettings::ResetInstance();
    // Capturing has to begin before Instance(), since the warning is logged while the asset is
    // being loaded.
    engine::LogCapture log;
    AHSettings& s = AHSettings::Instance();
    EXPECT_EQ(s.TimerValue, 12.5f);
    EXPECT_EQ(s.MEDKEY_Apple, "apple");
    EXPECT_EQ(s.BannerPosition, 1);
    EXPECT_TRUE(s.UserSignature.empty());
    EXPECT_TRUE(log.contains("holds a user signature"));
    // The warning may say that a signature is there, but must not print its value.
    EXPECT_FALSE(log.contains("leaked"));

    std::ofstream(root / "PelworthStudio/AdHarbor/AHSettings.json") << "{ broken";
    AHSettings::ResetInstance();
    EXPECT_EQ(AHSettings::Instance().TimerValue, 20.0f) << "unreadable asset gives the defaults";
    // The resource root is static and outlives this test, so it is put back for the tests that
    // follow.
    engine::Resources::setRoot(HR_ASSETS_DIR);
}

} // namespace
} // namespace mediation::test
