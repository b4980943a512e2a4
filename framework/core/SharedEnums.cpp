/*
 * Turns the shared enumeration values into their declared names and back. Each enumeration has a
 * table holding its lowest value and its names; EnumName indexes that table and EnumFromName
 * searches it, so both directions read the same data and agree with each other. The tables are
 * constant, and no other state is kept. The compiler does not compare a table with its
 * enumeration, so an enumerator added, renamed or moved in the header needs the same change here,
 * at the same position.
 */
#include "framework/core/SharedEnums.h"

#include <iterator>

namespace {

// The names of each enumeration in value order, starting at `first`: every enumeration here has
// consecutive values, so a value's name is at (value - first).
template <class E> struct EnumTable;

// Some of these names recur in PlacementNames with other values: MainMenu is 2 here and 0 there. A
// name identifies a value only together with its enumeration, so callers of EnumFromName have to
// state the type.
template <> struct EnumTable<Scenes> {
    static constexpr int32_t first = 0;
    static constexpr std::string_view names[] = {"SplashScreen",   "LoadingScreen",   "MainMenu",
                                                 "LevelSelection", "PlayerSelection", "GamePlay"};
};

template <> struct EnumTable<GameMode> {
    static constexpr int32_t first = 0;
    static constexpr std::string_view names[] = {"LevelMode", "SurvivalMode"};
};

template <> struct EnumTable<SoundType> {
    static constexpr int32_t first = 0;
    static constexpr std::string_view names[] = {"GameSplash",           "MenusMusic",    "GamePlayMusic", "LevelComplete",
                                                 "LevelFailed",          "ButtonPressed", "CountDown",     "VirtualItemPurchased",
                                                 "CurrencyItemPurchase", "Pick",          "Drop"};
};

// GameLoose keeps the enumerator's spelling; names are matched exactly, so text spelled any other
// way gives no value.
template <> struct EnumTable<GameState> {
    static constexpr int32_t first = 0;
    static constexpr std::string_view names[] = {"None", "GamePaused", "GameResumed", "GameWin", "GameLoose"};
};

template <> struct EnumTable<ItemPurchaseTypes> {
    static constexpr int32_t first = 0;
    static constexpr std::string_view names[] = {"None", "LevelBased", "VirtualItem", "CurrencyItem", "VirtualOrCurrencyItem"};
};

template <> struct EnumTable<CurrencyTypes> {
    static constexpr int32_t first = 0;
    static constexpr std::string_view names[] = {"Coins", "Gems", "Other"};
};

template <> struct EnumTable<Orientation> {
    static constexpr int32_t first = 0;
    static constexpr std::string_view names[] = {"Landscape", "Portrait"};
};

template <> struct EnumTable<Brands> {
    static constexpr int32_t first = 0;
    static constexpr std::string_view names[] = {"Amberfield", "Glintmoor", "Coppervale", "Dunmarsh", "Wildquill", "Saltmere"};
};

template <> struct EnumTable<Platforms> {
    static constexpr int32_t first = 0;
    static constexpr std::string_view names[] = {"Google", "Apple", "Amazon", "UDP"};
};

// Position counts straight through the wrapped rows: Casual opens the second row at index 6 and
// Simulation the third at index 12, equal to their values.
template <> struct EnumTable<ProjectCategory> {
    static constexpr int32_t first = 0;
    static constexpr std::string_view names[] = {"Action",     "Adventure", "Arcade",   "Board",  "Card",   "Casino",
                                                 "Casual",     "Education", "Music",    "Puzzle", "Racing", "RolePlaying",
                                                 "Simulation", "Sports",    "Strategy", "Trivia", "Word"};
};

template <> struct EnumTable<PlacementTypes> {
    static constexpr int32_t first = 0;
    static constexpr std::string_view names[] = {"Network", "CrossPromo", "Both"};
};

template <> struct EnumTable<PlacementNames> {
    static constexpr int32_t first = 0;
    static constexpr std::string_view names[] = {"MainMenu",    "LevelSelection", "PlayerSelection", "LoadingScreen",
                                                 "PauseScreen", "LevelComplete",  "LevelFailed"};
};

// The one table that does not start at 0. ICON, value 1, sits at index 0 and VIDEO, value 4, at
// index 3; a zero value gives index -1 and so has no name.
template <> struct EnumTable<AdTypes> {
    static constexpr int32_t first = 1;
    static constexpr std::string_view names[] = {"ICON",     "INTERSTITIAL",      "NATIVE",     "VIDEO", "BANNER",
                                                 "REWARDED", "INTERSTITIALVIDEO", "NATIVEVIDEO"};
};

template <> struct EnumTable<CampaignType> {
    static constexpr int32_t first = 0;
    static constexpr std::string_view names[] = {"LocalCampaign", "BrandCampaign", "CategoryCampaign", "UniversalCampaign"};
};

template <> struct EnumTable<Stage> {
    static constexpr int32_t first = 0;
    static constexpr std::string_view names[] = {"TESTING", "PRODUCTION"};
};

template <> struct EnumTable<BuildLocations> {
    static constexpr int32_t first = 0;
    static constexpr std::string_view names[] = {"REMOTE", "LOCAL"};
};

template <> struct EnumTable<BuildTypes> {
    static constexpr int32_t first = 0;
    static constexpr std::string_view names[] = {"AppBundle", "APK"};
};

} // namespace

