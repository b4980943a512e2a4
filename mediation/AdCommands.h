#pragma once
// The "ad" console command: the user's side of the test network in headless runs and scripts.
//   ad close | ad click | ad complete          act on the ad on screen
//   ad fill on|off | ad fail CODE | ad latency SECONDS   how later loads end
//   ad consent accept|close                    answer the consent dialogue
//   ad start                                   create (if needed) and initialise the controller
//   ad show interstitial [forced]|rewarded|banner|mrec   ask the controller for an ad
//   ad status                                  one line of the controller's state

namespace engine {
class Console;
} // namespace engine

/// Registers the "ad" command on `console`.
void registerAdCommands(engine::Console& console);
