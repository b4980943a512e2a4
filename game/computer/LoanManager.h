#pragma once
// Loans: a completed rewarded video pays LoanAmount dollars. Nothing records or repays a loan.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"

#include <cstdint>

class LoanManager : public engine::Component {
public:
    int32_t LoanAmount = 500;
    engine::Handle<engine::GameObject> RewardSuccessPanel;
    engine::Handle<engine::GameObject> FailPanel;
    engine::Handle<engine::GameObject> ComeLaterPanel;

    void ShowRewardVideo();
    void RewardedVideoCompleted();

protected:
    void onEnable() override;
    void onDisable() override;

private:
    uint64_t subscription_ = 0;
};
