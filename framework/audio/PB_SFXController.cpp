/*
 * Plays background music through one looping source and short cues through another, both routed
 * into one mixer. awake makes the mixer and the sources, then Create loads the clips and levels
 * from the content asset. Two levels act on the music: the player's setting lives on the mixer,
 * while fades and the menu level change the source's own volume, so neither overwrites the other.
 * Initialized records that the menu loop has been started and keeps PlayMusicLoop from restarting
 * it.
 */
#include "framework/audio/PB_SFXController.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/storage/DataFile.h"
#include "engine/time/Time.h"
#include "framework/save/SaveData.h"

engine::Handle<engine::GameObject> PB_SFXController::Create(engine::Handle<engine::GameObject> parent) {
    engine::Handle<engine::GameObject> obj = engine::GameObject::create("PB_SFXController", parent);
    auto& controller = obj->addComponent<PB_SFXController>();
    // Relies on awake having run by now: an instance that failed to claim its place is inactive
    // and must not load the content again.
    if (!obj->activeSelf()) return obj; // a duplicate: already going
    controller.LoadContent(ContentAsset);
    return obj;
}

void PB_SFXController::awake() {
    if (!ClaimInstance()) return;
    // The mixer has to exist before makeSource runs, since each source is routed to one of its
    // groups. In a duplicate it stays null, as do both sources.
    SoundMixer = engine::AudioMixer::createMusicAndEffects("SoundMixer");
    auto makeSource = [&](const char* name, const char* group, bool loop) {
        engine::Handle<engine::GameObject> o = engine::GameObject::create(name, gameObject().handle());
        auto& source = o->addComponent<engine::AudioSource>();
        source.setPlayOnAwake(false);
        source.setLoop(loop);
        source.setOutputAudioMixerGroup(SoundMixer->group(group));
        return engine::Handle<engine::AudioSource>(&source);
    };
    BGAudioSource = makeSource("BGAudioSource", "Music", true);
    SFXAudioSource = makeSource("SFXAudioSource", "SFX", false);
}

void PB_SFXController::LoadContent(std::string_view assetPath) {
    std::optional<nlohmann::json> j = engine::DataFile::load(assetPath, "PB_SFXController", "no sounds play");
    // Without the asset the built-in levels stay and the clips remain unset; the warnings for
    // single clips are not reached.
    if (!j) return;
    auto number = [&](const char* key, float& out) { engine::DataFile::number(*j, key, out); };
    number("SoundFadeDuration", SoundFadeDuration);
    number("MenusMusicVolume", MenusMusicVolume);
    number("GamePlayVolume", GamePlayVolume);
    const nlohmann::json clips = j->value("clips", nlohmann::json::object());
    auto clip = [&](const char* key, std::shared_ptr<engine::AudioClip>& out) {
        // A key that is absent or not a string leaves the clip as it was and logs which one is
        // missing.
        if (clips.is_object() && clips.contains(key) && clips[key].is_string())
            out = engine::AudioClip::loadSound(clips[key].get<std::string>());
        else engine::Log::warning(std::string("PB_SFXController: no clip for \"") + key + "\"");
    };
    clip("SplashScreen", SplashScreen);
    clip("MenusMusic", MenusMusic);
    clip("GamePlayMusic", GamePlayMusic);
    clip("LevelComplete", LevelComplete);
    clip("LevelFailed", LevelFailed);
    clip("CountDown", CountDown);
    clip("ButtonPress", ButtonPress);
    clip("VirtualItemPurchase", VirtualItemPurchase);
    clip("CurrencyItemPurchase", CurrencyItemPurchase);
    clip("pickSound", pickSound);
    clip("dropSound", dropSound);
}

void PB_SFXController::LoadDefaultVolumes() {
    // Needs both the save record and the mixer; until both exist the mixer keeps its current
    // levels.
    if (!SaveData::Instance || !SoundMixer) return;
    SoundMixer->setFloat("MusicVolume", SaveData::Instance->MusicVolume);
    SoundMixer->setFloat("SFXVolume", SaveData::Instance->SFXVolume);
}

void PB_SFXController::SetMusicVolume(float volume) {
    if (SoundMixer) SoundMixer->setFloat("MusicVolume", volume);
}

void PB_SFXController::SetSFXVolume(float volume) {
    if (SoundMixer) SoundMixer->setFloat("SFXVolume", volume);
}

