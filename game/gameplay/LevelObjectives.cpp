/*
 * Completes the running level's objectives by watching the save record change. Build creates the
 * level controller for the room, adds this watcher to the controller's object and applies the
 * chosen character's factors. On the first running frame Begin takes the starting values; after
 * that update compares the record with the previous frame and gathers the differences in mined_,
 * sold_, billPaid_ and seenBoxed_. Met judges a goal from those and the record, and achieved_
 * keeps a positive answer until the objective becomes the active one.
 */
#include "game/gameplay/LevelObjectives.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/text/Format.h"
#include "engine/ui/Button.h"
#include "framework/levels/LevelCatalog.h"
#include "framework/levels/LevelScenes.h"
#include "framework/levels/PB_GameController.h"
#include "framework/manager/GameManager.h"
#include "framework/save/SaveData.h"
#include "framework/tutorial/GameTutorial.h"
#include "game/computer/ElectricityManager.h"
#include "game/gameplay/GameplayManager.h"
#include "game/world/PlayerController.h"

using engine::GameObject;
using engine::Handle;

namespace {

// Looks at the saved per-type flags alone, so unlike RigController::isRigComplete it still counts
// a rig that holds a dead part.
bool complete(const Rig& r) {
    return r.isRackAttached && r.isMbAttached && r.isRAMAttached && r.isCPUAttached && r.isGPUAttached && r.isPSUAttached &&
           r.isSSDAttached;
}

// Null records are skipped before pred is called. pred is a plain function pointer, so a lambda
// passed here must not capture.
int32_t count(const SaveData& s, bool (*pred)(const Rig&)) {
    return int32_t(std::count_if(s.Rigs.begin(), s.Rigs.end(), [&](const auto& r) { return r && pred(*r); }));
}

// Leaves the wallet out; callers add TotalCryptoCoins to get the whole holding.
float rigCoins(const SaveData& s) {
    float sum = 0;
    for (const auto& r : s.Rigs)
        if (r) sum += r->cryptoCoins;
    return sum;
}

// Objectives of the played level that the game completes itself (the tutorial reports its own).
bool levelHasTutorial(const PB_GameController& gc) {
    const LevelData* level = gc.CurrentLevelData();
    if (!level) return false;
    return std::any_of(level->Objectives.begin(), level->Objectives.end(),
                       [](const ObjectivesInfo& o) { return o.Goal.Kind == "Tutorial"; });
}

// A set LevelEcho takes the text instead of stdout; without one, only a headless engine prints.
void echo(const std::string& text) {
    if (PB_GameController::LevelEcho) PB_GameController::LevelEcho(text);
    else if (engine::Engine::exists() && engine::Engine::get().headless()) std::fprintf(stdout, "[level] %s\n", text.c_str());
}

} // namespace

