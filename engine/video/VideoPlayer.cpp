/*
 * Runs one video as a small state machine of flags that the per-frame tick() moves forward. play()
 * on an unprepared player only records the request; a later tick opens the file in finishPrepare()
 * and starts it through beginPlayback(). stop() also drops the prepared state, so the next play()
 * opens the file again. Handlers run in the middle of these steps and may destroy the player, so a
 * handle is checked before members are used again.
 */
#include "engine/video/VideoPlayer.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/video/VideoSystem.h"

#include <algorithm>
#include <cmath>

namespace engine {

VideoPlayer::~VideoPlayer() {
    if (system_) system_->remove(*this);
}

void VideoPlayer::awake() {
    if (Engine::exists() && !Engine::get().shuttingDown()) Engine::get().service<VideoSystem>().add(*this);
}

void VideoPlayer::start() {
    if (playOnAwake_ && !url_.empty()) play();
}

void VideoPlayer::onDisable() { stop(); }

void VideoPlayer::onDestroy() {
    // remove() clears system_, so the destructor's own call is skipped afterwards.
    if (system_) system_->remove(*this);
}

void VideoPlayer::setUrl(std::string url) {
    if (url == url_) return;
    stop();
    url_ = std::move(url);
    length_ = 0;
    width_ = height_ = 0;
}

void VideoPlayer::prepare() { preparing_ = true; }

void VideoPlayer::play() {
    if (!isActiveAndEnabled()) {
        Log::warning("VideoPlayer '" + name() + "': cannot play while disabled or inactive");
        return;
    }
    if (!prepared_) {
        playRequested_ = true;
        prepare();
        return;
    }
    if (playing_) {
        if (paused_)
            if (AudioSource* a = audio_.get()) a->unPause();
        paused_ = false;
        return;
    }
    beginPlayback();
}

void VideoPlayer::pause() {
    // Dropping the request means that a pause during preparation lets the file open but not start.
    playRequested_ = false;
    if (playing_) paused_ = true;
    if (AudioSource* a = audio_.get()) a->pause();
}

void VideoPlayer::stop() {
    preparing_ = prepared_ = playRequested_ = playing_ = paused_ = false;
    time_ = 0;
    if (AudioSource* a = audio_.get()) a->stop();
}

void VideoPlayer::setTime(double seconds) {
    seconds = std::max(0.0, seconds);
    // The length is unknown before preparation; finishPrepare() applies the upper limit then.
    if (prepared_) seconds = std::min(seconds, length_);
    time_ = seconds;
}

void VideoPlayer::setPlaybackSpeed(float speed) { playbackSpeed_ = std::max(0.0f, speed); }

void VideoPlayer::beginPlayback() {
    playRequested_ = false;
    playing_ = true;
    paused_ = false;
    if (time_ >= length_) time_ = 0; // replay after the end
    if (AudioSource* a = audio_.get(); a && a->clip()) {
        a->setTime(static_cast<float>(time_));
        a->play();
    }
    started.raise(*this);
}

void VideoPlayer::finishPrepare() {
    preparing_ = false;
    VideoBackend::Media media = system_ ? system_->backend().open(url_) : VideoBackend::Media{false, 0, 0, 0, "no video service"};
    if (!media.ok) {
        prepared_ = playRequested_ = playing_ = paused_ = false;
        Log::error("VideoPlayer '" + name() + "': " + media.error);
        errorReceived.raise(*this, media.error);
        return;
    }
    prepared_ = true;
    length_ = media.length;
    width_ = media.width;
    height_ = media.height;
    time_ = std::min(time_, length_);
    // Set even when null, so the source does not keep an earlier file's clip.
    if (AudioSource* a = audio_.get()) a->setClip(system_ ? system_->backend().audioTrack(url_) : nullptr);
    Handle<Component> self = handle();
    prepareCompleted.raise(*this);
    // A handler may have destroyed us, stopped us or started playback itself.
    if (!self.get() || !prepared_ || playing_) return;
    if (playRequested_) beginPlayback();
}

void VideoPlayer::tick(double gameDelta, double realDelta) {
    if (preparing_) {
        finishPrepare();
        return;
    }
    if (!isPlaying()) return;
    double dt = (timeMode_ == VideoTimeUpdateMode::GameTime ? gameDelta : realDelta) * playbackSpeed_;
    time_ += dt;
    // With a length of 0 the end is never reached.
    if (length_ > 0 && time_ >= length_) {
        if (looping_) {
            // Keeps the overshoot: at length 10, a time of 10.3 becomes 0.3. A long frame that
            // lands on 25 becomes 5 and still raises the event once.
            time_ = std::fmod(time_, length_);
        } else {
            time_ = length_;
            playing_ = false;
        }
        Handle<Component> self = handle();
        loopPointReached.raise(*this);
        if (!self.get()) return;
    }
    // Drawn after the event, so a position set by a handler shows in this same frame.
    if (target_ && system_) system_->backend().renderFrame(url_, time_, *target_);
}

} // namespace engine
