#pragma once
// Plays a local video file (url = file path) into an optional target texture. prepare() opens
// the file; completion comes on a later frame through prepareCompleted (or errorReceived, with
// a log line). play() prepares first when needed. The end of the video raises
// loopPointReached; a looping video then starts over, others stop at the end. Time moves with
// the real frame time unless the player is set to game time.

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Texture.h"

#include <memory>
#include <string>

namespace engine {

class VideoSystem;

/// Which clock moves playback.
enum class VideoTimeUpdateMode { UnscaledGameTime, GameTime };

class VideoPlayer : public Component {
public:
    VideoPlayer() = default;
    ~VideoPlayer() override;

    const std::string& url() const { return url_; }
    /// Sets the file; a different one stops and unprepares the player.
    void setUrl(std::string url);
    /// Opens the file; prepareCompleted or errorReceived follows on a later frame.
    void prepare();
    bool isPrepared() const { return prepared_; }
    /// Starts or resumes (from the beginning after the end was reached).
    void play();
    /// Holds playback where it is.
    void pause();
    /// Stops, rewinds and unprepares.
    void stop();
    /// True while time moves (false when paused, stopped or preparing).
    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return playing_ && paused_; }
    bool isLooping() const { return looping_; }
    void setLooping(bool loop) { looping_ = loop; }
    /// Plays the url as soon as the component starts.
    bool playOnAwake() const { return playOnAwake_; }
    void setPlayOnAwake(bool play) { playOnAwake_ = play; }
    /// Length in seconds (0 until prepared).
    double length() const { return length_; }
    /// Playback position in seconds.
    double time() const { return time_; }
    /// Moves the position (clamped to the video once prepared).
    void setTime(double seconds);
    /// Speed factor (0 and above).
    float playbackSpeed() const { return playbackSpeed_; }
    void setPlaybackSpeed(float speed);
    VideoTimeUpdateMode timeUpdateMode() const { return timeMode_; }
    void setTimeUpdateMode(VideoTimeUpdateMode mode) { timeMode_ = mode; }
    /// Picture size (0 until prepared).
    int width() const { return width_; }
    int height() const { return height_; }
    /// Source the video's sound plays on (its mixer group decides the volume); empty: silent.
    void setAudioOutput(Handle<AudioSource> source) { audio_ = source; }
    Handle<AudioSource> audioOutput() const { return audio_; }
    /// Texture the frames are drawn into; may be empty.
    std::shared_ptr<Texture> targetTexture() const { return target_; }
    void setTargetTexture(std::shared_ptr<Texture> texture) { target_ = std::move(texture); }

    /// Preparation finished; the player is ready to play.
    Event<VideoPlayer&> prepareCompleted;
    /// Playback reached the end of the video.
    Event<VideoPlayer&> loopPointReached;
    /// Playback started (after play(), once prepared).
    Event<VideoPlayer&> started;
    /// The file could not be opened; the text says why.
    Event<VideoPlayer&, const std::string&> errorReceived;

protected:
    void awake() override;
    void start() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class VideoSystem;

    // One frame: finishes a pending preparation, or moves playback on.
    void tick(double gameDelta, double realDelta);
    void finishPrepare();
    void beginPlayback();

    std::string url_;
    bool preparing_ = false;
    bool prepared_ = false;
    bool playRequested_ = false;
    bool playing_ = false;
    bool paused_ = false;
    bool looping_ = false;
    bool playOnAwake_ = true;
    double length_ = 0;
    double time_ = 0;
    float playbackSpeed_ = 1;
    int width_ = 0;
    int height_ = 0;
    VideoTimeUpdateMode timeMode_ = VideoTimeUpdateMode::UnscaledGameTime;
    std::shared_ptr<Texture> target_;
    Handle<AudioSource> audio_;
    VideoSystem* system_ = nullptr;
};

} // namespace engine
