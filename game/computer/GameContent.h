#pragma once
// The gameplay scene's content and tuning, read from the data file "game/GamePlay"
// (assets/game/GamePlay.json): the product catalogue, the room's layout, the settings of the
// economy and the player's hand, the HUD's sprites and the first session's pages.

#include "engine/core/Math.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ProductInfo {
    int32_t type = 0; ///< ComponentType
    std::string componentName;
    int32_t level = 1;
    int32_t price = 0;
    int32_t powerConsumption = 0;
    float hashPower = 0;                 ///< GPUs
    float RamSpeed = 0;                  ///< RAM
    int32_t MaxWatts = 0;                ///< power supplies
    std::vector<int32_t> maxLevels;      ///< racks: MB, RAM, CPU, GPU, PSU, SSD
    std::vector<int32_t> sockets;        ///< racks: socket count per type, by ComponentType value
    engine::Vec3 size{0.3f, 0.1f, 0.3f}; ///< the object's box

    template <class F> void fields(F&& f) {
        f("type", type);
        f("componentName", componentName);
        f("level", level);
        f("price", price);
        f("powerConsumption", powerConsumption);
        f("hashPower", hashPower);
        f("RamSpeed", RamSpeed);
        f("MaxWatts", MaxWatts);
        f("maxLevels", maxLevels);
        f("sockets", sockets);
        f("size", size);
    }
};

struct RigSlotInfo {
    engine::Vec3 position;
    float yaw = 0;
    bool table = false;
    template <class F> void fields(F&& f) {
        f("position", position);
        f("yaw", yaw);
        f("table", table);
    }
};

struct GameContent {
    double netwrokHashRate = 0;
    float blockTime = 14.91f;
    int32_t DayLength = 300;
    bool infiniteTime = false;
    int32_t minPriceDrop = 20;
    int32_t maxPriceDrop = 40;
    float unitPrice = 0.12f;
    int32_t LoanAmount = 500;
    float rayLength = 4;
    float pickSpeed = 0.25f;
    float dropForce = 2;
    float notificationSeconds = 2.5f;
    std::string saveFailedMessage = "Progress could not be saved.";
    std::string saveRetriedMessage = "Progress saved.";
    float saveRetrySeconds = 5;
    engine::Vec3 playerStart;
    engine::Vec3 computerPosition;
    engine::Vec3 saleZonePosition;
    engine::Vec3 saleZoneSize{2, 2, 2};
    std::vector<engine::Vec3> storageSpots;
    std::vector<RigSlotInfo> rigSlots;
    std::vector<ProductInfo> products;
    // The computer's screens.
    float computerCamSpeed = 1;
    engine::Vec3 computerViewOffset{0, 0.25f, -0.6f}; ///< view point, from the computer
    std::vector<int32_t> flacuateValues{5, 10, 15};
    float graphWidth = 880;
    float graphHeight = 300;
    std::string circleSprite = "Graph/Circle";
    std::string desktopWallpaper = "game/Computer/Wallpaper"; ///< a picture file; none: the plain desktop colour
    std::vector<std::string> menuBtnsSelected;
    std::vector<std::string> menuBtnsUnSelected;
    // The HUD's sprites: the rig-status images (missing, then no MB, CPU, RAM, SSD, PSU, GPU)
    // and the part icons of the rig edit panel.
    std::vector<std::string> rigInfoImgs;
    std::string cpuIcon, gpuIcon, ramIcon, ssdIcon, supplyIcon, motherboardIcon;
    // A first session: the game's own pages, then the studio's step cards (a data asset path).
    std::vector<std::string> tutorialPages;
    std::string tutorialSteps = "PelworthStudio/Tutorial/FirstSession";

    template <class F> void fields(F&& f) {
        f("netwrokHashRate", netwrokHashRate);
        f("blockTime", blockTime);
        f("DayLength", DayLength);
        f("infiniteTime", infiniteTime);
        f("minPriceDrop", minPriceDrop);
        f("maxPriceDrop", maxPriceDrop);
        f("unitPrice", unitPrice);
        f("LoanAmount", LoanAmount);
        f("rayLength", rayLength);
        f("pickSpeed", pickSpeed);
        f("dropForce", dropForce);
        f("notificationSeconds", notificationSeconds);
        f("saveFailedMessage", saveFailedMessage);
        f("saveRetriedMessage", saveRetriedMessage);
        f("saveRetrySeconds", saveRetrySeconds);
        f("playerStart", playerStart);
        f("computerPosition", computerPosition);
        f("saleZonePosition", saleZonePosition);
        f("saleZoneSize", saleZoneSize);
        f("storageSpots", storageSpots);
        f("rigSlots", rigSlots);
        f("products", products);
        f("computerCamSpeed", computerCamSpeed);
        f("computerViewOffset", computerViewOffset);
        f("flacuateValues", flacuateValues);
        f("graphWidth", graphWidth);
        f("graphHeight", graphHeight);
        f("circleSprite", circleSprite);
        f("desktopWallpaper", desktopWallpaper);
        f("menuBtnsSelected", menuBtnsSelected);
        f("menuBtnsUnSelected", menuBtnsUnSelected);
        f("rigInfoImgs", rigInfoImgs);
        f("cpuIcon", cpuIcon);
        f("gpuIcon", gpuIcon);
        f("ramIcon", ramIcon);
        f("ssdIcon", ssdIcon);
        f("supplyIcon", supplyIcon);
        f("motherboardIcon", motherboardIcon);
        f("tutorialPages", tutorialPages);
        f("tutorialSteps", tutorialSteps);
    }

    /// The content at resource `path`; none (with an error line) when missing, unreadable or
    /// without the catalogue, storage spots or rig slots. Other missing fields are named in a
    /// warning and keep their defaults.
    static std::optional<GameContent> Load(const std::string& path = "game/GamePlay");
};
