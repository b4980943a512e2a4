#pragma once
// The settings panel: music and effects volume sliders (in the mixer's dB), graphics quality
// and touchpad sensitivity. A control takes effect as it moves; Save keeps the values (volumes
// and quality in the save record, the sensitivity in the stored preferences), Discard puts the
// kept ones back. Slider ranges are content: the data asset "PelworthStudio/Settings/GameSettings".
#include <functional>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Slider.h"
#include "framework/core/PersistentSingleton.h"

class PB_GameSettings : public PersistentSingleton<PB_GameSettings> {
public:
    static constexpr std::string_view ContentAsset = "PelworthStudio/Settings/GameSettings";
    /// Preference key of the touchpad sensitivity.
    static constexpr std::string_view TouchpadKey = "TouchpadSensitivity";

    /// Invoked every time the panel closes; never cleared by the panel.
    inline static std::vector<std::function<void()>> OnGameSettingsClosed;

    /// A settings object "PB_GameSettings" with its panel (hidden), controls bound.
    static engine::Handle<engine::GameObject> Create(engine::Handle<engine::GameObject> parent = {});

    engine::Handle<engine::GameObject> SettingsPanel;
    engine::Handle<engine::Slider> MusicSlider;
    engine::Handle<engine::Slider> SFXSlider;
    engine::Handle<engine::Dropdown> GraphicsDropdown;
    engine::Handle<engine::Slider> TouchpadSlider;

    void Initialize() { LoadStoredValues(); }
    void LoadStoredValues();
    void SetMusicVolume();
    void SetSFXVolume();
    void SetGraphicsQuality();
    void OpenSettings(bool StopTime);
    void CloseSettings();
    void SaveSettings();
    void DiscardSettings();
    void ButtonPressed();

    /// The stored touchpad sensitivity (the default from the content when none is stored).
    static float TouchpadSensitivity();

protected:
    void awake() override;

private:
    void BuildPanel();
    float touchpadDefault_ = 1;
};
