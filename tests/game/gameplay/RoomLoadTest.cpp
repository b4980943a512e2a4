// The room across loads and the game day.

#include "tests/game/GameRoom.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/storage/Files.h"
#include "framework/manager/GameManager.h"
#include "game/computer/OnlineStoreManager.h"
#include "mediation/AdHarbor.h"

#include <algorithm>
#include <cmath>

#include <unistd.h>

using namespace gametest;

namespace {

// Store ids of the catalogue's starter parts, in attach order after the rack.
struct Starter {
    int32_t storeId;
    ComponentType type;
    const char* name;
};
// The rack is left out because it is bound differently: addRig gives it a RackPlaceId, while these
// parts carry the id of their rig.
const Starter kStarterParts[] = {{3, ComponentType::MB, "Basic Motherboard"}, {6, ComponentType::PSU, "Bronze 500W Supply"},
                                 {9, ComponentType::CPU, "Dual Core CPU"},    {12, ComponentType::RAM, "4GB RAM"},
                                 {15, ComponentType::SSD, "128GB SSD"},       {18, ComponentType::GPU, "Entry GPU"}};

class RoomLoad : public GameRoom {
protected:
    // Puts a part straight into the save, past the store and its money. Stock ids follow the order
    // of the calls, starting at 0 in a fresh save, and the tests rely on that for names such as
    // "Box #4". The returned pointer is the list's own record, so callers finish it before
    // restart() writes and reloads the save.
    std::shared_ptr<PcComponent> addRecord(int32_t storeId, ComponentType type, const std::string& name, ComponentStatus status) {
        SaveData& s = save();
        auto c = std::make_shared<PcComponent>(s.LastStockId++, storeId, 1, 100, type, name);
        c->Status = status;
        s.Components.push_back(c);
        return c;
    }
    // A complete starter rig standing on rig slot `slot`, its parts naming rig `rigId`.
    void addRig(int32_t slot, int32_t rigId, bool mining) {
        addRecord(0, ComponentType::Rack, "Open Frame Rack", ComponentStatus::IsConnected)->RackPlaceId = slot;
        for (const Starter& p : kStarterParts)
            addRecord(p.storeId, p.type, p.name, ComponentStatus::IsConnected)->RigConnectedId = rigId;
        auto rig = std::make_shared<Rig>(rigId);
        rig->isRackAttached = rig->isMbAttached = rig->isPSUAttached = rig->isCPUAttached = true;
        rig->isRAMAttached = rig->isSSDAttached = rig->isGPUAttached = rig->isOsInstall = true;
        rig->isMining = mining;
        save().Rigs.push_back(rig);
        // Keeps LastRigId one past the highest id used, whatever order rigs are added in: after
        // rig 2 it is 3, and adding rig 0 later leaves it at 3.
        save().LastRigId = std::max(save().LastRigId, rigId + 1);
    }
    // Writes the record and reads it back, as a new start would.
    void restart() {
        PB_SaveSystem::SaveProgress();
        // The fresh instance between saving and loading drops what was only in memory, so the
        // tests see what the file carried.
        SaveData::CreateInstance();
        PB_SaveSystem::LoadProgress();
    }
    // Finds a rig by where it stands rather than by its record, so a rack placed on the wrong slot
    // shows up. Gives null when none is within 0.2 of the slot; `slot` must be a valid index into
    // MinnerPos.
    RigController* rigOnSlot(int slot) {
        engine::Vec3 at = gm().MinnerPos[static_cast<std::size_t>(slot)]->transform().position();
        for (RigController* r : engine.scenes().findObjectsOfType<RigController>())
            if (engine::Vec3::distance(r->transform().position(), at) < 0.2f) return r;
        return nullptr;
    }
};

TEST_F(RoomLoad, RebuildsBoxesLoosePartsAndRigsBoundByListOrderHalfASecondAfterStart) {
    // Two racks: the first in the list stands on slot 1, the second on slot 0.
    addRecord(0, ComponentType::Rack, "Open Frame Rack", ComponentStatus::IsConnected)->RackPlaceId = 1;
    addRecord(0, ComponentType::Rack, "Open Frame Rack", ComponentStatus::IsConnected)->RackPlaceId = 0;
    // The boards are listed in reverse too. Stock 2 names rig 1 and stock 3 names rig 0, so
    // pairing boards with racks by list position instead of RigConnectedId would swap them.
    addRecord(3, ComponentType::MB, "Basic Motherboard", ComponentStatus::IsConnected)->RigConnectedId = 1;
    addRecord(3, ComponentType::MB, "Basic Motherboard", ComponentStatus::IsConnected)->RigConnectedId = 0;
    addRecord(9, ComponentType::CPU, "Dual Core CPU", ComponentStatus::InBox);
    auto loose = addRecord(18, ComponentType::GPU, "Entry GPU", ComponentStatus::OutOfBox);
    loose->Pos = {1, 0.5f, 2};
    loose->Rot = {0, 90, 0};
    // These rigs start with no attachment flag set here, so isRackAttached being true further down
    // is the rebuild's doing.
    save().Rigs = {std::make_shared<Rig>(0), std::make_shared<Rig>(1)};
    save().LastRigId = 2;
    restart();

    // Fixes the sequence of engine::Random, so that whatever the load draws from it repeats from
    // run to run.
    engine::Random::seed(7);
    GamePlayScene::Register(engine.scenes());
    ASSERT_TRUE(run("scene GamePlay"));
    engine.runFor(0.4);
    EXPECT_EQ(find("Box #4"), nullptr) << "nothing before half a second";
    // 0.4 + 0.15 = 0.55 s, just past the half second after which the room is built.
    engine.runFor(0.15);
    ASSERT_TRUE(gm().IsRoomLoaded());

    RigController* first = findIn<RigController>("Open Frame Rack #0");
    RigController* second = findIn<RigController>("Open Frame Rack #1");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(rigOnSlot(1), first);
    EXPECT_EQ(rigOnSlot(0), second);
    EXPECT_EQ(first->saveRigInfo->RigID, 0) << "the first placed rack in list order gets rig 0";
    EXPECT_EQ(second->saveRigInfo->RigID, 1);
    EXPECT_TRUE(first->saveRigInfo->isRackAttached);
    ASSERT_EQ(first->attachedComponets.size(), 1u);
    EXPECT_EQ(first->attachedComponets[0]->saveInfo->StockId, 3) << "the board naming rig 0";
    ASSERT_EQ(second->attachedComponets.size(), 1u);
    EXPECT_EQ(second->attachedComponets[0]->saveInfo->StockId, 2);
    for (int slot : {0, 1}) {
        EXPECT_FALSE(gm().MinnerPos[static_cast<std::size_t>(slot)]->compareTag("MinnerPos")) << "slot taken out of play";
    }

    // The unopened box stands on a storage spot; the loose GPU is back at its pose.
    engine::GameObject* box = find("Box #4");
    ASSERT_NE(box, nullptr);
    bool onSpot = false;
    // Which spot the box gets is left open; it only has to stand exactly on one of them.
    for (const auto& spot : OnlineStoreManager::Instance()->storeSpaces)
        onSpot = onSpot || engine::Vec3::distance(spot->transform().position(), box->transform().position()) < 1e-4f;
    EXPECT_TRUE(onSpot);
    EXPECT_EQ(OnlineStoreManager::Instance()->storeAvaiableSpace.size(), 9u) << "opened boxes gave their spots back";
    engine::GameObject* gpu = find("Entry GPU #5");
    ASSERT_NE(gpu, nullptr);
    EXPECT_NEAR(gpu->transform().position().x, 1, 1e-3);
    EXPECT_NEAR(gpu->transform().position().z, 2, 1e-3);
    // Only an upper limit for the height: the part has a rigid body and may already have dropped
    // from 0.5.
    EXPECT_LE(gpu->transform().position().y, 0.5f + 1e-3f);
    EXPECT_NEAR(gpu->transform().eulerAngles().y, 90, 0.5);
    EXPECT_NE(gpu->getComponent<engine::Rigidbody>(), nullptr);
    // Parts restored out of their boxes come without one: no box object, no spot, in play.
    for (const char* box : {"Box #0", "Box #1", "Box #2", "Box #3", "Box #5"}) EXPECT_EQ(find(box), nullptr) << box;
    EXPECT_EQ(gpu->parentPtr(), nullptr);
    EXPECT_TRUE(gpu->activeInHierarchy());
    EXPECT_TRUE(gpu->getComponent<engine::BoxCollider>()->enabled());
    EXPECT_TRUE(first->gameObject().activeInHierarchy());
    EXPECT_TRUE(first->attachedComponets[0]->gameObject().activeInHierarchy());
    // And it is picked up like any loose part.
    engine.runFor(1.0);
    pick("Entry GPU #5");
    EXPECT_TRUE(player().isObjPicked);
    EXPECT_EQ(player().pickObj.get(), gpu->getComponent<ComponentController>());
}

// The drawn walls and ceiling hold what is thrown at them: a part hurled at one comes to rest
// on the floor instead of falling past it, awake for ever.
TEST_F(RoomLoad, APartThrownAtAWallOrTheCeilingComesToRestInTheRoom) {
    struct Throw {
        const char* label;
        engine::Vec3 from, velocity;
    };
    // The wall and corner throws start at 7.3, inside the limit of 8 checked below, and fly
    // outward; the last goes straight up.
    const Throw throws[] = {
        {"east wall", {7.3f, 0.3f, 1}, {14, 3, 0}},
        {"north wall, along it", {-2, 0.3f, 7.3f}, {3, 2, 14}},
        {"west corner", {-7.3f, 0.3f, -7.3f}, {-10, 2, -10}},
        {"ceiling", {2, 0.3f, -5}, {0, 25, 0}},
    };
    // Not a first session, so the room opens without the tutorial.
    save().IsFristTime = false;
    std::vector<std::string> names;
    for (const Throw& t : throws) {
        auto loose = addRecord(18, ComponentType::GPU, "Entry GPU", ComponentStatus::OutOfBox);
        loose->Pos = t.from;
        names.push_back("Entry GPU #" + std::to_string(loose->StockId));
    }
    restart();
    enterRoom(1.0);
    std::vector<engine::Rigidbody*> bodies;
    for (std::size_t i = 0; i < names.size(); ++i) {
        engine::GameObject* part = find(names[i]);
        ASSERT_NE(part, nullptr) << names[i];
        auto* body = part->getComponent<engine::Rigidbody>();
        ASSERT_NE(body, nullptr);
        // The parts are thrown once the room stands, and all before the next step, so one run
        // covers every throw.
        body->setVelocity(throws[i].velocity);
        bodies.push_back(body);
    }
    // A part that got out and kept falling would never sleep, so this fails after 20 s rather than
    // waiting for ever.
    EXPECT_TRUE(engine.runUntil(
        [&] { return std::all_of(bodies.begin(), bodies.end(), [](auto* b) { return b->isSleeping(); }); }, 20.0));
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(throws[i].label);
        const engine::Vec3 at = bodies[i]->transform().position();
        EXPECT_LT(std::abs(at.x), 8.0f);
        EXPECT_LT(std::abs(at.z), 8.0f);
        // The small allowance below zero is for the way a resting body may sink slightly into the
        // floor.
        EXPECT_GT(at.y, -0.05f) << "on the floor, not under it";
        EXPECT_LT(at.y, 1.0f);
    }
}