// Starts a loop at once, without a fade. Sound types other than the two music ones are ignored.
void PB_SFXController::PlayMusicLoop(SoundType audioType) {
    engine::AudioSource* bg = BGAudioSource.get();
    if (!bg) return;
    if (audioType == SoundType::GamePlayMusic) {
        bg->setClip(GamePlayMusic);
        bg->play();
    } else if (audioType == SoundType::MenusMusic) {
        // Asking for the menu music again lets the running loop play on instead of restarting it.
        // StopMusicLoop, or a cross-fade to the gameplay music, clears the flag.
        if (Initialized) return;
        Initialized = true;
        // A fade leaves the source at GamePlayVolume, so the menu level is set again here.
        bg->setVolume(MenusMusicVolume);
        bg->setClip(MenusMusic);
        bg->play();
    }
}

void PB_SFXController::PauseMusicLoop() {
    // Initialized stays set, so paused menu music comes back through ResumMusicLoop, not through
    // PlayMusicLoop.
    if (BGAudioSource) BGAudioSource->pause();
}

void PB_SFXController::ResumMusicLoop() {
    if (BGAudioSource) BGAudioSource->unPause();
}

void PB_SFXController::StopMusicLoop() {
    Initialized = false;
    if (BGAudioSource) BGAudioSource->stop();
}

void PB_SFXController::CrossFadeMusicLoop(SoundType audioType) {
    std::shared_ptr<engine::AudioClip> target;
    if (audioType == SoundType::GamePlayMusic) {
        target = GamePlayMusic;
        // Lets a later PlayMusicLoop call start the menu music again after gameplay.
        Initialized = false;
    } else if (audioType == SoundType::MenusMusic) {
        target = MenusMusic;
    }
    startRoutine(FadeSwitchAudio(SoundFadeDuration, FadeType::Out, target));
}

engine::Routine PB_SFXController::FadeSwitchAudio(float timer, FadeType fadeType, std::shared_ptr<engine::AudioClip> audio) {
    // Written as a negated test so that NaN also lands here, and so that the division by timer
    // below never sees zero.
    if (!(timer > 0)) {
        // No length to ramp over: both halves end at GamePlayVolume, so go there at once.
        if (engine::AudioSource* bg = BGAudioSource.get()) {
            if (fadeType == FadeType::Out) {
                bg->setClip(audio);
                bg->play();
            }
            bg->setVolume(GamePlayVolume);
        }
        co_return;
    }
    // The volume runs in a straight line from start to GamePlayVolume. With GamePlayVolume 0.6,
    // the In half is at 0.3 when i is 0.5 and at 0.6 when i reaches 1.
    const float start = fadeType == FadeType::In ? 0.0f : 1.0f;
    const float step = 1.0f / timer;
    float i = 0;
    while (i <= 1.0f) {
        // The last pass can push i beyond 1; the clamp below makes the ramp end exactly on
        // GamePlayVolume.
        i += step * engine::Time::unscaledDeltaTime();
        // Looked up again on each pass, because the source may be destroyed while the routine
        // waits. The clip is held by the routine's own shared pointer.
        if (engine::AudioSource* bg = BGAudioSource.get())
            bg->setVolume(start + std::clamp(i, 0.0f, 1.0f) * (GamePlayVolume - start));
        co_await engine::WaitRealSeconds{step * engine::Time::unscaledDeltaTime()};
    }
    if (fadeType == FadeType::Out) {
        if (engine::AudioSource* bg = BGAudioSource.get()) {
            bg->setClip(audio);
            bg->play();
        }
        // The In half takes the current SoundFadeDuration, not timer, and starts no further half,
        // so the chain ends there.
        startRoutine(FadeSwitchAudio(SoundFadeDuration, FadeType::In, audio));
    }
}

// All cues share one source, so each new cue replaces the clip the previous one left there.
void PB_SFXController::PlaySingleSFX(SoundType audioType) {
    engine::AudioSource* sfx = SFXAudioSource.get();
    if (!sfx) return;
    std::shared_ptr<engine::AudioClip> clip;
    switch (audioType) {
    case SoundType::GameSplash: clip = SplashScreen; break;
    case SoundType::MenusMusic:
    case SoundType::GamePlayMusic: sfx->play(); return; // replays whatever the source holds
    case SoundType::LevelComplete: clip = LevelComplete; break;
    case SoundType::LevelFailed: clip = LevelFailed; break;
    case SoundType::ButtonPressed: clip = ButtonPress; break;
    case SoundType::CountDown: clip = CountDown; break;
    case SoundType::VirtualItemPurchased: clip = VirtualItemPurchase; break;
    case SoundType::CurrencyItemPurchase: clip = CurrencyItemPurchase; break;
    case SoundType::Pick: clip = pickSound; break;
    case SoundType::Drop: clip = dropSound; break;
    // A type without a case leaves the source untouched.
    default: return;
    }
    sfx->setClip(clip);
    sfx->play();
}
