#pragma once
// The enumerations every subsystem shares. Values are fixed: they travel as integers in assets
// and as their names (EnumName / EnumFromName) in server replies, scene names and resource paths.

#include <cstdint>
#include <optional>
#include <string_view>

enum class Scenes : int32_t {
    SplashScreen = 0,
    LoadingScreen = 1,
    MainMenu = 2,
    LevelSelection = 3,
    PlayerSelection = 4,
    GamePlay = 5
};

enum class GameMode : int32_t { LevelMode = 0, SurvivalMode = 1 };

enum class SoundType : int32_t {
    GameSplash = 0,
    MenusMusic = 1,
    GamePlayMusic = 2,
    LevelComplete = 3,
    LevelFailed = 4,
    ButtonPressed = 5,
    CountDown = 6,
    VirtualItemPurchased = 7,
    CurrencyItemPurchase = 8,
    Pick = 9,
    Drop = 10
};

enum class GameState : int32_t { None = 0, GamePaused = 1, GameResumed = 2, GameWin = 3, GameLoose = 4 };

enum class ItemPurchaseTypes : int32_t { None = 0, LevelBased = 1, VirtualItem = 2, CurrencyItem = 3, VirtualOrCurrencyItem = 4 };

enum class CurrencyTypes : int32_t { Coins = 0, Gems = 1, Other = 2 };

enum class Orientation : int32_t { Landscape = 0, Portrait = 1 };

enum class Brands : int32_t { Amberfield = 0, Glintmoor = 1, Coppervale = 2, Dunmarsh = 3, Wildquill = 4, Saltmere = 5 };

enum class Platforms : int32_t { Google = 0, Apple = 1, Amazon = 2, UDP = 3 };

enum class ProjectCategory : int32_t {
    Action = 0,
    Adventure = 1,
    Arcade = 2,
    Board = 3,
    Card = 4,
    Casino = 5,
    Casual = 6,
    Education = 7,
    Music = 8,
    Puzzle = 9,
    Racing = 10,
    RolePlaying = 11,
    Simulation = 12,
    Sports = 13,
    Strategy = 14,
    Trivia = 15,
    Word = 16
};

enum class PlacementTypes : int32_t { Network = 0, CrossPromo = 1, Both = 2 };

enum class PlacementNames : int32_t {
    MainMenu = 0,
    LevelSelection = 1,
    PlayerSelection = 2,
    LoadingScreen = 3,
    PauseScreen = 4,
    LevelComplete = 5,
    LevelFailed = 6
};

/// No value 0.
enum class AdTypes : int32_t {
    ICON = 1,
    INTERSTITIAL = 2,
    NATIVE = 3,
    VIDEO = 4,
    BANNER = 5,
    REWARDED = 6,
    INTERSTITIALVIDEO = 7,
    NATIVEVIDEO = 8
};

enum class CampaignType : int32_t { LocalCampaign = 0, BrandCampaign = 1, CategoryCampaign = 2, UniversalCampaign = 3 };

enum class Stage : int32_t { TESTING = 0, PRODUCTION = 1 };

enum class BuildLocations : int32_t { REMOTE = 0, LOCAL = 1 };

enum class BuildTypes : int32_t { AppBundle = 0, APK = 1 };

/// The value's name exactly as declared ("MainMenu"); empty for a value outside the enumeration.
/// Defined for every enumeration of this header.
template <class E> std::string_view EnumName(E value);

/// The value whose name is exactly `name` (case-sensitive), or none.
template <class E> std::optional<E> EnumFromName(std::string_view name);