// The returned view points into a string literal, so it stays valid for the whole run and callers
// need not copy it.
template <class E> std::string_view EnumName(E value) {
    using Table = EnumTable<E>;
    // The subtraction is done in 64 bits because the smallest int32_t minus a first of 1 would
    // overflow in 32.
    int64_t index = static_cast<int64_t>(value) - Table::first;
    // An enum class can hold any integer of its underlying type, for instance one cast from an
    // asset, so both ends are checked before indexing. A value added to the header without a name
    // here also ends up as the empty view.
    if (index < 0 || index >= static_cast<int64_t>(std::size(Table::names))) return {};
    return Table::names[index];
}

// Scans the table from the front and compares whole strings. An empty name matches nothing, since
// no table holds an empty entry.
template <class E> std::optional<E> EnumFromName(std::string_view name) {
    using Table = EnumTable<E>;
    // Adding first undoes the offset EnumName subtracts: REWARDED is found at index 5 and becomes
    // 1 + 5 = 6.
    for (std::size_t i = 0; i < std::size(Table::names); ++i)
        if (Table::names[i] == name) return static_cast<E>(Table::first + static_cast<int32_t>(i));
    return std::nullopt;
}

// The header only declares the two templates, and the tables are visible in this source file
// alone, so other sources can link only against the instantiations listed here. A new enumeration
// needs its table above and both of these lines.
template std::string_view EnumName<Scenes>(Scenes);
template std::optional<Scenes> EnumFromName<Scenes>(std::string_view);
template std::string_view EnumName<GameMode>(GameMode);
template std::optional<GameMode> EnumFromName<GameMode>(std::string_view);
template std::string_view EnumName<SoundType>(SoundType);
template std::optional<SoundType> EnumFromName<SoundType>(std::string_view);
template std::string_view EnumName<GameState>(GameState);
template std::optional<GameState> EnumFromName<GameState>(std::string_view);
template std::string_view EnumName<ItemPurchaseTypes>(ItemPurchaseTypes);
template std::optional<ItemPurchaseTypes> EnumFromName<ItemPurchaseTypes>(std::string_view);
template std::string_view EnumName<CurrencyTypes>(CurrencyTypes);
template std::optional<CurrencyTypes> EnumFromName<CurrencyTypes>(std::string_view);
template std::string_view EnumName<Orientation>(Orientation);
template std::optional<Orientation> EnumFromName<Orientation>(std::string_view);
template std::string_view EnumName<Brands>(Brands);
template std::optional<Brands> EnumFromName<Brands>(std::string_view);
template std::string_view EnumName<Platforms>(Platforms);
template std::optional<Platforms> EnumFromName<Platforms>(std::string_view);
template std::string_view EnumName<ProjectCategory>(ProjectCategory);
template std::optional<ProjectCategory> EnumFromName<ProjectCategory>(std::string_view);
template std::string_view EnumName<PlacementTypes>(PlacementTypes);
template std::optional<PlacementTypes> EnumFromName<PlacementTypes>(std::string_view);
template std::string_view EnumName<PlacementNames>(PlacementNames);
template std::optional<PlacementNames> EnumFromName<PlacementNames>(std::string_view);
template std::string_view EnumName<AdTypes>(AdTypes);
template std::optional<AdTypes> EnumFromName<AdTypes>(std::string_view);
template std::string_view EnumName<CampaignType>(CampaignType);
template std::optional<CampaignType> EnumFromName<CampaignType>(std::string_view);
template std::string_view EnumName<Stage>(Stage);
template std::optional<Stage> EnumFromName<Stage>(std::string_view);
template std::string_view EnumName<BuildLocations>(BuildLocations);
template std::optional<BuildLocations> EnumFromName<BuildLocations>(std::string_view);
template std::string_view EnumName<BuildTypes>(BuildTypes);
template std::optional<BuildTypes> EnumFromName<BuildTypes>(std::string_view);
