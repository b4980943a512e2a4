#pragma once
// What the test ad network has on screen, drawn in the UI where a player can see and close it:
// a full-screen "Test Ad" with its close button, a rewarded video counting down to its reward,
// and labelled placeholders where the banner and the medium rectangle stand. Made by "ad overlay
// on", or in every windowed run once `DrawInWindow` is set (headless runs keep the "ad" console
// commands); it only mirrors the network and acts through it, so the SDKs' events and "[ad]"
// lines stay the same.

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

#include <string>

class TestAdOverlay : public engine::Component {
public:
    static constexpr const char* TextsAsset = "PelworthStudio/AdHarbor/TestAdTexts";
    /// Windowed runs make the overlay by themselves.
    inline static bool DrawInWindow = true;

    /// Builds the overlay in the survivors' scene, once; returns the existing one after that.
    static TestAdOverlay& Create();
    static TestAdOverlay* Find();

    /// Real seconds a rewarded video runs before its reward.
    double rewardSeconds = 5;

    engine::Handle<engine::GameObject> Screen, Banner, Mrec;
    engine::Handle<engine::Text> Kind, Countdown;
    engine::Handle<engine::GameObject> CloseBtn;

    void update() override;
    /// The player's close: ends the ad on screen (a rewarded video before its end pays nothing).
    void Close();

private:
    int shownSeen_ = -1;
    double watched_ = 0;
    std::string countdownFormat_ = "Reward in {s} s";
};
