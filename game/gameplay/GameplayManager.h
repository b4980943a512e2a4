#pragma once
// The gameplay scene's manager: rebuilds the room from the save record half a second after the
// scene starts, restarts the rigs that were mining, owns the list of mining rigs, runs the game
// day (bill, stop all rigs, ad) and the first-start tutorial and guide arrows.

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/routines/Routine.h"
#include "engine/ui/CanvasGroup.h"
#include "framework/core/Singleton.h"

#include <cstdint>
#include <string>
#include <vector>

class ComponentController;
class PlayerController;
class RigController;

class GameplayManager : public Singleton<GameplayManager> {
public:
    bool infiniteTime = false;
    int32_t DayLength = 300;
    engine::Handle<PlayerController> player;
    engine::Handle<engine::GameObject> PlayerCam, ComputerCam;
    engine::Handle<engine::CanvasGroup> Controls, UI;
    engine::Handle<engine::GameObject> tutorialPanel;
    std::vector<engine::Handle<engine::GameObject>> tutorials;
    std::vector<engine::Handle<engine::GameObject>> MinnerPos;
    engine::Handle<engine::GameObject> ComputerArrow;
    std::vector<engine::Handle<RigController>> Rigs;
    int32_t tutorialCounter = 0;
    /// HUD texts when a save fails and when a retry has written it after all (from the content file).
    std::string saveFailedMessage = "Progress could not be saved.";
    std::string saveRetriedMessage = "Progress saved.";
    float saveRetrySeconds = 5;                    ///< real time before the first retry of a failed save; then doubled
    static constexpr float kLongestSaveRetry = 60; ///< up to this

    void NextTutorial();
    void TutorialDone();
    void closeAllPopups();
    void MinnerPosArrow(bool on);
    void LoadPreviousGameplay();
    void PlacePurchasedRack(ComponentController* rack, int32_t id);
    void AttachPurchasedComponent(ComponentController* part);
    void RestartMining(const std::vector<engine::Handle<RigController>>& rigs);
    engine::Routine DayComplete();
    void SetDay();

    /// Appends a rig that starts mining (once).
    void AddRig(RigController* rig);
    /// Takes a rig out of the mining list; harmless when it is not there.
    void RemoveRig(RigController* rig);
    /// True once the room has been rebuilt from the save.
    bool IsRoomLoaded() const { return roomLoaded_; }
    /// True while a failed save waits for its next try.
    bool IsRetryingSave() const { return retryingSave_; }

protected:
    void start() override;
    void onDestroy() override;

private:
    void SaveFailed();
    engine::Routine ShowSaveFailed();
    engine::Routine RetrySave();

    bool roomLoaded_ = false;
    bool retryingSave_ = false;
    bool inRetry_ = false;
    bool noticePending_ = false;
};
