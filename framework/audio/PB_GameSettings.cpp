/*
 * Builds the settings panel in code and moves values between its controls, the save record, the
 * preferences and the running engine. awake builds the panel once; from then on the volume and
 * quality callbacks push a control's value straight to the sound controller or the engine.
 * LoadStoredValues copies the kept values into the controls and SaveSettings copies them back.
 * Saving and discarding both end in CloseSettings, which restores the time scale and runs the
 * closed callbacks.
 */
#include "framework/audio/PB_GameSettings.h"

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/storage/DataFile.h"
#include "engine/storage/Preferences.h"
#include "engine/time/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "framework/audio/PB_SFXController.h"
#include "framework/core/PBSettings.h"
#include "framework/save/PB_SaveSystem.h"
#include "framework/save/SaveData.h"

#include <map>
#include <string>

namespace {

struct Ranges {
    float volumeMin = engine::AudioMixer::kSilenceDb;
    float volumeMax = engine::AudioMixer::kMaxDb;
    float touchMin = 0.1f, touchMax = 3.0f, touchDefault = 1.0f;
    std::map<std::string, std::string> labels;
};

// Starts from the struct's built-in ranges, so the panel still gets limits when the asset is
// absent. Label entries that are not strings are skipped.
Ranges loadRanges() {
    Ranges r;
    std::optional<nlohmann::json> j = engine::DataFile::load(PB_GameSettings::ContentAsset, "PB_GameSettings",
                                                             "using the mixer's full range");
    if (!j) return r;
    auto number = [&](const char* key, float& out) { engine::DataFile::number(*j, key, out); };
    number("volumeMinDb", r.volumeMin);
    number("volumeMaxDb", r.volumeMax);
    number("touchpadMin", r.touchMin);
    number("touchpadMax", r.touchMax);
    number("touchpadDefault", r.touchDefault);
    if (j->contains("labels") && (*j)["labels"].is_object())
        for (const auto& [k, v] : (*j)["labels"].items())
            if (v.is_string()) r.labels[k] = v.get<std::string>();
    return r;
}

template <class C> C& control(engine::Handle<engine::GameObject> parent, const char* name) {
    return engine::GameObject::create(name, parent)->addComponent<C>();
}

} // namespace

engine::Handle<engine::GameObject> PB_GameSettings::Create(engine::Handle<engine::GameObject> parent) {
    engine::Handle<engine::GameObject> obj = engine::GameObject::create("PB_GameSettings", parent);
    obj->addComponent<PB_GameSettings>();
    return obj;
}

void PB_GameSettings::awake() {
    // A second instance stops here and its control handles stay null; the handle tests in the
    // methods below cover that case.
    if (!ClaimInstance()) return;
    BuildPanel();
    SettingsPanel->setActive(false);
}

void PB_GameSettings::BuildPanel() {
    const Ranges r = loadRanges();
    touchpadDefault_ = r.touchDefault;
    SettingsPanel = engine::GameObject::create("SettingsPanel", gameObject().handle());
    engine::GameObject::create("SettingsTitle", SettingsPanel)->addComponent<engine::Text>("Settings");

    // What each control sets, just before it; the words come with the ranges.
    auto caption = [&](const char* name) {
        auto it = r.labels.find(name);
        if (it != r.labels.end())
            engine::GameObject::create(std::string(name) + "Label", SettingsPanel)->addComponent<engine::Text>(it->second);
    };
    auto slider = [&](const char* name, float min, float max) {
        caption(name);
        // The limits are set before the caller subscribes, so nothing these two calls do to the
        // value can reach the sound controller.
        auto& s = control<engine::Slider>(SettingsPanel, name);
        s.setMinValue(min);
        s.setMaxValue(max);
        return engine::Handle<engine::Slider>(&s);
    };
    MusicSlider = slider("MusicSlider", r.volumeMin, r.volumeMax);
    MusicSlider->onValueChanged.subscribe([this](float) { SetMusicVolume(); }, this);
    SFXSlider = slider("SFXSlider", r.volumeMin, r.volumeMax);
    SFXSlider->onValueChanged.subscribe([this](float) { SetSFXVolume(); }, this);
    // No callback is bound to this slider: moving it stores nothing until SaveSettings writes the
    // value to the preferences.
    TouchpadSlider = slider("TouchpadSlider", r.touchMin, r.touchMax);

    caption("GraphicsDropdown");
    auto& dropdown = control<engine::Dropdown>(SettingsPanel, "GraphicsDropdown");
    // The options follow the engine's own list of quality levels, which lets SetGraphicsQuality
    // pass the selected index on as the level.
    dropdown.addOptions(engine::Application::qualityNames());
    GraphicsDropdown = engine::Handle<engine::Dropdown>(&dropdown);
    dropdown.onValueChanged.subscribe([this](int) { SetGraphicsQuality(); }, this);

    auto button = [&](const char* name) -> engine::Button& {
        auto& b = control<engine::Button>(SettingsPanel, name);
        // Without a label in the content a button shows its own object name, whereas caption adds
        // no text at all.
        auto it = r.labels.find(name);
        engine::GameObject::create("Label", b.gameObject().handle())
            ->addComponent<engine::Text>(it != r.labels.end() ? it->second : name);
        return b;
    };
    button("SaveSettingsBtn").onClick.subscribe([this] { SaveSettings(); }, this);
    button("DiscardSettingsBtn").onClick.subscribe([this] { DiscardSettings(); }, this);
}

