// Electricity bills, paying them, the computer's bill badges and the loan window.

#include "tests/game/computer/ComputerRoom.h"

#include "mediation/AdHarbor.h"

using namespace gametest;

namespace {

// Adds a rig with a chosen total draw, so that bills can be worked out by hand.
class BillRoom : public ComputerRoom {
protected:
    /// The starter rig, mining and drawing `watts` in all (the rack takes up the difference).
    RigController& miningRig(int32_t watts) {
        auto* rig = find(buildStarterRig())->getComponent<RigController>();
        // Tops up the rack's own draw: if the parts came to 400 W and 650 were asked for, 250
        // would be added. A smaller target than the present total gives a negative difference and
        // lowers it.
        rig->getComponent<ComponentController>()->powerConsumption += watts - rig->RigTotalWatts();
        // The record is marked directly, which skips the installer at the computer; both flags are
        // set before BeginMining runs.
        rig->saveRigInfo->isOsInstall = true;
        rig->saveRigInfo->isMining = true;
        rig->BeginMining();
        return *rig;
    }
};

// 650 W over 24 hours is 15.6 units, and 15.6 × 0.12 = 1.872, which is billed as 1.87.
TEST_F(BillRoom, A650WattDayBillsUnitsAndUnpaidDaysAddUp) {
    enterRoom();
    RigController& rig = miningRig(650);
    // The amounts below hold for exactly 650 W, so the test stops here if the top-up missed.
    ASSERT_EQ(rig.RigTotalWatts(), 650);
    power().unitPrice = 0.12f;
    power().CalculateBill();
    EXPECT_TRUE(save().IsBillDue);
    EXPECT_EQ(save().BillAmount, 1.87f);
    EXPECT_EQ(save().TotalWattsConsumed, 15.6f);
    EXPECT_TRUE(UIManager::Instance()->BillNotify->activeSelf());
    EXPECT_EQ(readSave()["BillAmount"].get<float>(), 1.87f);
    // A second day with the first unpaid adds the rounded amounts, 1.87 + 1.87 = 3.74, while the
    // units are replaced.
    power().CalculateBill();
    EXPECT_EQ(save().BillAmount, 3.74f);
    EXPECT_EQ(save().TotalWattsConsumed, 15.6f) << "the last day's units, not a sum";

    sitDown();
    ASSERT_TRUE(run("press OpenBill"));
    // The window pairs the last day's units with the whole debt, so units times price does not
    // give the payable amount here.
    EXPECT_EQ(pc().unitPrice->text(), "0.12");
    EXPECT_EQ(pc().consumedElectricity->text(), "15.6 Units");
    EXPECT_EQ(pc().payAbleBill->text(), "3.74 $");
    EXPECT_TRUE(shown(pc().billInfoTab));
    EXPECT_FALSE(shown(pc().noBillPanel));

    // Not enough: the panel, and the bill stays.
    save().Dollars = 3.7f;
    // The balance is 0.04 short of the 3.74 owed. A refused payment must leave both the due flag
    // and the money alone.
    ASSERT_TRUE(run("press PayBills"));
    EXPECT_TRUE(shown(power().notEnoughMoney));
    EXPECT_TRUE(save().IsBillDue);
    EXPECT_FLOAT_EQ(save().Dollars, 3.7f);
}

// Covers the boundary where balance and bill are equal, which must count as enough.
TEST_F(ComputerRoom, PayingExactlyWhatIsOwedLeavesNothingAndHidesEveryBadge) {
    enterRoom();
    save().IsBillDue = true;
    save().BillAmount = 3.74f;
    save().Dollars = 3.74f;
    sitDown();
    Computer& c = pc();
    EXPECT_TRUE(shown(c.DesktopBillNotificaiton));
    ASSERT_TRUE(run("press OpenWebBrowser"));
    EXPECT_TRUE(shown(c.WebBillNotificaiton[0]));
    ASSERT_TRUE(run("press OpenOnlineStore"));
    EXPECT_TRUE(shown(c.WebBillNotificaiton[1]));
    // The bill was written straight into the save without CalculateBill, so this badge is switched
    // on by hand to give the later check something to prove.
    UIManager::Instance()->BillNotify->setActive(true);

    // Cleared so that the comparison below covers the payment's messages alone and finds exactly
    // one.
    hud.clear();
    runAll({"press OpenBill 2", "press PayBills"});
    EXPECT_FLOAT_EQ(save().Dollars, 0);
    EXPECT_FLOAT_EQ(save().BillAmount, 0);
    EXPECT_FALSE(save().IsBillDue);
    EXPECT_FALSE(readSave()["IsBillDue"].get<bool>());
    EXPECT_EQ(hud, std::vector<std::string>{"Bill of 3.74 is paid. Now you can start mining!"});
    EXPECT_FALSE(shown(c.DesktopBillNotificaiton));
    // Looks at the badge's own flag, because shown() would also be false when merely a parent
    // window is hidden.
    for (auto& badge : c.WebBillNotificaiton) EXPECT_FALSE(badge->activeSelf());
    EXPECT_FALSE(UIManager::Instance()->BillNotify->activeSelf());
    EXPECT_EQ(UIManager::Instance()->cashTxt->text(), "0");

    ASSERT_TRUE(run("press OpenBill"));
    EXPECT_FALSE(shown(c.billInfoTab));
    EXPECT_TRUE(shown(c.noBillPanel));
    // words() is also empty when the panel has no message label, so this proves that the label
    // exists and has text.
    EXPECT_NE(words(c.noBillPanel), "") << "the window says why there is nothing to pay";
}

TEST_F(ComputerRoom, TheLoanWindowWithoutARewardedVideoShowsItsFailureStateAndACompletedVideoPays) {
    enterRoom();
    sitDown();
    Computer& c = pc();
    runAll({"press OpenBill", "press CheckLoan"});
    EXPECT_TRUE(shown(c.LoanWin));
    EXPECT_FALSE(shown(c.BillWin));
    EXPECT_TRUE(shown(c.LoanFail));
    EXPECT_NE(words(c.LoanFail), "") << "the player is told why there is no offer";
    EXPECT_FALSE(shown(c.LoanOfferWin));
    EXPECT_FALSE(shown(c.LoanSuccess));
    // Taken before the first request, so the failed attempt and the later payment are measured
    // against the same balance.
    const float dollars = save().Dollars;
    loan().ShowRewardVideo();
    EXPECT_TRUE(shown(loan().FailPanel));
    EXPECT_FLOAT_EQ(save().Dollars, dollars);

    // A video completed through the mediation layer pays once per completion.
    AdHarbor::OnRewardedVideoCompleted.raise();
    // One raised completion adds LoanAmount once, and the new balance is already in the file.
    EXPECT_FLOAT_EQ(save().Dollars, dollars + static_cast<float>(loan().LoanAmount));
    EXPECT_FLOAT_EQ(readSave()["Dollars"].get<float>(), save().Dollars);
    EXPECT_TRUE(shown(c.LoanSuccess));
    EXPECT_NE(words(c.LoanSuccess), "");
    // An inactive loan manager takes no payment.
    loan().setEnabled(false);
    AdHarbor::OnRewardedVideoCompleted.raise();
    // The expected sum is the same as before the second completion: one payment, not two.
    EXPECT_FLOAT_EQ(save().Dollars, dollars + static_cast<float>(loan().LoanAmount));
}

} // namespace