void LevelObjectives::Build() {
    GameplayManager* gm = GameplayManager::Instance();
    // Levels are the framework's: a room built without it (tools, the room's own tests) stays
    // the free room and does not start the framework's services.
    if (!gm || !GameManager::HasInstance()) return;
    const LevelCatalog catalog = LevelCatalog::Load();
    // Every character stands for the one walking player; only its badge is switched.
    std::vector<PlayerAttributesGameplay> players;
    Handle<GameObject> body = gm->player ? gm->player->gameObject().handle() : Handle<GameObject>();
    for (std::size_t i = 0; i < catalog.Players.size(); ++i)
        players.push_back({GameObject::create("PlayerObject", body), gm->Controls});
    Handle<GameObject> hud = gm->UI ? gm->UI->gameObject().handle() : Handle<GameObject>();
    PB_GameController& gc = LevelScenes::BuildGameController(catalog, players, hud);
    if (players.empty()) gc.Players.clear();
    auto& watcher = gc.gameObject().addComponent<LevelObjectives>();
    watcher.controller = Handle<PB_GameController>(&gc);

    // currentPlayer counts from 1, so 1 picks catalog entry 0; a number outside the list leaves
    // the room's values as they are.
    const int32_t chosen = gc.currentPlayer - 1;
    if (chosen >= 0 && chosen < int32_t(catalog.Players.size())) {
        const PlayerAttributes& p = catalog.Players[chosen];
        // Multiplied in place: a pickSpeed of 0.5 with a PickTime of 0.8 becomes 0.4. Building
        // twice over the same player would apply the factor twice.
        if (gm->player) gm->player->pickSpeed *= p.PickTime;
        std::string effects;
        if (gm->player)
            effects += ", pick-up time " + engine::formatGeneral(std::round(double(gm->player->pickSpeed) * 1000) / 1000) + " s";
        if (ElectricityManager* power = ElectricityManager::Instance()) {
            // A BillDiscount of 0.25 turns a unitPrice of 0.2 into 0.15. The rounding below
            // affects the message only.
            power->unitPrice *= 1.0f - p.BillDiscount;
            effects += ", power " + engine::formatGeneral(std::round(double(power->unitPrice) * 1000) / 1000) + " $/kWh";
        }
        echo("Playing as " + p.PlayerName + effects);
    }

    // The first session's pages hand over to the step-by-step cards, whose end is the tutorial
    // objective of a level that has one; elsewhere their end must not complete anything.
    if (gm->tutorials.empty()) return;
    GameObject* last = gm->tutorials.back().get();
    engine::Button* done = last ? last->getComponentInChildren<engine::Button>(true) : nullptr;
    if (!done) return;
    Handle<LevelObjectives> self(&watcher);
    // The click can outlive the watcher, so the lambda keeps a handle and resolves it at each
    // click instead of holding the raw pointer.
    done->onClick.subscribe([self] {
        LevelObjectives* w = self.get();
        PB_GameController* c = w ? w->controller.get() : nullptr;
        if (!c || c->IsSurvivalMode() || !c->IsLevelRunning()) return;
        // Hands the manager the objectives still open: 5 in total with 2 completed gives 3.
        // Without a tutorial objective, tutorialHeld_ leaves the same assignment to update.
        if (levelHasTutorial(*c)) GameManager::Instance().Objectives = c->TotalObjectives - c->CompletedObjectives;
        else w->tutorialHeld_ = true;
    });
}

void LevelObjectives::Begin() {
    begun_ = true;
    const SaveData* s = SaveData::Instance.get();
    if (!s) return;
    // A purchase takes its id from LastStockId, so with 12 here part 12 counts as new and part 11
    // as old.
    firstStockId_ = s->LastStockId;
    completeRigs_ = count(*s, complete);
    installedRigs_ = count(*s, [](const Rig& r) { return r.isOsInstall; });
    coins_ = rigCoins(*s) + s->TotalCryptoCoins;
    wallet_ = s->TotalCryptoCoins;
    dollars_ = s->Dollars;
    billDue_ = s->IsBillDue;
    mined_ = 0;
    sold_ = billPaid_ = false;
    seenBoxed_.clear();
    for (const auto& c : s->Components)
        if (c && c->Status == ComponentStatus::InBox) seenBoxed_.insert(c->StockId);
    const LevelData* level = controller ? controller->CurrentLevelData() : nullptr;
    // Without a level the list is empty, and the bounds checks in update then let no objective
    // complete.
    achieved_.assign(level ? level->Objectives.size() : 0, false);
}

