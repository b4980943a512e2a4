/*
 * Builds the live record and the copy that saving and hash checking work from, and changes the
 * player's money. Each money method goes through live(), changes Instance instead of the object it
 * was called on, and then asks PB_SaveSystem to save. That save calls back into SaveObjectCreator.
 */
#include "framework/save/SaveData.h"

#include <utility>

#include "engine/core/Log.h"
#include "framework/save/PB_SaveSystem.h"

// The parameter order differs from the member order, and neighbours such as lastCryptoRate and
// currentCryptoRate share a type, so swapped arguments still compile. The save file is built from
// a copy made here: a new persisted field that is not passed through would be written at its
// default.
SaveData::SaveData(bool removeAds, bool unlockLevels, bool unlockPlayers, int32_t level, float dollar,
                   std::vector<PlayerData> playersData, int32_t pelworthAdsCounter, int32_t pelworthAdsConditionalCounter,
                   std::vector<std::shared_ptr<PcComponent>> components, std::vector<std::shared_ptr<Rig>> rigs,
                   int32_t lastStockId, bool isBillDue, float billAmount, float lastCryptoRate, float currentCryptoRate,
                   std::vector<float> oldRates, std::vector<std::string> gameDates, int32_t lastRigId, float totalWattsConsumed,
                   float totalCryptoCoins, bool isFristTime)
    : RemoveAds(removeAds), UnlockLevels(unlockLevels), UnlockPlayers(unlockPlayers), Level(level), Dollars(dollar),
      PlayersData(std::move(playersData)), Components(std::move(components)), Rigs(std::move(rigs)), Dates(std::move(gameDates)),
      LastRigId(lastRigId), IsBillDue(isBillDue), BillAmount(billAmount), TotalWattsConsumed(totalWattsConsumed),
      CurrentCryptoRate(currentCryptoRate), LastCryptoRate(lastCryptoRate), TotalCryptoCoins(totalCryptoCoins),
      LastStockId(lastStockId), OldCoinRates(std::move(oldRates)), IsFristTime(isFristTime),
      PelworthAdsCounter(pelworthAdsCounter), PelworthAdsConditionalCounter(pelworthAdsConditionalCounter) {}

void SaveData::CreateInstance() { Instance = std::make_shared<SaveData>(); }

SaveData SaveData::SaveObjectCreator() {
    if (!Instance) return SaveData();
    const SaveData& s = *Instance;
    // Copies the lists but not the components and rigs they point to, so changing one through the
    // copy changes the live record too.
    return SaveData(s.RemoveAds, s.UnlockLevels, s.UnlockPlayers, s.Level, s.Dollars, s.PlayersData, s.PelworthAdsCounter,
                    s.PelworthAdsConditionalCounter, s.Components, s.Rigs, s.LastStockId, s.IsBillDue, s.BillAmount,
                    s.LastCryptoRate, s.CurrentCryptoRate, s.OldCoinRates, s.Dates, s.LastRigId, s.TotalWattsConsumed,
                    s.TotalCryptoCoins, s.IsFristTime);
}

namespace {

// Wraps like the 32-bit arithmetic the totals were designed for, instead of overflowing.
int32_t wrappingAdd(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

// Going through unsigned keeps overflow defined: -2147483648 minus 1 gives 2147483647.
int32_t wrappingSub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

// The money operations act on Instance; without one there is nothing to change.
SaveData* live() {
    if (!SaveData::Instance) engine::Log::error("SaveData: no save record yet; money change ignored");
    // Null tells the caller to skip both the change and the save.
    return SaveData::Instance.get();
}

} // namespace

void SaveData::AddCoins(int32_t amount) {
    if (SaveData* s = live()) {
        s->Dollars += static_cast<float>(amount);
        // Inside a PB_SaveSystem::Batch this only marks a save as pending.
        PB_SaveSystem::SaveProgress();
    }
}

void SaveData::RemoveCoins(int32_t amount) {
    if (SaveData* s = live()) {
        s->Dollars -= static_cast<float>(amount);
        PB_SaveSystem::SaveProgress();
    }
}

void SaveData::AddGems(int32_t amount) {
    if (SaveData* s = live()) {
        // The copy holds the default Gems, so the save puts this live value into the file text
        // separately.
        s->Gems = wrappingAdd(s->Gems, amount);
        PB_SaveSystem::SaveProgress();
    }
}

void SaveData::RemoveGems(int32_t amount) {
    if (SaveData* s = live()) {
        s->Gems = wrappingSub(s->Gems, amount);
        PB_SaveSystem::SaveProgress();
    }
}
