/*
 * Registers console commands that act for the player by name: aim turns the view, goto moves the
 * body and then aims, buy presses a store button. The first two share their steps: target finds
 * the object, player finds the player, centreOf picks the point and lookAt turns towards it. A
 * handler returns false or the result of call.fail when it cannot act; after acting it asks for a
 * wait of one or two frames, so the effects can settle before the script goes on.
 */
#include "game/gameplay/GameCommands.h"

#include "engine/console/Console.h"
#include "engine/console/ConsoleCall.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/Collider.h"
#include "game/computer/PurchaseButtonInfo.h"
#include "game/gameplay/GameplayManager.h"
#include "game/world/PlayerController.h"

#include <cmath>
#include <string>

using engine::ConsoleCall;
using engine::GameObject;
using engine::Vec3;

namespace {

// The N-th active object named `name`, in hierarchy order.
GameObject* nthActive(const std::string& name, int nth) {
    GameObject* found = nullptr;
    engine::SceneManager::get().forEachObject([&](GameObject& o) {
        // The count drops only on a name match: for nth 2, the first match leaves 1 and the second
        // reaches 0 and is taken.
        if (o.name() == name && --nth == 0) found = &o;
        return found == nullptr;
    });
    return found;
}

// Reads "NAME [N]"; false on a bad index.
bool target(ConsoleCall& call, GameObject*& out) {
    // A wrong number of arguments or a bad index returns plain false, while a name that matches
    // nothing fails with its own message.
    if (call.size() != 1 && call.size() != 2) return false;
    int nth = 1;
    if (call.size() == 2) {
        auto n = call.intArg(1);
        if (!n || *n < 1) return false;
        nth = *n;
    }
    out = nthActive(call[0], nth);
    if (!out)
        return call.fail("no active object named \"" + call[0] + "\"" + (nth > 1 ? " (number " + std::to_string(nth) + ")" : ""));
    return true;
}

Vec3 centreOf(GameObject& o) {
    // An active collider's centre is preferred to the object's origin, which may lie off its body.
    if (auto* collider = o.getComponent<engine::Collider>(); collider && collider->isActiveAndEnabled())
        return collider->worldCenter();
    return o.transform().position();
}

PlayerController* player(ConsoleCall& call) {
    GameplayManager* gm = GameplayManager::Instance();
    PlayerController* p = gm ? gm->player.get() : nullptr;
    if (!p) call.fail("no player in the scene (load the \"GamePlay\" scene first)");
    return p;
}

// Turns the body to the target's bearing and the view to its height.
void lookAt(PlayerController& p, Vec3 point) {
    GameObject& body = p.gameObject();
    Vec3 flat = point - body.transform().position();
    // Without the height difference the body turns about the vertical axis alone; rayCastObj below
    // takes the up or down angle.
    flat.y = 0;
    // A point straight above or below leaves no flat direction to normalise, so the body keeps its
    // heading.
    if (flat.sqrLength() > 1e-8f) body.transform().setRotation(engine::Quat::lookRotation(flat.normalized()));
    if (p.rayCastObj) p.rayCastObj->transform().lookAt(point);
}

} // namespace

void GameCommands::Register(engine::Console& console) {
    console.registerCommand("aim", "aim NAME [N]", [](ConsoleCall& call) {
        GameObject* o = nullptr;
        if (!target(call, o)) return false;
        PlayerController* p = player(call);
        if (!p) return false;
        lookAt(*p, centreOf(*o));
        // The ray is cast after this frame's updates.
        call.waitFrames(1);
        return true;
    });

    console.registerCommand("goto", "goto NAME [N]", [](ConsoleCall& call) {
        GameObject* o = nullptr;
        if (!target(call, o)) return false;
        PlayerController* p = player(call);
        if (!p) return false;
        GameObject& body = p->gameObject();
        Vec3 at = centreOf(*o);
        Vec3 stand = at;
        auto* collider = o->getComponent<engine::Collider>();
        // A trigger is entered, so the player stands at its centre. Anything else is approached
        // from the player's side and kept 1.4 units away: with the object at x 10 and the player
        // at x 4 on the same z, the player ends at x 8.6.
        if (!collider || !collider->isTrigger()) {
            Vec3 away = body.transform().position() - at;
            away.y = 0;
            // Already at the centre, the player gives no direction, so a fixed one is used.
            if (away.sqrLength() < 1e-6f) away = Vec3::back();
            stand = at + away.normalized() * 1.4f;
        }
        // The player keeps the present height, so a target on a shelf does not lift the body.
        stand.y = body.transform().position().y;
        body.transform().setPosition(stand);
        // Has to follow the move, because lookAt takes the bearing from the body's current
        // position.
        lookAt(*p, at);
        // Trigger volumes report the move at the next physics step.
        call.waitFrames(2);
        return true;
    });

    console.registerCommand("buy", "buy NAME", [](ConsoleCall& call) {
        if (call.size() != 1) return false;
        for (PurchaseButtonInfo* info : engine::SceneManager::get().findObjectsOfType<PurchaseButtonInfo>(true))
            if (info->componentName == call[0]) {
                // Goes through Press, so the purchase takes the same route as a click; the first
                // product with that name is used.
                info->Press();
                call.waitFrames(1);
                return true;
            }
        return call.fail("no product named \"" + call[0] + "\" in the store");
    });
}
