/*
 * Checks how new part and rig records start and how they turn into JSON. One test builds each
 * record through its constructor and reads the fields back. The other passes records through
 * engine::toJson and parses the text again, once for the sequence of keys and once for the values.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/storage/JsonRecord.h"
#include "game/records/PcComponent.h"
#include "game/records/Rig.h"

namespace {

TEST(RecordsTest, NewComponentTakesItsArgumentsInOrderAndStartsBoxed) {
    // Four integers are passed in a row, so each has its own value: two of them swapped would
    // still compile, and would show up here.
    PcComponent c(11, 22, 3, 444, ComponentType::PSU, "Power 650");
    EXPECT_EQ(c.StockId, 11);
    EXPECT_EQ(c.StoreId, 22);
    EXPECT_EQ(c.Level, 3);
    EXPECT_EQ(c.PurchasePrice, 444);
    EXPECT_EQ(c.Type, ComponentType::PSU);
    EXPECT_EQ(c.ComponentName, "Power 650");
    EXPECT_EQ(c.Status, ComponentStatus::InBox);
    EXPECT_FALSE(c.isDead);
    EXPECT_EQ(c.Pos, engine::Vec3::zero());
    EXPECT_EQ(c.Rot, engine::Vec3::zero());
    EXPECT_EQ(c.RackPlaceId, 0);
    EXPECT_EQ(c.RigConnectedId, 0);
    EXPECT_EQ(c.health, 0.0f);

    Rig r(7);
    EXPECT_EQ(r.RigID, 7);
    EXPECT_EQ(r.cryptoCoins, 0.0f);
    EXPECT_FALSE(r.isRackAttached || r.isMbAttached || r.isRAMAttached || r.isCPUAttached || r.isGPUAttached || r.isPSUAttached ||
                 r.isSSDAttached || r.isOsInstall || r.isMining);
}

// The keys are the save file's: their order and spelling must not drift.
TEST(RecordsTest, RecordsWriteTheirKeysInDeclaredOrder) {
    // ordered_json keeps the keys as they stand in the text. The plain json type sorts them by
    // name and would hide a changed order.
    auto keysOf = [](const std::string& text) {
        std::vector<std::string> keys;
        nlohmann::ordered_json j = nlohmann::ordered_json::parse(text);
        for (auto& [k, v] : j.items()) keys.push_back(k);
        return keys;
    };
    PcComponent c(1, 2, 3, 4, ComponentType::GPU, "g");
    c.Status = ComponentStatus::OutOfBox;
    c.Pos = {1, 2, 3};
    nlohmann::json j = nlohmann::json::parse(engine::toJson(c));
    EXPECT_EQ(keysOf(engine::toJson(c)),
              (std::vector<std::string>{"StockId", "StoreId", "Type", "Level", "Status", "ComponentName", "Pos", "Rot",
                                        "RackPlaceId", "RigConnectedId", "health", "isDead", "PurchasePrice"}));
    // Enums are stored as bare numbers, GPU as 2 and OutOfBox as 1, so renumbering them would
    // change the meaning of existing saves.
    EXPECT_EQ(j["Type"], 2);
    EXPECT_EQ(j["Status"], 1);
    EXPECT_EQ(j["Pos"], (nlohmann::json{{"x", 1}, {"y", 2}, {"z", 3}}));
    EXPECT_EQ(
        keysOf(engine::toJson(Rig(0))),
        (std::vector<std::string>{"RigID", "isRackAttached", "isMbAttached", "isRAMAttached", "isCPUAttached", "isGPUAttached",
                                  "isPSUAttached", "isSSDAttached", "isOsInstall", "isMining", "cryptoCoins"}));
}

} // namespace