// Dereferences SaveData::Instance, so callers must have checked it, as update does. An unknown
// Kind is never met.
bool LevelObjectives::Met(const ObjectiveGoal& g) {
    const SaveData& s = *SaveData::Instance;
    auto named = [&](const auto& c) { return c && c->ComponentName == g.Target; };
    if (g.Kind == "Tutorial")
        return !s.IsFristTime && !tutorialHeld_ && !engine::Engine::get().scenes().findObjectOfType<GameTutorial>();
    if (g.Kind == "Buy")
        return std::any_of(s.Components.begin(), s.Components.end(),
                           [&](const auto& c) { return named(c) && c->StockId >= firstStockId_; });
    if (g.Kind == "Unbox")
        return std::any_of(s.Components.begin(), s.Components.end(), [&](const auto& c) {
            // A part from before the level counts only if it was seen in its box since Begin; one
            // already unpacked by then does not.
            return named(c) && c->Status != ComponentStatus::InBox &&
                   (c->StockId >= firstStockId_ || seenBoxed_.count(c->StockId));
        });
    // Measured against the start: with one complete rig at Begin, a second is needed. StartMining
    // has no such baseline, so a rig already mining meets it.
    if (g.Kind == "BuildRig") return count(s, complete) > completeRigs_;
    if (g.Kind == "InstallOS") return count(s, [](const Rig& r) { return r.isOsInstall; }) > installedRigs_;
    if (g.Kind == "StartMining") return count(s, [](const Rig& r) { return r.isMining; }) > 0;
    // The small margin absorbs float error from adding many small gains: 0.99995 mined meets an
    // Amount of 1.
    if (g.Kind == "Mine") return mined_ + 1e-4f >= g.Amount;
    if (g.Kind == "Sell") return sold_;
    if (g.Kind == "PayBill") return billPaid_;
    if (g.Kind == "Balance") return s.Dollars >= g.Amount;
    return false;
}

void LevelObjectives::update() {
    PB_GameController* gc = controller.get();
    if (!gc || !SaveData::Instance || gc->IsSurvivalMode()) return;
    // Dropping begun_ makes the next running frame call Begin again, so nothing measured in one
    // run leaks into the next.
    if (!gc->IsLevelRunning()) {
        begun_ = false;
        return;
    }
    if (!begun_) Begin();
    GameManager& manager = GameManager::Instance();
    // Cards shown in a level without a tutorial objective: the level waits until they are done.
    if (tutorialHeld_) {
        // Cards that are gone count as done, as do completed ones; otherwise the level would wait
        // forever.
        GameTutorial* cards = engine::Engine::get().scenes().findObjectOfType<GameTutorial>();
        if (cards && !cards->IsCompleted()) return;
        tutorialHeld_ = false;
        manager.Objectives = gc->TotalObjectives - gc->CompletedObjectives;
    }
    const SaveData& s = *SaveData::Instance;
    // What happened since the last frame.
    const float coins = rigCoins(s) + s.TotalCryptoCoins;
    // Rigs and wallet are summed so that a transfer is not taken for mining: 3 in a rig and 10 in
    // the wallet make 13 before and after. Falls in the total, such as a sale, are ignored.
    if (coins > coins_) mined_ += coins - coins_;
    // Both changes must fall between the same two updates; a drop in coins alone is no sale.
    if (s.TotalCryptoCoins < wallet_ && s.Dollars > dollars_) sold_ = true;
    if (billDue_ && !s.IsBillDue) billPaid_ = true;
    for (const auto& c : s.Components)
        if (c && c->Status == ComponentStatus::InBox) seenBoxed_.insert(c->StockId);
    coins_ = coins;
    wallet_ = s.TotalCryptoCoins;
    dollars_ = s.Dollars;
    billDue_ = s.IsBillDue;

    const LevelData* level = gc->CurrentLevelData();
    if (!level) return;
    // A met goal is not tested again, so a balance that was reached and then spent still counts.
    for (std::size_t i = std::size_t(std::max(gc->CompletedObjectives, 0)); i < level->Objectives.size() && i < achieved_.size();
         ++i)
        if (!achieved_[i] && Met(level->Objectives[i].Goal)) achieved_[i] = true;
    const int32_t active = gc->CompletedObjectives;
    // At most one objective completes per frame, and none while the manager has no open
    // objectives.
    if (active >= 0 && active < int32_t(achieved_.size()) && achieved_[active] && manager.Objectives >= 1)
        manager.ObjectiveComplete();
}
