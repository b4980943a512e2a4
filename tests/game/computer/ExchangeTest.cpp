// The exchange: the rate roll on opening, amount entry and selling.

#include "tests/game/computer/ComputerRoom.h"

#include "engine/core/Random.h"
#include "engine/text/Culture.h"
#include "engine/text/Format.h"

#include <cmath>
#include <set>

using namespace gametest;

namespace {

// Five rates, oldest first. The last one equals the current rate of 200 that the tests set beside
// it.
const std::vector<float> kNewSaveRates{150.0f, 100.7f, 180.5f, 205.5f, 200.0f};

// Opens the exchange under 24 seeds from the same starting state and checks whichever outcome the
// roll gives.
TEST_F(ComputerRoom, OpeningOnANewSaveKeepsTheRateOrMovesItByAConfiguredPercentage) {
    enterRoom();
    sitDown();
    CryptoExchangeManager& x = exchange();
    // Collects true for a moved rate and false for a kept one; both must turn up by the end.
    std::set<bool> outcomes;
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(seed);
        // Put back in each round, because the previous opening may have moved the rate.
        save().CurrentCryptoRate = 200;
        save().LastCryptoRate = 200;
        save().OldCoinRates = kNewSaveRates;
        engine::Random::seed(seed);
        ASSERT_TRUE(run("press OpenExchange"));
        const float rate = save().CurrentCryptoRate;
        // An exact comparison is enough, as a kept rate is not recalculated.
        const bool moved = rate != 200.0f;
        outcomes.insert(moved);
        EXPECT_EQ(x.coinRate->text(), engine::formatGeneral(rate));
        if (!moved) {
            EXPECT_EQ(save().OldCoinRates, kNewSaveRates);
        } else {
            bool configured = false;
            for (int32_t p : x.flacuateValues) {
                // The change is a percentage of the old rate: a value of 5 would give 10, so 190
                // or 210 would be accepted.
                const float v = 200.0f * static_cast<float>(p) / 100.0f;
                configured = configured || rate == 200.0f - v || rate == 200.0f + v;
            }
            EXPECT_TRUE(configured) << rate;
            // The history stays at five entries: the oldest, 150, drops out and the new rate joins
            // at the end.
            EXPECT_EQ(save().OldCoinRates, (std::vector<float>{100.7f, 180.5f, 205.5f, 200.0f, rate}));
            EXPECT_FLOAT_EQ(save().LastCryptoRate, 200);
            EXPECT_EQ(readSave()["OldCoinRates"].size(), 5u);
        }
        // An unchanged rate counts as rising, so it is shown in green with the arrow up.
        const bool rising = rate >= 200.0f;
        EXPECT_EQ(x.coinRate->color().g, rising ? 1.0f : 0.0f);
        EXPECT_EQ(x.coinRate->color().r, rising ? 0.0f : 1.0f);
        EXPECT_EQ(x.arrow->gameObject().transform().localScale().x > 0, rising);
        EXPECT_FALSE(x.sellBtn->interactable());
        EXPECT_TRUE(shown(pc().SellPanel));
        EXPECT_FALSE(shown(pc().BuyPanel));
    }
    // Without this the test would pass even if the rate never moved.
    EXPECT_EQ(outcomes.size(), 2u) << "both outcomes occur";
}

// Seeds the generator so that the next roll keeps the rate.
void seedForAStill() {
    // Tries seeds upward with no limit and stops at the first whose opening draw is below 3, the
    // range that keeps the rate.
    for (uint32_t seed = 1;; ++seed) {
        engine::Random::seed(seed);
        if (engine::Random::range(1, 5) < 3) {
            // The trial draw used up a number, so the generator is seeded again for the next roll
            // to get the same one. Nothing may draw in between.
            engine::Random::seed(seed);
            return;
        }
    }
}

