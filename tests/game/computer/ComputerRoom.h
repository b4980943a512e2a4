#pragma once
// The real room with the desk computer's managers at hand, and a walk up to the computer.

#include "tests/game/GameRoom.h"

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/computer/Computer.h"
#include "game/computer/CryptoExchangeManager.h"
#include "game/computer/ElectricityManager.h"
#include "game/computer/GraphGenerator.h"
#include "game/computer/LoanManager.h"
#include "game/computer/MinnerBtn.h"
#include "game/computer/MinnerManager.h"

#include <string>
#include <vector>

namespace gametest {

class ComputerRoom : public GameRoom {
protected:
    Computer& pc() { return *Computer::Instance(); }
    template <class T> T& onComputer() { return *pc().gameObject().getComponent<T>(); }
    CryptoExchangeManager& exchange() { return onComputer<CryptoExchangeManager>(); }
    GraphGenerator& graph() { return onComputer<GraphGenerator>(); }
    ElectricityManager& power() { return onComputer<ElectricityManager>(); }
    LoanManager& loan() { return onComputer<LoanManager>(); }
    bool shown(const engine::Handle<engine::GameObject>& o) { return o && o->activeInHierarchy(); }
    std::string text(const std::string& name) {
        auto* t = findIn<engine::Text>(name);
        return t ? t->text() : "<no " + name + ">";
    }

    /// What a state panel tells the player (its message label), empty when it says nothing.
    std::string words(const engine::Handle<engine::GameObject>& panel) {
        if (!panel) return {};
        for (std::size_t i = 0; i < panel->childCount(); ++i)
            if (auto* t = panel->childPtr(i)->getComponent<engine::Text>(); t && panel->childPtr(i)->name() == "MessageTxt")
                return t->text();
        return {};
    }
    /// Walks to the computer, uses it and waits for the flight in.
    void sitDown() {
        runAll({"goto Computer", "aim Computer", "press useCompBtn"});
        engine.runFor(pc().computerCamSpeed + 0.2);
    }
    /// The mining manager's rows that show a rig, in list order.
    std::vector<MinnerBtn*> rows() {
        std::vector<MinnerBtn*> out;
        engine::GameObject& parent = *MinnerManager::Instance()->btnPartent;
        for (std::size_t i = 0; i < parent.childCount(); ++i)
            if (auto* row = parent.childPtr(i)->getComponent<MinnerBtn>()) out.push_back(row);
        return out;
    }
};

} // namespace gametest
