/*
 * Keeps the list of live players and ticks the active ones from a PreUpdate hook. Players register
 * in awake() and leave on destruction. Each holds a raw pointer back, so system_ and the list must
 * change together, as they do in add() and remove().
 */
#include "engine/video/VideoSystem.h"

#include "engine/core/Engine.h"
#include "engine/time/Time.h"
#include "engine/video/FfmpegVideoBackend.h"
#include "engine/video/VideoPlayer.h"

namespace engine {

VideoSystem::VideoSystem() : backend_(std::make_unique<FfmpegVideoBackend>()), hookName_(Engine::uniqueHookName("engine.video")) {
    if (Engine::exists())
        Engine::get().addHook(Engine::Phase::PreUpdate, hookName_,
                              [this] { update(Time::deltaTime(), Time::unscaledDeltaTime()); });
}

VideoSystem::~VideoSystem() {
    // The hook captures this, so it has to go before the object does.
    if (Engine::exists()) Engine::get().removeHook(hookName_);
    for (VideoPlayer* p : players_) p->system_ = nullptr;
}

void VideoSystem::setBackend(std::unique_ptr<VideoBackend> backend) {
    if (backend) backend_ = std::move(backend);
}

void VideoSystem::update(double gameDelta, double realDelta) {
    // Handlers may destroy players (or make new ones), so walk handles to a snapshot.
    std::vector<Handle<VideoPlayer>> players;
    for (VideoPlayer* p : players_) players.emplace_back(p);
    for (Handle<VideoPlayer>& h : players) {
        VideoPlayer* p = h.get();
        // Tested at each player's turn, since an earlier player's handler may have removed or
        // disabled this one.
        if (p && p->system_ == this && p->isActiveAndEnabled()) p->tick(gameDelta, realDelta);
    }
}

void VideoSystem::add(VideoPlayer& p) {
    if (p.system_ == this) return;
    p.system_ = this;
    players_.push_back(&p);
}

void VideoSystem::remove(VideoPlayer& p) {
    if (p.system_ != this) return;
    std::erase(players_, &p);
    p.system_ = nullptr;
}

} // namespace engine