float PB_GameSettings::TouchpadSensitivity() {
    // Can be called before a panel exists: the fallback is then 1 instead of the content's
    // default. A stored preference wins over both.
    const float fallback = Instance() ? Instance()->touchpadDefault_ : 1.0f;
    return engine::Preferences::getFloat(TouchpadKey, fallback);
}

void PB_GameSettings::LoadStoredValues() {
    // Without a save record nothing is loaded, not even the touchpad value, which is kept in the
    // preferences.
    if (!SaveData::Instance) return;
    const SaveData& save = *SaveData::Instance;
    // These setters do not notify, so the callbacks bound in BuildPanel stay quiet; the last two
    // steps apply the kept volumes and quality explicitly.
    if (MusicSlider) MusicSlider->setValueWithoutNotify(save.MusicVolume);
    if (SFXSlider) SFXSlider->setValueWithoutNotify(save.SFXVolume);
    if (GraphicsDropdown) GraphicsDropdown->setValueWithoutNotify(save.GraphicsQuality);
    if (TouchpadSlider) TouchpadSlider->setValueWithoutNotify(TouchpadSensitivity());
    if (PB_SFXController* sfx = PB_SFXController::Instance()) sfx->LoadDefaultVolumes();
    SetGraphicsQuality();
}

void PB_GameSettings::SetMusicVolume() {
    if (PB_SFXController* sfx = PB_SFXController::Instance(); sfx && MusicSlider) sfx->SetMusicVolume(MusicSlider->value());
}

void PB_GameSettings::SetSFXVolume() {
    if (PB_SFXController* sfx = PB_SFXController::Instance(); sfx && SFXSlider) sfx->SetSFXVolume(SFXSlider->value());
}

void PB_GameSettings::SetGraphicsQuality() {
    if (GraphicsDropdown) engine::Application::setQualityLevel(GraphicsDropdown->value());
}

// Shows whatever the controls last held, without reloading them. With StopTime false the time
// scale is left as it is.
void PB_GameSettings::OpenSettings(bool StopTime) {
    if (SettingsPanel) SettingsPanel->setActive(true);
    ButtonPressed();
    if (StopTime) engine::Time::setTimeScale(PBSettings::GetPauseTimeScale());
}

void PB_GameSettings::CloseSettings() {
    // Set whether or not OpenSettings stopped time, and ahead of the callbacks, so a callback that
    // picks its own scale keeps it. The panel is still active while they run.
    engine::Time::setTimeScale(PBSettings::GetDefaultTimeScale());
    // A copy: a callback may add another.
    const std::vector<std::function<void()>> callbacks = OnGameSettingsClosed;
    for (const auto& fn : callbacks)
        if (fn) fn();
    ButtonPressed();
    if (SettingsPanel) SettingsPanel->setActive(false);
}

void PB_GameSettings::SaveSettings() {
    // The volumes and quality were applied as the controls changed, so this step only records
    // them.
    if (SaveData::Instance) {
        SaveData& save = *SaveData::Instance;
        if (MusicSlider) save.MusicVolume = MusicSlider->value();
        if (SFXSlider) save.SFXVolume = SFXSlider->value();
        if (GraphicsDropdown) save.GraphicsQuality = GraphicsDropdown->value();
        PB_SaveSystem::SaveProgress();
    }
    // Independent of the save record, so the sensitivity is stored even when there is none.
    if (TouchpadSlider) {
        engine::Preferences::setFloat(TouchpadKey, TouchpadSlider->value());
        engine::Preferences::save();
    }
    CloseSettings();
}

void PB_GameSettings::DiscardSettings() {
    // Reloading first undoes the live volume and quality changes before the closed callbacks run.
    LoadStoredValues();
    CloseSettings();
}

void PB_GameSettings::ButtonPressed() {
    if (PB_SFXController* sfx = PB_SFXController::Instance()) sfx->PlaySingleSFX(SoundType::ButtonPressed);
}
