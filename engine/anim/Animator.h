#pragma once
// Plays the clips of an AnimatorController on its object. setTrigger starts the trigger's clip
// at the animator's next update (a clip already playing is cut off; values left out of "from"
// continue from where they are). When a clip has played to its end the animator raises
// onAnimationEvent with the clip's end event, then onClipEnd with the clip's name.
#include "engine/anim/AnimatorController.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Animator : public Component {
public:
    /// What it plays; the default clip (if any) starts at the next update.
    void setController(std::shared_ptr<const AnimatorController> controller);
    std::shared_ptr<const AnimatorController> controller() const { return controller_; }

    /// Asks for the trigger's clip; an unknown trigger is refused with a warning.
    void setTrigger(std::string_view trigger);
    /// Forgets a trigger that was not taken yet.
    void resetTrigger(std::string_view trigger);
    /// True while a trigger waits for the next update.
    bool hasPendingTrigger() const { return !pending_.empty(); }

    /// Name of the clip playing or played last ("" before any).
    const std::string& currentClip() const { return clipName_; }
    /// True while a clip has not reached its end.
    bool isPlaying() const { return playing_; }
    /// Seconds into the current clip.
    float clipTime() const { return time_; }

    /// The end event of a clip that finished (listeners may set triggers or destroy the object).
    Event<const std::string&> onAnimationEvent;
    /// The name of a clip that finished.
    Event<const std::string&> onClipEnd;

    /// Advances by `seconds` now (update() does this with the frame time of the update mode).
    void advance(float seconds);

protected:
    void update() override;

private:
    struct Running {
        const AnimationTrack* track;
        Vec3 from;
    };
    void startClip(const AnimationClip& clip);
    void apply(float t);
    Vec3 read(const AnimationTrack& track) const;
    void write(const AnimationTrack& track, Vec3 v);

    std::shared_ptr<const AnimatorController> controller_;
    const AnimationClip* clip_ = nullptr;
    std::string clipName_;
    std::vector<Running> running_;
    std::string pending_;
    bool defaultPending_ = false;
    bool playing_ = false;
    float time_ = 0;
};

} // namespace engine