// Calls SetCoinRate directly, without the window, to check that the arrow's direction is set from
// the rates and not just toggled.
TEST_F(ComputerRoom, AFallThenARisePointsTheArrowUpAgain) {
    enterRoom();
    CryptoExchangeManager& x = exchange();
    engine::Transform& arrow = x.arrow->gameObject().transform();
    // Three different sizes show that only the sign of x changes and that no size is lost.
    arrow.setLocalScale({2, 3, 4});
    save().LastCryptoRate = 220;
    save().CurrentCryptoRate = 200;
    seedForAStill();
    x.SetCoinRate();
    EXPECT_EQ(x.coinRate->color(), (engine::Color{1, 0, 0, 1}));
    EXPECT_EQ(arrow.localScale(), (engine::Vec3{-2, 3, 4}));
    // With the last rate at 180, the current 200 is a rise, and x has to come back from -2 to 2.
    save().LastCryptoRate = 180;
    seedForAStill();
    x.SetCoinRate();
    EXPECT_EQ(x.coinRate->color(), (engine::Color{0, 1, 0, 1}));
    EXPECT_EQ(arrow.localScale(), (engine::Vec3{2, 3, 4}));
    // This roll is not seeded, so the rate may move; the check is only that the arrow agrees with
    // the two rates.
    x.SetCoinRate();
    EXPECT_EQ(arrow.localScale().x > 0, save().CurrentCryptoRate >= save().LastCryptoRate);
}

// Checks entry first against a wallet of one coin, then selling, where the remaining coins are
// rounded to two decimals.
TEST_F(ComputerRoom, AmountEntryValidatesAgainstTheWalletAndSellingRoundsTheRestHalfToEven) {
    enterRoom();
    sitDown();
    ASSERT_TRUE(run("press OpenExchange"));
    CryptoExchangeManager& x = exchange();
    // Set after opening, because opening rolls the rate and could change it.
    save().CurrentCryptoRate = 200;
    const std::string walletMsg = "You dont have enough coins in wallet. Add them from rigs in wallet through minner manager";

    struct Entry {
        const char* text;
        const char* dollarText; // what DollarValue shows afterwards
        bool sellable;
        bool warned;
    };
    // The order matters, since the rows that are ignored expect what the row before left: 0.5 ×
    // 200 shows "100", and the empty and "abc" entries keep it.
    const Entry entries[] = {
        {"0.5", "100", true, false},
        {"", "100", true, false},    // cleared text: left as it was
        {"abc", "100", true, false}, // not a number: left as it was
        {"1", "200", true, false},   // exactly the wallet
        {"1.01", "Don't have enough cions to exchange", false, true},
        {"NaN", "Error", false, true},
    };
    save().TotalCryptoCoins = 1;
    // The room's field refuses signs and letters; the manager's own guards are checked behind an
    // unfiltered field.
    x.inputValue->setContentType(engine::InputField::ContentType::Standard);
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.text);
        // Cleared for each entry, so a warning can only come from the present one.
        hud.clear();
        x.inputValue->setText(e.text);
        EXPECT_EQ(x.DollarValue->text(), e.dollarText);
        EXPECT_EQ(x.sellBtn->interactable(), e.sellable);
        EXPECT_EQ(hudSaid(walletMsg), e.warned);
    }
    // The worth comes from the entry "1", 1 × 200; neither "1.01" nor "NaN" replaced it.
    EXPECT_FLOAT_EQ(x.dollarToGain, 200) << "a refused amount keeps the last worth";

    x.inputValue->setContentType(engine::InputField::ContentType::UnsignedDecimalNumber);
    save().TotalCryptoCoins = 1;
    save().Dollars = 100;
    // With the filter back on the minus sign is dropped and "1" remains, so the whole wallet is
    // sold: 100 + 1 × 200 = 300.
    ASSERT_TRUE(run("type inputValue -1"));
    EXPECT_EQ(x.inputValue->text(), "1") << "no sale of negative coins";
    ASSERT_TRUE(run("press ExchangeCurrancy"));
    EXPECT_EQ(save().TotalCryptoCoins, 0.0f);
    EXPECT_FLOAT_EQ(save().Dollars, 300);

    struct Sale {
        const char* coins;
        float left;
        const char* message;
    };
    // Both rests are exact ties: 1 - 0.125 = 0.875 goes to 0.88 and 1 - 0.375 = 0.625 goes to
    // 0.62, the even digit each time. Rounding halves up would give 0.63 for the second.
    const Sale sales[] = {{"0.125", 0.88f, "0.125 coins is Convert to 25Dollars"},
                          {"0.375", 0.62f, "0.375 coins is Convert to 75Dollars"}};
    for (const Sale& s : sales) {
        SCOPED_TRACE(s.coins);
        save().TotalCryptoCoins = 1;
        save().Dollars = 100;
        hud.clear();
        ASSERT_TRUE(run(std::string("type inputValue ") + s.coins));
        ASSERT_TRUE(run("press ExchangeCurrancy"));
        EXPECT_EQ(save().TotalCryptoCoins, s.left);
        EXPECT_EQ(readSave()["TotalCryptoCoins"].get<float>(), s.left);
        // The payment follows the coins entered, not the rounded rest: 0.125 × 200 = 25 makes 125.
        EXPECT_FLOAT_EQ(save().Dollars, 100 + 200 * std::stof(s.coins));
        EXPECT_EQ(hud, std::vector<std::string>{s.message});
        EXPECT_EQ(x.totalWalletCoins->text(), engine::formatGeneral(s.left));
        EXPECT_EQ(x.inputValue->text(), "");
        EXPECT_FALSE(x.sellBtn->interactable());
        // The sale emptied the field and disabled the button, so a second press must be refused.
        EXPECT_FALSE(run("press ExchangeCurrancy")) << "nothing to sell twice";
        EXPECT_EQ(UIManager::Instance()->coinTxt->text(), engine::formatGeneral(s.left));
    }
}

} // namespace

