// The settings panel against the real save file: changes take effect at once, Save keeps them
// (also for the next start of the game), Discard puts the kept ones back.
#include <gtest/gtest.h>

#include "engine/core/Application.h"
#include "engine/storage/Files.h"
#include "engine/time/Time.h"
#include "framework/audio/PB_GameSettings.h"
#include "framework/audio/PB_SFXController.h"
#include "framework/save/PB_SaveSystem.h"
#include "tests/framework/manager/FrameworkWorld.h"

namespace {

// Builds the scene both kinds of test use. The sound controller is created ahead of the panel, and
// the stored values are loaded last, once the game has been initialised. A test that skips this
// last step would not see sliders filled from the save record.
void registerRoom(hr_test::FrameworkWorld& world) {
    world.scenes().registerScene("Room", [](engine::Scene&) {
        PB_SFXController::Create();
        PB_GameSettings::Create();
    });
    world.load("Room");
    GameManager::Instance().InitializeGame();
    PB_GameSettings::Instance()->LoadStoredValues();
}

// Asks the mixer and not the slider, so a test can tell that a change reached the sound side. The
// result starts at 0, a value no test here expects.
float mixer(const char* name) {
    float v = 0;
    PB_SFXController::Instance()->SoundMixer->getFloat(name, v);
    return v;
}

class GameSettings : public ::testing::Test {
protected:
    hr_test::FrameworkWorld world;
    PB_GameSettings* settings = nullptr;
    void SetUp() override {
        registerRoom(world);
        settings = PB_GameSettings::Instance();
        ASSERT_NE(settings, nullptr);
    }
    // A missing file reads as empty text, so a test compares or searches text and needs no
    // separate check.
    std::string saveFile() { return engine::readFile(world.folder() / "SavedGame.json").value_or(""); }
};

// The sliders work directly in decibels, with the mixer's silence and maximum as their ends. A
// slider value can therefore be compared with a mixer value without conversion, as the tests below
// do.
TEST_F(GameSettings, SliderRangesAreTheMixersDecibelsAndThePanelStartsHidden) {
    EXPECT_FALSE(settings->SettingsPanel->activeSelf());
    EXPECT_FLOAT_EQ(settings->MusicSlider->minValue(), engine::AudioMixer::kSilenceDb);
    EXPECT_FLOAT_EQ(settings->MusicSlider->maxValue(), engine::AudioMixer::kMaxDb);
    EXPECT_FLOAT_EQ(settings->MusicSlider->value(), 1.0f); // the save record's default
    EXPECT_EQ(settings->GraphicsDropdown->value(), 2);
    EXPECT_EQ(settings->GraphicsDropdown->options(), engine::Application::qualityNames());
}

// Music goes from 1 to -30 and back to 1, effects from 1 to -50 and back, and quality from 2 to 0
// and back. The file's text is compared as a whole, so even a rewrite with other content fails.
TEST_F(GameSettings, DiscardPutsTheStoredValuesBackAndLeavesTheFileAlone) {
    const std::string before = saveFile();
    settings->OpenSettings(false);
    settings->MusicSlider->setValue(-30);
    settings->SFXSlider->setValue(-50);
    settings->GraphicsDropdown->setValue(0);
    EXPECT_FLOAT_EQ(mixer("MusicVolume"), -30); // at once
    EXPECT_FLOAT_EQ(mixer("SFXVolume"), -50);
    EXPECT_EQ(engine::Application::qualityLevel(), 0);

    settings->DiscardSettings();
    EXPECT_FLOAT_EQ(settings->MusicSlider->value(), 1);
    EXPECT_FLOAT_EQ(settings->SFXSlider->value(), 1);
    EXPECT_FLOAT_EQ(mixer("MusicVolume"), 1);
    EXPECT_FLOAT_EQ(mixer("SFXVolume"), 1);
    EXPECT_EQ(engine::Application::qualityLevel(), 2);
    EXPECT_FALSE(settings->SettingsPanel->activeSelf());
    EXPECT_EQ(saveFile(), before);
}

// Runs once with the game left running and once with time slowed to 0.01 while the panel is open.
// Saving must bring the scale back to 1 in both rounds.
TEST_F(GameSettings, SaveKeepsEveryValueClosesAndRestoresTheTimeScale) {
    int closed = 0;
    PB_GameSettings::OnGameSettingsClosed.push_back([&] { ++closed; });
    for (bool stopTime : {false, true}) {
        SCOPED_TRACE(stopTime);
        settings->OpenSettings(stopTime);
        EXPECT_TRUE(settings->SettingsPanel->activeSelf());
        EXPECT_FLOAT_EQ(engine::Time::timeScale(), stopTime ? 0.01f : 1.0f);
        settings->MusicSlider->setValue(-12);
        settings->SFXSlider->setValue(-6);
        settings->GraphicsDropdown->setValue(1);
        settings->TouchpadSlider->setValue(2.5f);
        settings->SaveSettings();
        EXPECT_FALSE(settings->SettingsPanel->activeSelf());
        EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
        // The file is searched as text, which also fixes how the record is written: key, colon,
        // one space, and whole numbers without a decimal point.
        const std::string file = saveFile();
        EXPECT_NE(file.find("\"MusicVolume\": -12"), std::string::npos) << file;
        EXPECT_NE(file.find("\"SFXVolume\": -6"), std::string::npos);
        EXPECT_NE(file.find("\"GraphicsQuality\": 1"), std::string::npos);
    }
    EXPECT_EQ(closed, 2); // callbacks stay
    EXPECT_FLOAT_EQ(PB_GameSettings::TouchpadSensitivity(), 2.5f);
}

// Plays two starts of the game in one process. The first world lives in its own block, so it is
// gone before the second opens the same folder.
TEST(GameSettingsRestart, SavedValuesComeBackOnTheNextStart) {
    std::filesystem::path folder;
    {
        hr_test::FrameworkWorld first;
        // The folder has to outlive the first world, which is why the test deletes it itself at
        // the end.
        first.keepFolder();
        folder = first.folder();
        registerRoom(first);
        PB_GameSettings* s = PB_GameSettings::Instance();
        s->MusicSlider->setValue(-24);
        s->SFXSlider->setValue(-3);
        s->GraphicsDropdown->setValue(0);
        s->TouchpadSlider->setValue(0.5f);
        s->SaveSettings();
    }
    {
        hr_test::FrameworkWorld second(folder);
        // Quality is moved away from the saved 0 first, so the 0 checked below must have come from
        // the save file and not from the first run.
        engine::Application::setQualityLevel(2);
        registerRoom(second);
        PB_GameSettings* s = PB_GameSettings::Instance();
        EXPECT_FLOAT_EQ(s->MusicSlider->value(), -24);
        EXPECT_FLOAT_EQ(s->SFXSlider->value(), -3);
        EXPECT_EQ(s->GraphicsDropdown->value(), 0);
        EXPECT_FLOAT_EQ(s->TouchpadSlider->value(), 0.5f);
        EXPECT_FLOAT_EQ(mixer("MusicVolume"), -24);
        EXPECT_FLOAT_EQ(mixer("SFXVolume"), -3);
        EXPECT_EQ(engine::Application::qualityLevel(), 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

} // namespace