namespace {
// Counts syncs since it was last zeroed; the test resets it just before installing countSync.
int fileSyncs = 0;
int countSync(int fd) {
    ++fileSyncs;
    // Still does the real sync and passes its result on, so the save succeeds or fails as it would
    // without the counter.
    return ::fsync(fd);
}
} // namespace

TEST_F(RoomLoad, ARebuildWritesTheSaveOnceAtItsEndWithEveryChange) {
    // The slots and ids run 0 to 2 together, giving three complete rigs whose changes must all end
    // up in a single write.
    for (int slot = 0; slot < 3; ++slot) addRig(slot, slot, true);
    // Flags the rebuild sets again: the one write must carry them.
    for (auto& rig : save().Rigs) rig->isRackAttached = false;
    restart();
    GamePlayScene::Register(engine.scenes());
    ASSERT_TRUE(run("scene GamePlay"));
    engine.step(1.0 / 60);
    // One frame lets the scene start, and cancelling then stops its delayed load. The direct call
    // below is the only rebuild, so the syncs counted belong to it.
    gm().cancelInvoke();

    fileSyncs = 0;
    engine::setFileSyncFunction(countSync);
    gm().LoadPreviousGameplay();
    // Taken out straight after the call, so no later write is counted.
    engine::setFileSyncFunction(nullptr);
    EXPECT_EQ(fileSyncs, 2) << "one atomic replace: the file, then its folder";
    ASSERT_TRUE(gm().IsRoomLoaded());

    // Equal contents mean nothing in the record changed after the write; a change made later in
    // the rebuild would be missing from the file.
    EXPECT_EQ(readSave(), nlohmann::json::parse(PB_SaveSystem::ToJson(save())));
    SaveData::CreateInstance();
    PB_SaveSystem::LoadProgress();
    // The load checks the file for modification, so the rebuild's write must also satisfy that
    // check.
    EXPECT_FALSE(log.contains(engine::LogLevel::Warning, "Save file modification detected, Resetting your progress !"));
    ASSERT_EQ(save().Rigs.size(), 3u);
    for (auto& rig : save().Rigs) EXPECT_TRUE(rig->isRackAttached);
}

