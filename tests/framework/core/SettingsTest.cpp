/*
 * Exercises the settings asset and the static getters built on it, from loading and defaults to
 * placements, platform data, the user signature, build checks and the JSON list reader. PBSettings
 * loads its asset on first use and keeps it, so a test prepares files and environment first, calls
 * ResetInstance and then asks. OverrideSharedData copies the chosen platform's values to
 * SharedUtils and to the mediation hook; both are static, so they outlive a single test.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "framework/core/AdPlacementsServer.h"
#include "framework/core/JsonHelper.h"
#include "framework/core/PBSettings.h"
#include "framework/core/SharedUtils.h"

namespace fs = std::filesystem;
using engine::LogCapture;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time out of each
        // other's folders. The folder is deleted before use in case an earlier run left one
        // behind.
        dir_ = fs::temp_directory_path() / ("hr_settings_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "PelworthStudio/Playbase");
        engine::Resources::setRoot(dir_);
        ::unsetenv("HASHROOM_USER_SIGNATURE");
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1); // never the developer's own file
        // The reset follows the change of root and environment, so that the next Instance call
        // loads from the test's own folder.
        PBSettings::ResetInstance();
        PBSettings::SetMediationSettingsHook({});
    }
    void TearDown() override {
        PBSettings::ResetInstance();
        PBSettings::SetMediationSettingsHook({});
        // Other tests in the same program expect the real assets, so the root goes back to them.
        engine::Resources::setRoot(HR_ASSETS_DIR);
        ::unsetenv("HASHROOM_USER_SIGNATURE");
        fs::remove_all(dir_);
    }
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on return. Settings already loaded do not change; call ResetInstance afterwards.
    void writeAsset(const std::string& text) { std::ofstream(dir_ / "PelworthStudio/Playbase/PBSettings.json") << text; }
    fs::path dir_;
};

// Tries no file, text that is no JSON, and valid JSON that is an array and no object. The missing
// file must come first, since a written asset stays in the folder for the following rounds.
TEST_F(SettingsTest, MissingOrBrokenAssetYieldsTheDefaults) {
    for (std::optional<std::string> asset :
         {std::optional<std::string>(), std::optional<std::string>("{ not json"), std::optional<std::string>("[1, 2]")}) {
        SCOPED_TRACE(asset.value_or("<missing>"));
        if (asset) writeAsset(*asset);
        PBSettings::ResetInstance();
        PBSettings& s = PBSettings::Instance();
        EXPECT_FALSE(s.EnableAdvertisements);
        EXPECT_FALSE(s.EnableCrossPromo);
        EXPECT_FALSE(s.EnableLogs);
        EXPECT_EQ(PBSettings::GetPlayableLevels(), 10);
        EXPECT_EQ(PBSettings::GetTotalPlayers(), 3);
        EXPECT_EQ(PBSettings::GetPlatform(), Platforms::Google);
        EXPECT_EQ(PBSettings::GetProjectStage(), Stage::TESTING);
        EXPECT_FLOAT_EQ(PBSettings::GetPauseTimeScale(), 0.01f);
        EXPECT_FLOAT_EQ(PBSettings::GetFadeSpeed(), 1.5f);
        EXPECT_TRUE(PBSettings::EnableFadeTransition());
        EXPECT_EQ(s.RateUs_Google, "Not Fetched");
        EXPECT_EQ(s.ReceiveUniversalAds, CampaignType::UniversalCampaign);
        EXPECT_TRUE(s.AdPlacement.empty());
        // Comparing addresses proves that the second call hands out the same object and does not
        // load again.
        EXPECT_EQ(&s, &PBSettings::Instance()) << "loaded once and cached";
    }
}

TEST_F(SettingsTest, StudioAssetHasAPlacementForEveryName) {
    // Switches from the empty test folder to the real assets; the reset below makes the settings
    // load from there.
    engine::Resources::setRoot(HR_ASSETS_DIR);
    PBSettings::ResetInstance();
    EXPECT_TRUE(PBSettings::IsAdvertisementsEnabled());
    EXPECT_TRUE(PBSettings::IsCrossPromoEnabled());
    EXPECT_FLOAT_EQ(PBSettings::GetDefaultTimeScale(), 1.0f);
    EXPECT_FLOAT_EQ(PBSettings::GetPauseTimeScale(), 0.01f);
    // Walks the enum by number, so a placement name added after 6 needs a higher bound here as
    // well.
    for (int n = 0; n <= 6; ++n) {
        auto name = static_cast<PlacementNames>(n);
        EXPECT_TRUE(PBSettings::GetPlacementByName(name).has_value()) << EnumName(name);
    }
    EXPECT_TRUE(PBSettings::GetSignature().empty()) << "the signature never comes from the asset";
}

// MainMenu is listed twice with different values. The entry with Use set and type CrossPromo comes
// first and must win, and LevelFailed, which is not listed, gives an empty result.
TEST_F(SettingsTest, GetPlacementByNameReturnsTheFirstMatchOrNone) {
    PBSettings::OverridePlacements({{false, PlacementNames::PauseScreen, PlacementTypes::Network},
                                    {true, PlacementNames::MainMenu, PlacementTypes::CrossPromo},
                                    {false, PlacementNames::MainMenu, PlacementTypes::Both}});
    std::optional<AdPlacements> p = PBSettings::GetPlacementByName(PlacementNames::MainMenu);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->Use);
    EXPECT_EQ(p->PlacementType, PlacementTypes::CrossPromo);
    EXPECT_FALSE(PBSettings::GetPlacementByName(PlacementNames::LevelFailed));
}

// What each platform hands to SharedUtils, to the mediation settings and to the link getters.
TEST_F(SettingsTest, OverrideSharedDataPerPlatform) {
    struct Case {
        Platforms platform;
        Platforms shared;
        std::optional<std::string> rateUs, moreGames, facebook;
        Brands brand;    // of the platform's identity, handed on
        Brands getBrand; // GetBrand: Dunmarsh outside the four platforms
    };
    // Each link text names the platform field it came from, so a mix-up shows at once. UDP is
    // handed to SharedUtils as Google and has only a fixed rating text. The value 9 stands for an
    // unknown platform: it has no links, hands on Amberfield, and GetBrand answers Dunmarsh.
    const std::vector<Case> cases{
        {Platforms::Google, Platforms::Google, "rate-g", "more-g", "fb-g", Brands::Glintmoor, Brands::Glintmoor},
        {Platforms::Apple, Platforms::Apple, "rate-a", "more-a", "fb-a", Brands::Coppervale, Brands::Coppervale},
        {Platforms::Amazon, Platforms::Amazon, "rate-z", "more-z", "fb-z", Brands::Wildquill, Brands::Wildquill},
        {Platforms::UDP, Platforms::Google, "UPD RateUs", std::nullopt, std::nullopt, Brands::Saltmere, Brands::Saltmere},
        {static_cast<Platforms>(9), static_cast<Platforms>(9), std::nullopt, std::nullopt, std::nullopt, Brands::Amberfield,
         Brands::Dunmarsh},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.platform));
        PBSettings::ResetInstance();
        PBSettings& s = PBSettings::Instance();
        // All platforms are filled in for every case, so a getter that picks the wrong one returns
        // a wrong text and not merely an empty one.
        s.RateUs_Google = "rate-g", s.RateUs_Apple = "rate-a", s.RateUs_Amazon = "rate-z";
        s.MoreGames_Google = "more-g", s.MoreGames_Apple = "more-a", s.MoreGames_Amazon = "more-z";
        s.SocialMedia_Google.Facebook = "fb-g", s.SocialMedia_Apple.Facebook = "fb-a", s.SocialMedia_Amazon.Facebook = "fb-z";
        s.ProjectData_Google = ProjectInfo("G", Brands::Glintmoor, ProjectCategory::Simulation, "g");
        s.ProjectData_Apple = ProjectInfo("A", Brands::Coppervale, ProjectCategory::Puzzle, "a");
        s.ProjectData_Amazon = ProjectInfo("Z", Brands::Wildquill, ProjectCategory::Casual, "z");
        s.ProjectData_UDP = ProjectInfo("U", Brands::Saltmere, ProjectCategory::Word, "u");
        s.Platform = c.platform;
        s.ProjectID = 512;
        s.EnableLogs = true;

        std::vector<Platforms> sentPlatform;
        std::vector<bool> sentLogs;
        std::vector<Brands> sentBrand;
        // The callbacks write to this round's vectors by reference, so each round installs its own
        // before the call that uses them.
        PBSettings::SetMediationSettingsHook({[&](Platforms p) { sentPlatform.push_back(p); },
                                              [&](bool on) { sentLogs.push_back(on); },
                                              [&](Brands b) { sentBrand.push_back(b); }});
        PBSettings::OverrideSharedData();

        EXPECT_EQ(SharedUtils::Platform, c.shared);
        EXPECT_EQ(SharedUtils::ProjectID, 512);
        EXPECT_EQ(SharedUtils::Brand, c.brand);
        // Comparing with a list of one element also proves that the hook was called exactly once.
        EXPECT_EQ(sentPlatform, std::vector<Platforms>{c.platform}) << "the mediation settings get it unmapped";
        EXPECT_EQ(sentLogs, std::vector<bool>{true});
        EXPECT_EQ(sentBrand, std::vector<Brands>{c.brand});
        EXPECT_EQ(PBSettings::GetBrand(), c.getBrand);
        EXPECT_EQ(PBSettings::GetRateUsURL(), c.rateUs);
        EXPECT_EQ(PBSettings::GetMoreGamesURL(), c.moreGames);
        EXPECT_EQ(PBSettings::GetFacebookURL(), c.facebook);
    }
    // SharedUtils is static and the last case left platform 9 in it, so later tests would inherit
    // that value.
    SharedUtils::Platform = Platforms::Google;
}

// Sets up three sources at once: the asset, the user's file and the environment. The asset's value
// is never taken, the file's is used while the variable is unset, and the variable wins over the
// file.
TEST_F(SettingsTest, SignatureComesFromTheUserAndIsNeverLogged) {
    const std::string secret = "user-signature-for-tests-0123456789abcdef";
    writeAsset("{\"UserSignature\": \"from-the-asset-must-be-ignored-0123456789\", \"EnableLogs\": true}");
    fs::create_directories(dir_ / "config/hashroom");
    // The file ends with a line break, which must not become part of the signature: the check
    // below compares with the bare text.
    std::ofstream(dir_ / "config/hashroom/user-signature") << secret << "\n";

    // Capturing starts before the first load, so lines written while the asset and the signature
    // are read are searched as well.
    LogCapture log;
    PBSettings::ResetInstance();
    EXPECT_EQ(PBSettings::GetSignature(), secret);
    ::setenv("HASHROOM_USER_SIGNATURE", "env-signature-wins-over-the-file-0123456", 1);
    // A cached signature would hide the new variable, so the settings are loaded afresh.
    PBSettings::ResetInstance();
    EXPECT_EQ(PBSettings::GetSignature(), "env-signature-wins-over-the-file-0123456");
    PBSettings::OverrideSharedData();
    EXPECT_EQ(SharedUtils::Signature, "env-signature-wins-over-the-file-0123456");
    // The search uses a fragment of each signature and not the full text, so a shortened or partly
    // masked one is caught too.
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.text.find("signature-for-tests"), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("env-signature"), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("from-the-asset"), std::string::npos) << line.text;
    }
    // Clears the static copy that OverrideSharedData made, so the signature does not reach later
    // tests.
    SharedUtils::Signature.clear();
}

TEST_F(SettingsTest, BuildPrechecksAndSignatureValidation) {
    struct Case {
        const char* name;
        std::function<void(PBSettings&)> set;
        bool passed;
        std::string message;
    };
    // Starts from settings that pass both stages, so each case below can spoil one detail and the
    // result points to it.
    auto complete = [](PBSettings& s) {
        s.ProjectData_Google = ProjectInfo("Hashroom", Brands::Amberfield, ProjectCategory::Simulation, "b");
        s.ProjectData_Google.Version = "1.0";
        s.ProjectData_Google.BuildCode = 3;
        s.AppleID = "123";
        s.AdPlacement = {{true, PlacementNames::MainMenu, PlacementTypes::Network}};
    };
    const std::vector<Case> cases{
        {"testing complete", complete, true, ""},
        {"testing no name",
         [&](PBSettings& s) {
             complete(s);
             s.ProjectData_Google.ProjectName.clear();
         },
         false, "Project name is empty. You must enter project name for Google in PB Settings."},
        {"testing no apple id",
         [&](PBSettings& s) {
             // The platform here is still Google, so a missing Apple id must not stop the build.
             complete(s);
             s.AppleID.clear();
         },
         true, ""},
        {"production complete",
         [&](PBSettings& s) {
             complete(s);
             s.ProjectStage = Stage::PRODUCTION;
         },
         true, ""},
        {"production no id",
         [&](PBSettings& s) {
             complete(s);
             s.ProjectStage = Stage::PRODUCTION;
             s.ProjectID = -1;
             // Two things are wrong in this case, the id and the version. The message must name
             // the id, which fixes the order of the checks.
             s.ProjectData_Google.Version.clear();
         },
         false, "There is no Id associated with this project. You must create this project first from PB Settings."},
        {"production build code 0",
         [&](PBSettings& s) {
             complete(s);
             s.ProjectStage = Stage::PRODUCTION;
             s.Platform = Platforms::Apple;
             // The Apple data is copied from the complete Google data first, so the build code is
             // the one thing wrong and the message must name Apple.
             s.ProjectData_Apple = s.ProjectData_Google;
             s.ProjectData_Apple.BuildCode = 0;
         },
         false, "Project build code is 0. You must enter a valid build code for Apple in PB Settings."},
        {"production no placements",
         [&](PBSettings& s) {
             complete(s);
             s.ProjectStage = Stage::PRODUCTION;
             s.AdPlacement.clear();
         },
         false, "There are no Ad Placements defined. Please create ad placements first in PB Settings."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PBSettings::ResetInstance();
        c.set(PBSettings::Instance());
        // Message and result are compared together, so a build that passes must also leave the
        // message empty.
        EXPECT_EQ(PBSettings::BuildPrechecks(), std::make_pair(c.passed, c.message));
    }

    std::string error;
    EXPECT_FALSE(PBSettings::ValidateSignature("", error));
    EXPECT_EQ(error, "Please provide your user signature !");
    // The accepted length runs from 35 to 55 characters, both included; 34 and 56 lie just
    // outside. Only length is tried here, with repeated letters.
    EXPECT_FALSE(PBSettings::ValidateSignature(std::string(34, 'a'), error));
    EXPECT_EQ(error, "Please provide a valid user signature !");
    EXPECT_TRUE(PBSettings::ValidateSignature(std::string(35, 'a'), error));
    EXPECT_TRUE(PBSettings::ValidateSignature(std::string(55, 'a'), error));
    EXPECT_FALSE(PBSettings::ValidateSignature(std::string(56, 'a'), error));
}

// The list is read from the Data key of an object. A key the type does not know, such as Extra, is
// ignored, and the order of the array is kept.
TEST_F(SettingsTest, JsonHelperReadsTheDataArray) {
    auto items = JsonHelper::FromJson<AdPlacementsServer>(
        R"({"Data": [{"Placement": "MainMenu", "PlacementType": "Both", "Use": 1},
                     {"Placement": "LevelFailed", "PlacementType": "Network", "Use": 0, "Extra": 5}]})");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Placement, "MainMenu");
    EXPECT_EQ(EnumFromName<PlacementTypes>(items[0].PlacementType), PlacementTypes::Both);
    EXPECT_EQ(items[0].Use, 1);
    EXPECT_EQ(items[1].Placement, "LevelFailed");
    EXPECT_EQ(items[1].Use, 0);

    // Plain values as elements, and elements of the wrong kind (default, with a warning).
    EXPECT_EQ(JsonHelper::FromJson<std::string>(R"({"Data": ["Google", "UDP"]})"), (std::vector<std::string>{"Google", "UDP"}));
    EXPECT_EQ(JsonHelper::FromJson<int>(R"({"Data": [3, 5]})"), (std::vector<int>{3, 5}));
    {
        LogCapture wrong;
        // The number 7 is no object, so it becomes an element with default values and one warning.
        // It is not skipped, so the second element keeps its place in the list.
        auto mixed = JsonHelper::FromJson<AdPlacementsServer>(R"({"Data": [7, {"Use": 1}]})");
        ASSERT_EQ(mixed.size(), 2u);
        EXPECT_EQ(mixed[0].Use, 0);
        EXPECT_EQ(mixed[1].Use, 1);
        EXPECT_EQ(wrong.count(engine::LogLevel::Warning), 1u);
    }

    LogCapture log;
    // Plain text, a Data value that is no array, an array at the top and a missing Data key all
    // give an empty list, so a caller can loop over the result without a check.
    for (const char* bad : {"Sorry, invalid signature", "{\"Data\": 3}", "[]", "{}"})
        EXPECT_TRUE(JsonHelper::FromJson<AdPlacementsServer>(bad).empty()) << bad;
}

} // namespace
