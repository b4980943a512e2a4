#pragma once
// Background music and one-shot cues for the framework and the game: a music source and an
// effects source, routed through a mixer whose exposed "MusicVolume" and "SFXVolume" are volumes
// in dB. Music switches fade on real time, so they keep their pace while the game is paused.
// Clips and volumes are content: the data asset "PelworthStudio/Audio/SFXController".
#include <memory>
#include <string_view>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Handle.h"
#include "engine/routines/Routine.h"
#include "framework/core/PersistentSingleton.h"
#include "framework/core/SharedEnums.h"

class PB_SFXController : public PersistentSingleton<PB_SFXController> {
public:
    enum class FadeType { In = 0, Out = 1 };
    static constexpr std::string_view ContentAsset = "PelworthStudio/Audio/SFXController";

    /// A controller object "PB_SFXController" with its two sources and mixer, content loaded.
    static engine::Handle<engine::GameObject> Create(engine::Handle<engine::GameObject> parent = {});

    float SoundFadeDuration = 0.5f;
    std::shared_ptr<engine::AudioClip> SplashScreen, MenusMusic, GamePlayMusic;
    float MenusMusicVolume = 1;
    float GamePlayVolume = 1;
    std::shared_ptr<engine::AudioClip> LevelComplete, LevelFailed, CountDown, ButtonPress, VirtualItemPurchase,
        CurrencyItemPurchase, pickSound, dropSound;
    engine::Handle<engine::AudioSource> BGAudioSource;
    engine::Handle<engine::AudioSource> SFXAudioSource;
    std::shared_ptr<engine::AudioMixer> SoundMixer;
    bool Initialized = false;

    /// Reads clips and volumes from a data asset; what is missing keeps its value (with a warning).
    void LoadContent(std::string_view assetPath);

    void Initialize() { LoadDefaultVolumes(); }
    /// Mixer volumes from the save record.
    void LoadDefaultVolumes();
    void SetMusicVolume(float volume);
    void SetSFXVolume(float volume);
    void PlayMusicLoop(SoundType audioType);
    void PauseMusicLoop();
    void ResumMusicLoop();
    void StopMusicLoop();
    void CrossFadeMusicLoop(SoundType audioType);
    /// One half of a music switch, on real time. A duration of zero or less switches at once.
    engine::Routine FadeSwitchAudio(float timer, FadeType fadeType, std::shared_ptr<engine::AudioClip> audio);
    void PlaySingleSFX(SoundType audioType);

protected:
    void awake() override;
};