TEST_F(RoomLoad, MiningRestartsOnLoadUnlessABillIsDueOnceTheTutorialIsDone) {
    struct Case {
        bool billDue, firstTime, restarts;
    };
    // A due bill holds mining back only once the first session is over: with both flags set the
    // rig still restarts, and with the bill alone it does not.
    for (Case c : {Case{false, false, true}, Case{true, true, true}, Case{true, false, false}}) {
        SCOPED_TRACE(std::to_string(c.billDue) + std::to_string(c.firstTime));
        // Each case starts from an empty save; otherwise addRig would pile its rigs onto those of
        // the case before.
        SaveData::CreateInstance();
        addRig(0, 0, true);
        // This rig is complete but not mining, so a load that started every complete rig would
        // give 2 instead of 1.
        addRig(1, 1, false);
        save().IsBillDue = c.billDue;
        save().IsFristTime = c.firstTime;
        restart();
        hud.clear();
        enterRoom();
        ASSERT_EQ(gm().Rigs.size(), c.restarts ? 1u : 0u);
        if (c.restarts) {
            EXPECT_EQ(gm().Rigs[0]->saveRigInfo->RigID, 0);
            EXPECT_TRUE(gm().Rigs[0]->isRigComplete());
        }
        // Compares both ways: the notice must appear when mining is held back and must be absent
        // when it restarts.
        EXPECT_EQ(hudSaid("Frist pay previous bills to start Mining"), !c.restarts);
        EXPECT_TRUE(save().Rigs[0]->isMining) << "the record keeps the flag";
    }
}

