#pragma once
// The exchange window: the coin rate moves at random each time the window opens (the last five
// rates are the history the graph shows), and wallet coins are sold for dollars at that rate.

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <cstdint>
#include <vector>

class CryptoExchangeManager : public engine::Component {
public:
    std::vector<int32_t> flacuateValues; ///< possible sizes of one move, percent of the rate
    engine::Handle<engine::Text> coinRate;
    engine::Handle<engine::InputField> inputValue;
    engine::Handle<engine::InputField> DollarValue;
    engine::Handle<engine::Text> totalWalletCoins;
    engine::Handle<engine::Button> sellBtn;
    engine::Handle<engine::RectTransform> arrow; ///< trend arrow: horizontal scale sign
    float coinsToConvert = 0;
    float dollarToGain = 0;

    /// Rolls the rate (half the time it moves) and refreshes the window.
    void SetCoinRate();
    /// Size of one move: a random entry of flacuateValues, in percent of the current rate.
    float FlacuateValue();
    /// Appends `rates` to the history and drops the oldest entry.
    void UpdateOldRates(float rates);
    void ClearInputFeilds();
    /// Reads the amount field and shows what it is worth.
    void UpdateConversion();
    /// Sells the entered amount.
    void ExchangeCurrancy();

protected:
    void start() override;
};
