#pragma once
// The one persisted record of the game and the framework. Exactly one lives: SaveData::Instance,
// created with defaults just before PB_SaveSystem::LoadProgress and replaced only when a
// modified save file is reset. Components and rigs are shared with the world objects that show
// them, so changes made there are written by the next save.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/save/PlayerData.h"
#include "game/records/PcComponent.h"
#include "game/records/Rig.h"

class SaveData {
public:
    /// The live record; empty until the game creates it (CreateInstance or LoadProgress).
    inline static std::shared_ptr<SaveData> Instance;

    float MusicVolume = 1;
    float SFXVolume = 1;
    int32_t GraphicsQuality = 2;
    bool RemoveAds = false;
    bool UnlockLevels = false;
    bool UnlockPlayers = false;
    int32_t Level = 1;
    float Dollars = 5000; ///< the framework's "coins"
    int32_t Gems = 0;
    std::vector<PlayerData> PlayersData;
    std::vector<std::shared_ptr<PcComponent>> Components;
    std::vector<std::shared_ptr<Rig>> Rigs;
    std::vector<std::string> Dates; ///< short dates of the last five game days, oldest first
    int32_t LastRigId = 0;          ///< next RigID to hand out
    bool IsBillDue = false;
    float BillAmount = 0;
    float TotalWattsConsumed = 0;
    float CurrentCryptoRate = 200;
    float LastCryptoRate = 200;
    float TotalCryptoCoins = 0;
    int32_t LastStockId = 0; ///< next StockId to hand out
    std::vector<float> OldCoinRates{150.0f, 100.7f, 180.5f, 205.5f, 200.0f};
    bool IsFristTime = true;
    int32_t PelworthAdsCounter = 0;
    int32_t PelworthAdsConditionalCounter = 0;
    std::string hashOfSaveData; ///< lowercase hex SHA-256 of the hash text

    /// Every default.
    SaveData() = default;
    /// Every default, then these values; volumes, GraphicsQuality, Gems and the hash keep their defaults.
    SaveData(bool removeAds, bool unlockLevels, bool unlockPlayers, int32_t level, float dollar,
             std::vector<PlayerData> playersData, int32_t pelworthAdsCounter, int32_t pelworthAdsConditionalCounter,
             std::vector<std::shared_ptr<PcComponent>> components, std::vector<std::shared_ptr<Rig>> rigs, int32_t lastStockId,
             bool isBillDue, float billAmount, float lastCryptoRate, float currentCryptoRate, std::vector<float> oldRates,
             std::vector<std::string> gameDates, int32_t lastRigId, float totalWattsConsumed, float totalCryptoCoins,
             bool isFristTime);

    /// Makes Instance a fresh default record (the game calls this once, before LoadProgress).
    static void CreateInstance();
    /// The copy of Instance the hash covers: it shares the component and rig records, and holds
    /// the defaults for the volumes, GraphicsQuality, Gems and the hash (a default record without Instance).
    static SaveData SaveObjectCreator();

    /// Instance's Dollars += amount, then save. Acts on Instance whichever record it is called on.
    void AddCoins(int32_t amount);
    /// Instance's Dollars -= amount, then save; no bound, so Dollars may go below zero.
    void RemoveCoins(int32_t amount);
    /// Instance's Gems += amount, then save.
    void AddGems(int32_t amount);
    /// Instance's Gems -= amount, then save; no bound.
    void RemoveGems(int32_t amount);

    /// Visits every persisted field in save-file order.
    template <class F> void fields(F&& f) {
        f("MusicVolume", MusicVolume);
        f("SFXVolume", SFXVolume);
        f("GraphicsQuality", GraphicsQuality);
        f("RemoveAds", RemoveAds);
        f("UnlockLevels", UnlockLevels);
        f("UnlockPlayers", UnlockPlayers);
        f("Level", Level);
        f("Dollars", Dollars);
        f("Gems", Gems);
        f("PlayersData", PlayersData);
        f("Components", Components);
        f("Rigs", Rigs);
        f("Dates", Dates);
        f("LastRigId", LastRigId);
        f("IsBillDue", IsBillDue);
        f("BillAmount", BillAmount);
        f("TotalWattsConsumed", TotalWattsConsumed);
        f("CurrentCryptoRate", CurrentCryptoRate);
        f("LastCryptoRate", LastCryptoRate);
        f("TotalCryptoCoins", TotalCryptoCoins);
        f("LastStockId", LastStockId);
        f("OldCoinRates", OldCoinRates);
        f("IsFristTime", IsFristTime);
        f("PelworthAdsCounter", PelworthAdsCounter);
        f("PelworthAdsConditionalCounter", PelworthAdsConditionalCounter);
        f("hashOfSaveData", hashOfSaveData);
    }
};