TEST_F(RoomLoad, EachDayMovesTheDatesAndBillsTheMiningRigsBeforeStoppingThem) {
    addRig(0, 0, true);
    addRig(1, 1, true);
    // Slot 3 holds rig 2, so mixing up slot and rig id would show here.
    addRig(3, 2, true);
    restart();
    enterRoom();
    // The list holds five dates. Starting the scene added 1/1/2026, and the end of the day drops
    // the oldest and adds 1/2/2026.
    const std::vector<std::string> firstDays = {"12/28/2025", "12/29/2025", "12/30/2025", "12/31/2025", "1/1/2026"};
    EXPECT_EQ(save().Dates, firstDays) << "the scene start dates a day";
    ASSERT_EQ(gm().Rigs.size(), 3u);
    // A ready mediation controller, so the day's end ad request can be seen in the log.
    engine::GameObject::create("AdHarbor")->addComponent<AdHarbor>().IsInitialized = true;
    int32_t watts = 0;
    for (auto& r : gm().Rigs) watts += r->RigTotalWatts();
    EXPECT_EQ(watts, 3 * 315);

    // Long stretches in coarse frames: the day waits on real time, not on frame counts.
    engine.runFor(gm().DayLength - 1.5, 0.25);
    EXPECT_EQ(gm().Rigs.size(), 3u);
    EXPECT_FALSE(save().IsBillDue);
    engine.runFor(0.6);
    EXPECT_TRUE(gm().Rigs.empty());
    EXPECT_TRUE(hudSaid("Day Complete. Pay Day expense to continue minning!"));
    EXPECT_TRUE(save().IsBillDue);
    // 945 W all day: 22.68 kWh at 1.5 = 34.02, so the bill covered all three rigs.
    EXPECT_FLOAT_EQ(save().TotalWattsConsumed, 22.68f);
    EXPECT_FLOAT_EQ(save().BillAmount, 34.02f);
    for (auto& r : save().Rigs) EXPECT_FALSE(r->isMining);
    EXPECT_TRUE(log.contains(engine::LogLevel::Info, "Show Advertisement Called ----------> Placement Name : LevelComplete"));
    std::vector<std::string> secondDays(firstDays.begin() + 1, firstDays.end());
    secondDays.push_back("1/2/2026");
    EXPECT_EQ(save().Dates, secondDays);
    nlohmann::json file = readSave();
    EXPECT_EQ(file["Dates"].get<std::vector<std::string>>(), secondDays);
    EXPECT_TRUE(file["IsBillDue"].get<bool>());

    // A day with no rig mining only dates itself.
    engine.runFor(gm().DayLength, 0.25);
    // The amount is still that of the first day: with every rig stopped, the second day adds
    // nothing to it.
    EXPECT_FLOAT_EQ(save().BillAmount, 34.02f);
    EXPECT_EQ(save().Dates.back(), "1/3/2026");
}

