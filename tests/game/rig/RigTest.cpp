// Rig rules on the real scene: what may be attached, the coin rate, generation and detaching.

#include "tests/game/GameRoom.h"

#include "engine/render/ParticleEffect.h"
#include "engine/time/Time.h"
#include "game/computer/MinnerManager.h"
#include "game/world/ComponentPlacePoints.h"

using namespace gametest;

namespace {

// Makes a catalogue entry with just the values the rules look at. A rack also gets its limits:
// every entry of maxLevels is 2, so parts of level 2 fit the test rig and parts of level 3 do not.
ProductInfo product(ComponentType type, int32_t level, int32_t watts) {
    ProductInfo p;
    p.type = static_cast<int32_t>(type);
    p.componentName = "Test part";
    p.level = level;
    p.powerConsumption = watts;
    if (type == ComponentType::Rack) {
        p.maxLevels = {2, 2, 2, 2, 2, 2};
        p.sockets = {0, 1, 3, 1, 2, 2, 1};
        p.size = {0.5f, 0.6f, 0.5f};
    }
    return p;
}

// Gives each test a placed rack with an empty rig, and helpers that make and attach parts
// directly. That way a test can reach a state without walking, buying and aiming, and can ask the
// compatibility check on its own.
class RigRules : public GameRoom {
protected:
    void SetUp() override {
        GameRoom::SetUp();
        enterRoom();
        rackPart = makePart(product(ComponentType::Rack, 1, 20));
        rig = rackPart->getComponent<RigController>();
        // The record has to be in the save before LoadRigInfo(0) looks for rig 0, because
        // saveRigInfo is dereferenced right after it.
        save().Rigs.push_back(std::make_shared<Rig>(0));
        rig->LoadRigInfo(0);
        rig->saveRigInfo->isRackAttached = true;
        rackPart->isPlaced = true;
    }

    // A loose part with its own record, out of its box.
    ComponentController* makePart(ProductInfo p, int32_t maxWatts = 0) {
        // Zero means no capacity was asked for and leaves the product's own default in place. The
        // tests pass a value for power supplies.
        if (maxWatts) p.MaxWatts = maxWatts;
        // The same number goes into the new record and into Int below, which ties the part in the
        // scene to its record. The helpers later read type and level through part->saveInfo.
        const int32_t stockId = save().LastStockId++;
        save().Components.push_back(
            std::make_shared<PcComponent>(stockId, 0, p.level, 100, static_cast<ComponentType>(p.type), p.componentName));
        engine::Handle<engine::GameObject> box = GamePlayScene::BuildProduct(p, {});
        auto* part = box->getComponentInChildren<ComponentController>(true);
        part->Int(stockId);
        part->OpenPurchasedComponentBox();
        return part;
    }
    // Attaches without the hand, as the rebuild does, and sets the type's flag.
    void attach(ComponentController* part) {
        // CheckCompatiablity is not consulted here, so a caller may build a rig the rules would
        // refuse. The socket, the part, the rig's list and the rig's flags are all updated
        // together, since the checks under test read this state. A failed ASSERT leaves only this
        // helper, not the test that called it.
        ComponentPlacePoints* socket = rackPart->GetAttachPoint(part->saveInfo->Type);
        ASSERT_NE(socket, nullptr);
        part->gameObject().setParent(socket->gameObject().handle(), false);
        part->isPlaced = true;
        socket->isComponentAttached = true;
        rig->AddToRigList(part);
        rig->UpdateRigBuildInfo(part->saveInfo->Type);
    }
    // Only asks whether the part would fit and attaches nothing, so several tries in a row all
    // start from the same rig. The messages are cleared first, which lets a test compare hud with
    // exactly what this try said.
    bool tryAttach(ComponentController* part) {
        hud.clear();
        return rig->CheckCompatiablity(part, part->saveInfo->Level);
    }