namespace {

// Runs the same room under German number and date formats.
class GermanRoom : public ComputerRoom {
protected:
    void SetUp() override {
        // Set before the base SetUp, so that loading the save already runs under this culture.
        engine::Culture::setCurrent(*engine::Culture::named("de-DE"));
        ComputerRoom::SetUp();
    }
    void TearDown() override {
        ComputerRoom::TearDown();
        // The culture is global, and other tests compare texts written with a decimal point, so it
        // has to be put back.
        engine::Culture::setCurrent(engine::Culture::invariant());
    }
};

TEST_F(GermanRoom, AmountsRatesAndGraphLabelsFollowTheCulture) {
    enterRoom();
    sitDown();
    save().CurrentCryptoRate = 200;
    save().LastCryptoRate = 200;
    save().OldCoinRates = kNewSaveRates;
    // Keeps the rate at 200, on which the amounts and graph labels below depend.
    seedForAStill();
    ASSERT_TRUE(run("press OpenExchange"));
    save().TotalCryptoCoins = 1;
    // The comma is the decimal sign here: 0,25 × 200 = 50, and 0,75 of the one coin is left.
    ASSERT_TRUE(run("type inputValue 0,25"));
    EXPECT_EQ(exchange().DollarValue->text(), "50");
    EXPECT_TRUE(exchange().sellBtn->interactable());
    ASSERT_TRUE(run("press ExchangeCurrancy"));
    EXPECT_TRUE(hudSaid("0,25 coins is Convert to 50Dollars"));
    EXPECT_EQ(exchange().totalWalletCoins->text(), "0,75");

    GraphGenerator& g = graph();
    // The top label is the highest rate plus 50, 205.5 + 50, and the bottom one the lowest minus
    // 10, 100.7 - 10.
    EXPECT_EQ(g.VerticalSide[0]->gameObject().getComponent<engine::Text>()->text(), "255,50");
    EXPECT_EQ(g.VerticalSide[2]->gameObject().getComponent<engine::Text>()->text(), "90,70");
    // The save holds the date as text already formatted for the culture, and the last label
    // repeats it.
    EXPECT_EQ(save().Dates.back(), "01.01.2026");
    EXPECT_EQ(g.HorizontalSide[4]->gameObject().getComponent<engine::Text>()->text(), "01.01.2026");
}

// Looks for a seed under which two openings in a row both move the rate, then checks how the
// history shifted.
TEST_F(ComputerRoom, EveryOpeningRollsSoTwoOpeningsCanMoveTheRateTwice) {
    enterRoom();
    sitDown();
    for (uint32_t seed = 1; seed < 200; ++seed) {
        save().CurrentCryptoRate = 200;
        save().OldCoinRates = kNewSaveRates;
        // Seeded once per pair, so the second opening draws on from where the first one stopped.
        engine::Random::seed(seed);
        ASSERT_TRUE(run("press OpenExchange"));
        const float first = save().CurrentCryptoRate;
        ASSERT_TRUE(run("press OpenExchange"));
        const float second = save().CurrentCryptoRate;
        if (first == 200.0f || second == first) continue;
        // Two moves push out the two oldest rates, 150 and 100.7, and the last rate is the result
        // of the first move.
        EXPECT_EQ(save().OldCoinRates, (std::vector<float>{180.5f, 205.5f, 200.0f, first, second}));
        EXPECT_FLOAT_EQ(save().LastCryptoRate, first);
        return;
    }
    FAIL() << "no seed moved the rate on two openings in a row";
}

} // namespace