TEST_F(GameRoom, TheDayStandsStillWhileTheGameIsPaused) {
    enterRoom(1.0);
    const std::string today = save().Dates.back();
    // Paused almost at once, for two whole days of real time.
    GameManager::Instance().PauseTimer();
    // Without the pause this stretch would have moved the date twice.
    engine.runFor(2 * gm().DayLength, 0.25);
    EXPECT_EQ(save().Dates.back(), today);
    GameManager::Instance().ResumeTimer();
    // The half-second scene start and the second before the pause were part of the day.
    engine.runFor(gm().DayLength - 3, 0.25);
    EXPECT_EQ(save().Dates.back(), today);
    engine.runFor(3, 0.25);
    EXPECT_NE(save().Dates.back(), today);
}

TEST_F(RoomLoad, AnUnreadableDateRestartsTheCalendarInsteadOfStopping) {
    // The warning below quotes the last entry, so that is the one the next date is worked out
    // from; the list still ends up with five.
    save().Dates = {"a", "b", "c", "d", "not a date"};
    restart();
    enterRoom();
    EXPECT_EQ(save().Dates.back(), "1/1/2026");
    EXPECT_EQ(save().Dates.size(), 5u);
    EXPECT_TRUE(log.contains(engine::LogLevel::Warning, "gameplay: cannot read the game date \"not a date\"; dating from today"));
}

// A content file of the wrong shape names what it lacks; one that lacks the room's layout or
// catalogue builds no room from it.
TEST(GameContentFile, NamesTheFieldsAFileLacks) {
    engine::test::TempFolder folder;
    std::ifstream in(std::string(HR_ASSETS_DIR) + "/game/GamePlay.json");
    // The cases are cut from the game's own content file, so they keep up with it as fields are
    // added.
    const nlohmann::json real = nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
    // Works on a copy, so `real` stays whole for the other cases and for the product count at the
    // end. Erasing a key that is not there does nothing, so a misspelt one would log no line and
    // fail its case.
    auto without = [&](std::initializer_list<const char*> keys) {
        nlohmann::json j = real;
        for (const char* k : keys) j.erase(k);
        return j.dump();
    };
    struct Case {
        const char* name;
        std::string text;
        bool loads;
        // Not looked at when `said` is empty, because the loop moves on before comparing it.
        engine::LogLevel level;
        std::vector<std::string> said; // empty: no line at all
    };
    // Layout or catalogue fields missing mean an error and no content. Missing tuning means a
    // warning and the defaults. A file that is not an object counts as unreadable.
    const Case cases[] = {
        {"the real file", real.dump(), true, engine::LogLevel::Info, {}},
        {"another object",
         R"({"Captions": {"PickBtn": "Pick up"}})",
         false,
         engine::LogLevel::Error,
         {"lacks \"storageSpots\", \"rigSlots\", \"products\" (and \"netwrokHashRate\"", "DayLength", "menuBtnsUnSelected",
          "the room cannot be built from it"}},
        {"no rig slots",
         without({"rigSlots"}),
         false,
         engine::LogLevel::Error,
         {"lacks \"rigSlots\": the room cannot be built from it"}},
        {"no tuning",
         without({"DayLength", "unitPrice"}),
         true,
         engine::LogLevel::Warning,
         {"lacks \"DayLength\", \"unitPrice\"; they keep their defaults"}},
        {"a list", "[1, 2]", false, engine::LogLevel::Error, {"cannot be read ("}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Load takes the path without its extension, so the file is written with ".json" while the
        // bare path is passed on and expected in the log line. The number gives each case a file
        // of its own.
        const std::string path = (folder / ("content" + std::to_string(n++))).string();
        // The temporary stream closes here, which flushes the text before Load reads it.
        std::ofstream(path + ".json") << c.text;
        engine::LogCapture log;
        std::optional<GameContent> content = GameContent::Load(path);
        EXPECT_EQ(content.has_value(), c.loads);
        if (c.said.empty()) {
            // The message is evaluated only when the check fails, and then there is a first line
            // to print.
            EXPECT_TRUE(log.lines().empty()) << log.lines().front().text;
            continue;
        }
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, c.level);
        EXPECT_NE(log.lines()[0].text.find("GameContent: data file \"" + path + "\""), std::string::npos) << log.lines()[0].text;
        for (const std::string& part : c.said) EXPECT_NE(log.lines()[0].text.find(part), std::string::npos) << part;
        // `name` is a C string, so one side is made a std::string to compare the text and not the
        // pointers.
        if (content && c.name == std::string("no tuning")) {
            EXPECT_EQ(content->DayLength, GameContent{}.DayLength);
            // Fields that are present still come from the file although others fell back to their
            // defaults.
            EXPECT_EQ(content->products.size(), real["products"].size());
        }
    }
}

} // namespace
