#pragma once
// The game console: runs one command line at a time against the running Engine. It owns no loop;
// commands that need the game to run (wait, frames, scene) say so in their ConsoleResult and the
// driver (the headless ScriptRunner, or the desktop frame loop) runs the frames.
//
// Built-in commands:
//   scene NAME          load a registered scene, then run frames until it is the loaded active scene
//   wait SECONDS        run that many real seconds (game time moves by the time scale)
//   frames N            run N frames
//   press NAME [N]          press the first (or N-th, from 1) active, interactable button named NAME
//   type NAME [N] TEXT      enter TEXT in such an input field named NAME (ends the edit)
//   select NAME [N] INDEX   choose option INDEX of such a drop-down named NAME
//   slide NAME [N] VALUE    set such a slider named NAME to VALUE
//   (N counts the usable controls of that name in hierarchy order, so pooled rows can be driven)
//   answer BUTTON       answer the pending native dialogue with the button labelled BUTTON
//   dump NAME [N]       log the subtree of the object named NAME (names, active flags, texts, fills)
//   seed N              reseed the engine's random generator
//   help                log every command with its usage
//   quit                end the script
// Errors are logged as "line N: ..." and reported in the result; they never stop the console.

#include "engine/console/ConsoleCall.h"
#include "engine/console/ConsoleResult.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Engine;
class GameObject;

class Console {
public:
    /// Runs one command; returns false (optionally after call.fail(reason)) when it failed.
    using Handler = std::function<bool(ConsoleCall& call)>;

    /// A console with the built-in commands, acting on `engine`.
    explicit Console(Engine& engine);
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    /// Adds or replaces a command; `usage` is shown on bad arguments ("aim X Y"). False for an empty name or handler.
    bool registerCommand(std::string name, std::string usage, Handler handler);
    /// True when a command of that name exists.
    bool hasCommand(std::string_view name) const;
    /// Usage text of a command ("" when unknown).
    std::string usage(std::string_view name) const;
    /// Every command name, sorted.
    std::vector<std::string> commandNames() const;

    /// Parses and runs one line; blank and comment lines do nothing. Errors are logged with the line number.
    ConsoleResult execute(std::string_view line, int lineNumber = 0);

    /// The lines `dump` logs for `root`: one object a line, two spaces of indent per depth,
    /// down to kMaxDumpDepth levels below it (then one "... (deeper objects not shown)" line).
    static std::vector<std::string> dumpLines(const GameObject& root);
    /// Deepest level `dump` lists.
    static constexpr int kMaxDumpDepth = 64;

    /// Frames per real second the driver runs at; used to turn `wait` into frames.
    static constexpr int kFrameRate = 60;
    /// Longest run one line may ask for (a day), so a typo cannot hang a script.
    static constexpr double kMaxWaitSeconds = 86400;
    static constexpr int kMaxWaitFrames = static_cast<int>(kMaxWaitSeconds) * kFrameRate;

private:
    struct Command {
        std::string usage;
        Handler handler;
    };

    void registerBuiltins();
    ConsoleResult fail(int lineNumber, std::string text);

    Engine& engine_;
    std::map<std::string, Command, std::less<>> commands_;
};

} // namespace engine