    ComponentController* rackPart = nullptr;
    RigController* rig = nullptr;
};

// Walks through the order of assembly. With no motherboard the five other parts are refused with
// the motherboard message; with a board but no supply, a CPU is refused for the missing supply.
TEST_F(RigRules, AssemblyOrderMotherboardFirstThenSupplyThenTheRest) {
    const std::string noMb = "Can't attach because MootherBoard is missing from rig";
    const std::string noPsu = "Can't attach because Power Supply is missing from rig";
    for (ComponentType t : {ComponentType::PSU, ComponentType::CPU, ComponentType::GPU, ComponentType::RAM, ComponentType::SSD}) {
        EXPECT_FALSE(tryAttach(makePart(product(t, 1, 1)))) << static_cast<int>(t);
        EXPECT_EQ(hud, std::vector<std::string>{noMb});
    }
    // A rack offered as a part is not held back by the missing motherboard; it gets as far as the
    // supply check and fails there.
    EXPECT_FALSE(tryAttach(makePart(product(ComponentType::Rack, 1, 1))));
    EXPECT_EQ(hud, std::vector<std::string>{noPsu});

    // The board draws 40 W and there is no supply yet, but a motherboard is let through without
    // one, or no rig could ever be started.
    ComponentController* mb = makePart(product(ComponentType::MB, 1, 40));
    EXPECT_TRUE(tryAttach(mb)) << "a motherboard goes onto an empty rack";
    attach(mb);
    EXPECT_FALSE(tryAttach(makePart(product(ComponentType::CPU, 1, 1))));
    EXPECT_EQ(hud, std::vector<std::string>{noPsu});
    // The first supply is never refused for power, however much the rig draws already.
    mb->powerConsumption = 100000;
    // The rack's 20 W and the board's 100000 W stand against a supply of only 10 W, and it still
    // passes.
    EXPECT_TRUE(tryAttach(makePart(product(ComponentType::PSU, 1, 0), 10)));
    EXPECT_TRUE(hud.empty());
}

// The limit is inclusive. The rig draws 60 W of 100, so a 40 W card brings it to exactly 100 and
// passes, while 41 W makes 101 and fails. A further supply that draws 41 W fails by the same sum:
// its own 500 W are not counted towards the capacity.
TEST_F(RigRules, PowerBudgetAcceptsDemandEqualToCapacityAndRefusesOneWattMore) {
    attach(makePart(product(ComponentType::MB, 1, 40)));
    attach(makePart(product(ComponentType::PSU, 1, 0), 100)); // rack 20 + board 40 = 60 of 100
    EXPECT_EQ(rig->RigTotalWatts(), 60);
    EXPECT_TRUE(tryAttach(makePart(product(ComponentType::GPU, 1, 40))));
    EXPECT_TRUE(hud.empty());
    EXPECT_FALSE(tryAttach(makePart(product(ComponentType::GPU, 1, 41))));
    EXPECT_EQ(hud, std::vector<std::string>{"Upgrade Power Supply to attach it !"});
    // A second supply must fit within the first one's capacity too.
    EXPECT_FALSE(tryAttach(makePart(product(ComponentType::PSU, 1, 41), 500)));

    // With the flag set but no supply object in the tree, the check warns and lets it through.
    std::vector<engine::Handle<ComponentController>> parts = rig->attachedComponets;
    // Switching the object off leaves isPSUAttached set, so the flag and the scene now disagree.
    // The loop runs over a copy of the list, which keeps it valid whatever happens to the rig's
    // own list.
    for (auto& p : parts)
        if (p->saveInfo->Type == ComponentType::PSU) p->gameObject().setActive(false);
    // 1000 W is far beyond the 100 W supply, so this passes only because no capacity could be
    // found to compare with.
    EXPECT_TRUE(tryAttach(makePart(product(ComponentType::GPU, 1, 1000))));
    EXPECT_EQ(hud, std::vector<std::string>{"Power Supply not found !"});
}

TEST_F(RigRules, LevelUpToTheRacksMaximumPasses) {
    attach(makePart(product(ComponentType::MB, 1, 1)));
    attach(makePart(product(ComponentType::PSU, 1, 0), 1000));
    // Motherboard and supply are tried as well, although the rig already has one of each: the
    // check looks at level and power and does not refuse a second one. The 1000 W supply keeps
    // power out of the way, so the level alone decides.
    for (ComponentType t : {ComponentType::CPU, ComponentType::GPU, ComponentType::RAM, ComponentType::SSD, ComponentType::MB,
                            ComponentType::PSU}) {
        SCOPED_TRACE(static_cast<int>(t));
        EXPECT_TRUE(tryAttach(makePart(product(t, 2, 1))));
        EXPECT_FALSE(tryAttach(makePart(product(t, 3, 1))));
        EXPECT_EQ(hud, std::vector<std::string>{"You need to upgrade your rig to attach it."});
    }
}

// The rate is the value times 10000, rounded to two places with ties going to the even digit:
// 0.1234565 gives 1234.565 and drops to 1234.56, while 0.1234575 gives 1234.575 and rises to
// 1234.58. Zero prints as a plain 0, without decimals.
TEST(CoinRate, RoundsTheProductToTwoPlacesHalfToEven) {
    struct Case {
        double v;
        const char* coins;
    };
    const Case cases[] = {{0.1234565, "1234.56"}, {0.1234575, "1234.58"}, {3.3534e-6, "0.03"}, {0.0, "0"}, {1.5e-05, "0.15"}};
    for (const Case& c : cases) EXPECT_EQ(RigController::CoinPerMinFromValue(c.v).toString(), c.coins) << c.v;
}

// The rig here has just a board and a supply, and mining still ticks: BeginMining does not ask for
// a complete rig. What is missing shows in the rate, which stays 0 until a GPU is attached and
// mining is started again.
TEST_F(RigRules, MiningCreditsEveryTwoRealSecondsEvenWhilePausedAndNothingWithoutAGpu) {
    attach(makePart(product(ComponentType::MB, 1, 1)));
    attach(makePart(product(ComponentType::PSU, 1, 0), 1000));
    rig->saveRigInfo->isMining = true;
    rig->BeginMining();
    EXPECT_EQ(rig->CoinPerMin.toString(), "0");
    // Ticks fall at 2 and 4 seconds; the extra 0.05 puts the second one clearly inside the run.
    // The coin burst plays on both, even though they pay nothing.
    engine.runFor(4.05);
    EXPECT_EQ(rig->saveRigInfo->cryptoCoins, 0.0f) << "no GPU: 0 coins a tick";
    EXPECT_EQ(rig->coinParticals->burstCount(), 2);

    ProductInfo gpu = product(ComponentType::GPU, 1, 1);
    gpu.hashPower = 30;
    attach(makePart(gpu));
    EXPECT_EQ(rig->CoinPerMin.toString(), "0") << "the rate is computed only when mining starts";
    rig->BeginMining();
    EXPECT_EQ(rig->CoinPerMin.toString(), "0.03");
    EXPECT_EQ(gm().Rigs.size(), 1u) << "a restart does not list the rig twice";

    // On scaled time a 2 second wait would now last 200 real seconds. A credit between 1.9 and 2.1
    // seconds therefore shows that the timer ignores the time scale.
    engine::Time::setTimeScale(0.01f);
    engine.runFor(1.9);
    EXPECT_EQ(rig->saveRigInfo->cryptoCoins, 0.0f);
    engine.runFor(0.2);
    EXPECT_FLOAT_EQ(rig->saveRigInfo->cryptoCoins, 0.03f) << "the first credit comes 2 s after the start";
    // This brings the run to 6.1 seconds since the restart, past the ticks at 4 and 6, so three
    // credits of 0.03 make 0.09.
    engine.runFor(4.0);
    EXPECT_FLOAT_EQ(rig->saveRigInfo->cryptoCoins, 0.09f);
    engine::Time::setTimeScale(1);
    EXPECT_FLOAT_EQ(readSave()["Rigs"][0]["cryptoCoins"].get<float>(), 0.09f) << "every credit is saved";

    // Stopping ends the credits, takes the rig off the manager's list and writes isMining as false
    // to the file; the test does not touch that flag itself.
    rig->StopMining();
    engine.runFor(4.0);
    EXPECT_FLOAT_EQ(rig->saveRigInfo->cryptoCoins, 0.09f);
    EXPECT_TRUE(gm().Rigs.empty());
    EXPECT_FALSE(readSave()["Rigs"][0]["isMining"].get<bool>());
}

TEST_F(GameRoom, DetachingFollowsTheMotherboardRuleAndTheLastGpuStopsTheRig) {
    enterRoom();
    std::string rack = buildStarterRig();
    RigController* rig = findIn<RigController>(rack);
    ASSERT_TRUE(rig && rig->isRigComplete());
    rig->saveRigInfo->isOsInstall = true;
    rig->saveRigInfo->isMining = true;
    rig->BeginMining();
    ASSERT_EQ(gm().Rigs.size(), 1u);

    // The edit panel lists the six parts in attach order, each with its own remove button.
    runAll({"aim \"" + rack + "\"", "frames 1", "press EditBtn"});
    EXPECT_EQ(gm().Rigs.size(), 0u) << "opening the edit panel stops the rig";
    EXPECT_FALSE(rig->saveRigInfo->isMining);
    // Mining is switched back on with the panel open so that the next steps can be told apart: a
    // refused removal leaves the rig running, and losing its last GPU stops it.
    rig->saveRigInfo->isMining = true;
    rig->BeginMining();

    hud.clear();
    ASSERT_TRUE(run("press RemoveBtn 1")); // the motherboard, still carrying five parts
    EXPECT_EQ(hud, std::vector<std::string>{"Frist Remove all components from the motherboard to detach motherboard"});
    EXPECT_EQ(rig->attachedComponets.size(), 6u);
    EXPECT_TRUE(rig->saveRigInfo->isMbAttached);
    EXPECT_EQ(gm().Rigs.size(), 1u);

    ASSERT_TRUE(run("press RemoveBtn 6")); // the GPU, the only one
    EXPECT_EQ(rig->attachedComponets.size(), 5u);
    EXPECT_FALSE(rig->saveRigInfo->isGPUAttached);
    EXPECT_FALSE(rig->isRigComplete());
    EXPECT_TRUE(gm().Rigs.empty());
    nlohmann::json file = readSave();
    EXPECT_FALSE(file["Rigs"][0]["isMining"].get<bool>());
    EXPECT_FALSE(file["Rigs"][0]["isGPUAttached"].get<bool>());
    // The GPU was the seventh purchase, so its record is at index 6. Status 1 is out of the box
    // and loose; an attached part has 2.
    EXPECT_EQ(file["Components"][6]["Status"], 1);
    // 0 is also the id of the first rig, so this field alone does not say that a part is loose.
    // Status has to be read with it.
    EXPECT_EQ(file["Components"][6]["RigConnectedId"], 0);
    engine::GameObject* gpu = find("Entry GPU #6");
    ASSERT_NE(gpu, nullptr);
    EXPECT_EQ(gpu->parent().get(), nullptr) << "loose again";

    // Once the other parts are off, the motherboard comes off too. Rows shrink as parts leave.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(run("press RemoveBtn 2"));
    // Five parts were left after the GPU. Taking row 2 four times removes whatever follows the
    // motherboard, which stays in row 1 until it is alone.
    ASSERT_TRUE(run("press RemoveBtn 1"));
    EXPECT_TRUE(rig->attachedComponets.empty());
    EXPECT_FALSE(rig->saveRigInfo->isMbAttached);
    // No part is listed any more, so there is no remove button and the command itself fails.
    EXPECT_FALSE(run("press RemoveBtn"));
}

// Any one part left on the motherboard keeps it on the rig, not only all five together. Each
// case is its own rig: motherboard, supply and the part, then the supply taken off again.
TEST_F(GameRoom, TheMotherboardStaysWhileAnySingleOtherPartIsAttached) {
    enterRoom();
    // A rack costs 600, so five of them with their parts need more than the starting money.
    save().Dollars = 100000;
    // Each case leaves its rack standing, so each needs a place of its own.
    const std::vector<std::pair<std::string, int>> slots = {
        {"Table", 1}, {"Table", 2}, {"Table", 3}, {"RigSpot", 1}, {"RigSpot", 2}};
    const char* kept[] = {"Bronze 500W Supply", "Dual Core CPU", "4GB RAM", "128GB SSD", "Entry GPU"};
    // Rows are found by the part they list, whatever order the row pool hands them out in.
    auto pressRemove = [&](const std::string& part) {
        engine::GameObject& rows = *UIManager::Instance()->editPanelParent;
        for (std::size_t i = 0; i < rows.childCount(); ++i) {
            engine::GameObject* row = rows.childPtr(i);
            // Rows not in use are inactive and skipped. Child 1 is read as the label and child 2
            // as the remove button, hence the need for three children.
            if (!row->activeSelf() || row->childCount() < 3) continue;
            auto* label = row->childPtr(1)->getComponent<engine::Text>();
            if (label && label->text() == part) return row->childPtr(2)->getComponent<engine::Button>()->press();
        }
        ADD_FAILURE() << "no row lists " << part;
        return false;
    };
    // Follows the game's own stock numbers, which are part of the object names, so it must go up
    // with every purchase. The first case uses 0 to 2, the second 3 to 6.
    int stock = 0;
    for (std::size_t c = 0; c < std::size(kept); ++c) {
        SCOPED_TRACE(std::string("only ") + kept[c] + " left");
        const std::string rack = "Open Frame Rack #" + std::to_string(stock);
        buyAndOpen("Open Frame Rack", stock++);
        pick(rack);
        placeOn(slots[c].first, slots[c].second);
        std::vector<std::string> parts = {"Basic Motherboard", "Bronze 500W Supply"};
        if (c > 0) parts.push_back(kept[c]);
        for (const std::string& part : parts) {
            buyAndOpen(part, stock);
            pick(part + " #" + std::to_string(stock++));
            ASSERT_TRUE(attachTo(rack)) << part;
        }
        RigController* rig = findIn<RigController>(rack);
        ASSERT_NE(rig, nullptr);
        ASSERT_EQ(rig->attachedComponets.size(), parts.size());
        runAll({"aim \"" + rack + "\"", "frames 1", "press EditBtn"});
        // In the first case the supply is itself the part that stays. In the others it was needed
        // only to get the third part accepted, and now comes off so that two parts remain.
        if (c > 0) {
            ASSERT_TRUE(pressRemove("Bronze 500W Supply"));
        }
        ASSERT_EQ(rig->attachedComponets.size(), 2u);

        hud.clear();
        ASSERT_TRUE(pressRemove("Basic Motherboard"));
        EXPECT_EQ(hud, std::vector<std::string>{"Frist Remove all components from the motherboard to detach motherboard"});
        EXPECT_EQ(rig->attachedComponets.size(), 2u);
        EXPECT_TRUE(rig->saveRigInfo->isMbAttached);
        // Finds the motherboard's record, the first part bought after the rack: in the second case
        // stock is 7 with three parts, giving index 4. This holds because nothing is sold here, so
        // index and stock number stay equal.
        EXPECT_EQ(readSave()["Components"][stock - int(parts.size())]["Status"], static_cast<int>(ComponentStatus::IsConnected));

        // With that part off too, the motherboard comes off.
        ASSERT_TRUE(pressRemove(kept[c]));
        ASSERT_TRUE(pressRemove("Basic Motherboard"));
        EXPECT_TRUE(rig->attachedComponets.empty());
        EXPECT_FALSE(rig->saveRigInfo->isMbAttached);
        ASSERT_TRUE(run("press CloseEditBtn"));
    }
}

} // namespace
