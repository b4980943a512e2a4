/*
 * Pays a loan once a rewarded video finishes. ShowRewardVideo just starts the video or opens the
 * fail panel; the dollars are added later, when the ad event calls RewardedVideoCompleted through
 * the subscription held between onEnable and onDisable.
 */
#include "game/computer/LoanManager.h"

#include "framework/ads/AdsManager.h"
#include "framework/save/PB_SaveSystem.h"
#include "framework/save/SaveData.h"
#include "game/gameplay/UIManager.h"
#include "mediation/AdHarbor.h"

void LoanManager::onEnable() {
    subscription_ = AdHarbor::OnRewardedVideoCompleted.subscribe([this] { RewardedVideoCompleted(); }, this);
}

void LoanManager::onDisable() {
    AdHarbor::OnRewardedVideoCompleted.unsubscribe(subscription_);
    subscription_ = 0;
}

void LoanManager::ShowRewardVideo() {
    if (AdsManager::IsRewardVideoAvailable()) AdsManager::ShowRewardedVideo();
    else if (FailPanel) FailPanel->setActive(true);
}

void LoanManager::RewardedVideoCompleted() {
    SaveData::Instance->Dollars += static_cast<float>(LoanAmount);
    PB_SaveSystem::SaveProgress();
    if (UIManager* ui = UIManager::Instance()) ui->UpdateCashOnGameplay();
    if (RewardSuccessPanel) RewardSuccessPanel->setActive(true);
}
