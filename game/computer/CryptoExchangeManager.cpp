/*
 * Rolls a random exchange rate, turns a typed coin amount into dollars at that rate and carries
 * out the sale. The rate, its history, the wallet and the dollars live in the shared save data,
 * while the pending coins and dollars stay in this component between an edit and the sale.
 * SetCoinRate shows the rate and clears the entry; each edit then runs UpdateConversion, which
 * stores the pending amounts and enables the sell button that leads to ExchangeCurrancy.
 */
#include "game/computer/CryptoExchangeManager.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/text/Format.h"
#include "engine/text/Parse.h"
#include "framework/save/PB_SaveSystem.h"
#include "framework/save/SaveData.h"
#include "game/computer/ElectricityManager.h"
#include "game/gameplay/UIManager.h"

#include <cmath>
#include <optional>

void CryptoExchangeManager::start() {
    if (inputValue) inputValue->onValueChanged.subscribe([this](const std::string&) { UpdateConversion(); }, this);
    if (sellBtn) sellBtn->onClick.subscribe([this] { ExchangeCurrancy(); }, this);
}

// Returns the size without a sign; SetCoinRate picks the direction. At a rate of 200 and an entry
// of 10 the move is 20. An empty list gives 0, so the rate holds still.
float CryptoExchangeManager::FlacuateValue() {
    if (flacuateValues.empty()) {
        engine::Log::error("exchange: no rate move sizes are set; the rate stays");
        return 0;
    }
    const int index = engine::Random::range(0, static_cast<int>(flacuateValues.size()));
    const float percent = static_cast<float>(flacuateValues[static_cast<std::size_t>(index)]);
    return SaveData::Instance->CurrentCryptoRate * percent / 100.0f;
}

void CryptoExchangeManager::UpdateOldRates(float rates) {
    SaveData& save = *SaveData::Instance;
    // Adding one and dropping the first keeps the history at its length. A history that starts
    // empty stays empty, as the new rate is also the first.
    save.OldCoinRates.push_back(rates);
    save.OldCoinRates.erase(save.OldCoinRates.begin());
    PB_SaveSystem::SaveProgress();
}

void CryptoExchangeManager::SetCoinRate() {
    SaveData& save = *SaveData::Instance;
    // The upper bound is exclusive, so the roll is 1 to 4, and 3 or 4 moves the rate.
    if (engine::Random::range(1, 5) >= 3) {
        const float v = FlacuateValue();
        // Must be stored before the move, because the trend below compares the two rates. When no
        // move is rolled both stay as they were, and the window keeps showing the last trend.
        save.LastCryptoRate = save.CurrentCryptoRate;
        if (engine::Random::range(0, 2) == 0) save.CurrentCryptoRate -= v;
        else save.CurrentCryptoRate += v;
        PB_SaveSystem::SaveProgress();
        UpdateOldRates(save.CurrentCryptoRate);
    }
    if (coinRate) coinRate->setText(engine::formatGeneral(save.CurrentCryptoRate));
    if (totalWalletCoins) totalWalletCoins->setText(engine::formatGeneral(save.TotalCryptoCoins));
    // Equal rates count as rising.
    const bool rising = save.CurrentCryptoRate >= save.LastCryptoRate;
    if (coinRate) coinRate->setColor(rising ? engine::Color{0, 1, 0, 1} : engine::Color{1, 0, 0, 1});
    if (arrow) {
        engine::Transform& t = arrow->gameObject().transform();
        engine::Vec3 scale = t.localScale();
        // Taking the absolute value first keeps the arrow's size and stops repeated refreshes from
        // flipping it back and forth.
        scale.x = rising ? std::fabs(scale.x) : -std::fabs(scale.x);
        t.setLocalScale(scale);
    }
    // A pending amount was worked out at the earlier rate, so it must not survive a new roll.
    ClearInputFeilds();
}

void CryptoExchangeManager::ClearInputFeilds() {
    coinsToConvert = 0;
    dollarToGain = 0;
    // Emptying the field must not read it back as an entry.
    if (inputValue) inputValue->setTextWithoutNotify("");
    if (DollarValue) DollarValue->setTextWithoutNotify("");
    if (sellBtn) sellBtn->setInteractable(false);
}

void CryptoExchangeManager::UpdateConversion() {
    if (!inputValue || inputValue->text().empty()) return;
    std::optional<float> amount = engine::parseFloat(inputValue->text());
    if (!amount) return;
    coinsToConvert = *amount;
    const SaveData& save = *SaveData::Instance;
    // Selling the whole wallet is allowed. With 10 coins at a rate of 200, an entry of 2.5 gives
    // 500 dollars.
    if (coinsToConvert <= save.TotalCryptoCoins) {
        dollarToGain = coinsToConvert * save.CurrentCryptoRate;
        if (DollarValue) DollarValue->setTextWithoutNotify(engine::formatGeneral(dollarToGain));
        if (sellBtn) sellBtn->setInteractable(true);
        return;
    }
    // The second text is reached only when a value is not a number, since that fails both
    // comparisons.
    if (DollarValue)
        DollarValue->setTextWithoutNotify(coinsToConvert > save.TotalCryptoCoins ? "Don't have enough cions to exchange"
                                                                                 : "Error");
    if (UIManager* ui = UIManager::Instance())
        ui->NotificationMsg("You dont have enough coins in wallet. Add them from rigs in wallet through minner manager");
    if (sellBtn) sellBtn->setInteractable(false);
}

// Works from the amounts UpdateConversion stored and does not compare them with the wallet again;
// that check comes before the button is enabled.
void CryptoExchangeManager::ExchangeCurrancy() {
    SaveData& save = *SaveData::Instance;
    save.TotalCryptoCoins = ElectricityManager::RoundMoney(static_cast<double>(save.TotalCryptoCoins - coinsToConvert));
    save.Dollars += dollarToGain;
    PB_SaveSystem::SaveProgress();
    if (totalWalletCoins) totalWalletCoins->setText(engine::formatGeneral(save.TotalCryptoCoins));
    // Copied because clearing the fields zeroes both amounts, and the message still needs them.
    const float coins = coinsToConvert;
    const float dollars = dollarToGain;
    ClearInputFeilds();
    if (UIManager* ui = UIManager::Instance()) {
        ui->UpdateCashOnGameplay();
        ui->UpdateCryptoCoinsOnGameplay();
        ui->NotificationMsg(engine::formatGeneral(coins) + " coins is Convert to " + engine::formatGeneral(dollars) + "Dollars");
    }
}
