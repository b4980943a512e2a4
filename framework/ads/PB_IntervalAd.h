#pragma once
// Shows a network interstitial at a fixed interval while the gameplay scene is loaded. The
// timing comes from the product server; a loading overlay shows for the 2 s before each ad and
// a close button 3 s after it. After the server-given number of closed interstitials the
// interval switches, once, to the second server value. Every interval wait is in real time, so
// the game state check is what keeps ads out of pauses and level ends.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/routines/Routine.h"
#include "framework/core/SharedEnums.h"

namespace engine {
class GameObject;
class Scene;
} // namespace engine

class PB_IntervalAd : public engine::Component {
public:
    /// Interval-ad timing from the server; a missing key reads as 0.
    struct ConfigData {
        int32_t Interval = 0;
        int32_t ImpressionThreshold = 0;
        int32_t IntervalAfterThreshold = 0;

        template <class F> void fields(F&& f) {
            f("Interval", Interval);
            f("ImpressionThreshold", ImpressionThreshold);
            f("IntervalAfterThreshold", IntervalAfterThreshold);
        }
    };

    ConfigData Config;
    engine::Handle<engine::GameObject> LoadingPanel;
    engine::Handle<engine::GameObject> CloseButton;
    std::string adConfigURL; ///< "" = the server's base address + "pelworthads/scripts/adconfig.php"
    bool Initialized = false;
    float adInterval = 0;

    /// Where the game state comes from (the game manager installs it); None until then.
    inline static std::function<GameState()> CurrentGameState;

    /// The timing in a configuration answer; none when the text is not a JSON object.
    static std::optional<ConfigData> ParseConfig(std::string_view body);

    /// Builds the component's object with its overlay: "LoadingPanel" and "CloseButton" (a
    /// button bound to CloseAdPanel) as children, both hidden.
    static engine::Handle<engine::GameObject> Create();

    /// Hides the overlay and the close button; bound to the close button.
    void CloseAdPanel();
    void OnInterstitialClose();
    void OnSceneLoaded(const engine::Scene& scene);

protected:
    void start() override;
    void onDestroy() override;

private:
    engine::Routine Initialize();
    engine::Routine FetchConfig();
    engine::Routine IntervalRoutine();
    void Reschedule();
    void show(engine::Handle<engine::GameObject>& object, bool visible);
    static bool adsBlocked();

    uint64_t closeSubscription_ = 0;
};
