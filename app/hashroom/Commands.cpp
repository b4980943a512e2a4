#include "app/hashroom/Commands.h"

#include "engine/console/Console.h"
#include "game/Game.h"

#include <string>

#include "engine/console/ConsoleCall.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/http/HttpClient.h"
#include "framework/sync/PB_Initializer.h"
#include "mediation/AdCommands.h"

namespace hashroom {

void registerCommands(engine::Console& console) {
    registerAdCommands(console); // the test ad network's user side: ad close, ad complete, ...
    // aim, goto, buy; the HUD's notifications are echoed on stdout, in line with the log.
    Game::RegisterCommands(console);
    // The product server answers in wall-clock time while headless frames run as fast as they
    // can: wait for the socket between frames until the start-up sync has had its answers.
    console.registerCommand("sync", "sync [SECONDS]  run until the project sync has its first answers", [](engine::ConsoleCall& call) {
        float seconds = 30;
        if (call.size() > 0) {
            auto v = call.floatArg(0);
            if (!v || *v <= 0) return call.fail("sync needs a positive number of seconds");
            seconds = *v;
        }
        call.waitUntil(
            [] {
                engine::HttpClient::current().waitForActivity(10);
                PB_Initializer* sync = engine::Engine::get().scenes().findObjectOfType<PB_Initializer>();
                return sync == nullptr || sync->isSettled();
            },
            "the project sync did not settle", seconds);
        return true;
    });
}

} // namespace hashroom
