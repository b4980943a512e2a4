#include "framework/core/SharedEnums.h"

#include <array>
#include <utility>

namespace {

template <class E>
struct EnumTable;

template <>
struct EnumTable<Scenes> {
    static constexpr std::array<std::pair<Scenes, std::string_view>, 6> entries{{
        {Scenes::SplashScreen, "SplashScreen"},
        {Scenes::LoadingScreen, "LoadingScreen"},
        {Scenes::MainMenu, "MainMenu"},
        {Scenes::LevelSelection, "LevelSelection"},
        {Scenes::PlayerSelection, "PlayerSelection"},
        {Scenes::GamePlay, "GamePlay"},
    }};
};

template <>
struct EnumTable<GameMode> {
    static constexpr std::array<std::pair<GameMode, std::string_view>, 2> entries{{
        {GameMode::LevelMode, "LevelMode"},
        {GameMode::SurvivalMode, "SurvivalMode"},
    }};
};

template <>
struct EnumTable<SoundType> {
    static constexpr std::array<std::pair<SoundType, std::string_view>, 11> entries{{
        {SoundType::GameSplash, "GameSplash"},
        {SoundType::MenusMusic, "MenusMusic"},
        {SoundType::GamePlayMusic, "GamePlayMusic"},
        {SoundType::LevelComplete, "LevelComplete"},
        {SoundType::LevelFailed, "LevelFailed"},
        {SoundType::ButtonPressed, "ButtonPressed"},
        {SoundType::CountDown, "CountDown"},
        {SoundType::VirtualItemPurchased, "VirtualItemPurchased"},
        {SoundType::CurrencyItemPurchase, "CurrencyItemPurchase"},
        {SoundType::Pick, "Pick"},
        {SoundType::Drop, "Drop"},
    }};
};

template <>
struct EnumTable<GameState> {
    static constexpr std::array<std::pair<GameState, std::string_view>, 5> entries{{
        {GameState::None, "None"},
        {GameState::GamePaused, "GamePaused"},
        {GameState::GameResumed, "GameResumed"},
        {GameState::GameWin, "GameWin"},
        {GameState::GameLoose, "GameLoose"},
    }};
};

template <>
struct EnumTable<ItemPurchaseTypes> {
    static constexpr std::array<std::pair<ItemPurchaseTypes, std::string_view>, 5> entries{{
        {ItemPurchaseTypes::None, "None"},
        {ItemPurchaseTypes::LevelBased, "LevelBased"},
        {ItemPurchaseTypes::VirtualItem, "VirtualItem"},
        {ItemPurchaseTypes::CurrencyItem, "CurrencyItem"},
        {ItemPurchaseTypes::VirtualOrCurrencyItem, "VirtualOrCurrencyItem"},
    }};
};

template <>
struct EnumTable<CurrencyTypes> {
    static constexpr std::array<std::pair<CurrencyTypes, std::string_view>, 3> entries{{
        {CurrencyTypes::Coins, "Coins"},
        {CurrencyTypes::Gems, "Gems"},
        {CurrencyTypes::Other, "Other"},
    }};
};

template <>
struct EnumTable<Orientation> {
    static constexpr std::array<std::pair<Orientation, std::string_view>, 2> entries{{
        {Orientation::Landscape, "Landscape"},
        {Orientation::Portrait, "Portrait"},
    }};
};

template <>
struct EnumTable<Brands> {
    static constexpr std::array<std::pair<Brands, std::string_view>, 6> entries{{
        {Brands::Amberfield, "Amberfield"},
        {Brands::Glintmoor, "Glintmoor"},
        {Brands::Coppervale, "Coppervale"},
        {Brands::Dunmarsh, "Dunmarsh"},
        {Brands::Wildquill, "Wildquill"},
        {Brands::Saltmere, "Saltmere"},
    }};
};

template <>
struct EnumTable<Platforms> {
    static constexpr std::array<std::pair<Platforms, std::string_view>, 4> entries{{
        {Platforms::Google, "Google"},
        {Platforms::Apple, "Apple"},
        {Platforms::Amazon, "Amazon"},
        {Platforms::UDP, "UDP"},
    }};
};

template <>
struct EnumTable<ProjectCategory> {
    static constexpr std::array<std::pair<ProjectCategory, std::string_view>, 17> entries{{
        {ProjectCategory::Action, "Action"},
        {ProjectCategory::Adventure, "Adventure"},
        {ProjectCategory::Arcade, "Arcade"},
        {ProjectCategory::Board, "Board"},
        {ProjectCategory::Card, "Card"},
        {ProjectCategory::Casino, "Casino"},
        {ProjectCategory::Casual, "Casual"},
        {ProjectCategory::Education, "Education"},
        {ProjectCategory::Music, "Music"},
        {ProjectCategory::Puzzle, "Puzzle"},
        {ProjectCategory::Racing, "Racing"},
        {ProjectCategory::RolePlaying, "RolePlaying"},
        {ProjectCategory::Simulation, "Simulation"},
        {ProjectCategory::Sports, "Sports"},
        {ProjectCategory::Strategy, "Strategy"},
        {ProjectCategory::Trivia, "Trivia"},
        {ProjectCategory::Word, "Word"},
    }};
};

template <>
struct EnumTable<PlacementTypes> {
    static constexpr std::array<std::pair<PlacementTypes, std::string_view>, 3> entries{{
        {PlacementTypes::Network, "Network"},
        {PlacementTypes::CrossPromo, "CrossPromo"},
        {PlacementTypes::Both, "Both"},
    }};
};

template <>
struct EnumTable<PlacementNames> {
    static constexpr std::array<std::pair<PlacementNames, std::string_view>, 7> entries{{
        {PlacementNames::MainMenu, "MainMenu"},
        {PlacementNames::LevelSelection, "LevelSelection"},
        {PlacementNames::PlayerSelection, "PlayerSelection"},
        {PlacementNames::LoadingScreen, "LoadingScreen"},
        {PlacementNames::PauseScreen, "PauseScreen"},
        {PlacementNames::LevelComplete, "LevelComplete"},
        {PlacementNames::LevelFailed, "LevelFailed"},
    }};
};

template <>
struct EnumTable<AdTypes> {
    static constexpr std::array<std::pair<AdTypes, std::string_view>, 8> entries{{
        {AdTypes::ICON, "ICON"},
        {AdTypes::INTERSTITIAL, "INTERSTITIAL"},
        {AdTypes::NATIVE, "NATIVE"},
        {AdTypes::VIDEO, "VIDEO"},
        {AdTypes::BANNER, "BANNER"},
        {AdTypes::REWARDED, "REWARDED"},
        {AdTypes::INTERSTITIALVIDEO, "INTERSTITIALVIDEO"},
        {AdTypes::NATIVEVIDEO, "NATIVEVIDEO"},
    }};
};

template <>
struct EnumTable<CampaignType> {
    static constexpr std::array<std::pair<CampaignType, std::string_view>, 4> entries{{
        {CampaignType::LocalCampaign, "LocalCampaign"},
        {CampaignType::BrandCampaign, "BrandCampaign"},
        {CampaignType::CategoryCampaign, "CategoryCampaign"},
        {CampaignType::UniversalCampaign, "UniversalCampaign"},
    }};
};

template <>
struct EnumTable<Stage> {
    static constexpr std::array<std::pair<Stage, std::string_view>, 2> entries{{
        {Stage::TESTING, "TESTING"},
        {Stage::PRODUCTION, "PRODUCTION"},
    }};
};

template <>
struct EnumTable<BuildLocations> {
    static constexpr std::array<std::pair<BuildLocations, std::string_view>, 2> entries{{
        {BuildLocations::REMOTE, "REMOTE"},
        {BuildLocations::LOCAL, "LOCAL"},
    }};
};

template <>
struct EnumTable<BuildTypes> {
    static constexpr std::array<std::pair<BuildTypes, std::string_view>, 2> entries{{
        {BuildTypes::AppBundle, "AppBundle"},
        {BuildTypes::APK, "APK"},
    }};
};

} // namespace

template <class E>
std::string_view EnumName(E value) {
    for (const auto& [v, n] : EnumTable<E>::entries)
        if (v == value) return n;
    return {};
}

template <class E>
std::optional<E> EnumFromName(std::string_view name) {
    for (const auto& [v, n] : EnumTable<E>::entries)
        if (n == name) return v;
    return std::nullopt;
}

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
