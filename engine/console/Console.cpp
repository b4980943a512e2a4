/*
 * Turns one line of text into a call of a stored handler and reports what the driver has to do
 * before the next line. execute splits the line, looks up its first word in a sorted map and gives
 * the handler the remaining words as a ConsoleCall. The built-in handlers run no frames
 * themselves: they leave waits or a quit in the call's result, which execute returns. Errors found
 * by execute pass through one function that numbers, logs and returns them. The helpers at the top
 * find objects and controls by name and print object trees for the built-in commands.
 */
#include "engine/console/Console.h"

#include "engine/console/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/native/NativeServices.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>

namespace engine {
namespace {

// The `nth` (from 1) control of type T a player could use now (active, enabled, interactable)
// whose object is named `name`, in hierarchy order.
template <class T> T* findControl(SceneManager& scenes, std::string_view name, int nth = 1) {
    // The countdown stands last in the test, so only usable controls of that name use it up. With
    // nth 2 and three matches of which the first is disabled, the second lowers nth to 1, and the
    // third lowers it to 0 and is returned.
    for (T* c : scenes.findObjectsOfType<T>())
        if (c->isActiveAndEnabled() && c->gameObject().name() == name && c->isInteractable() && --nth == 0) return c;
    return nullptr;
}

// The `nth` (from 1) active object of that name, in hierarchy order.
GameObject* findNthActive(SceneManager& scenes, std::string_view name, int nth) {
    GameObject* found = nullptr;
    scenes.forEachObject([&](GameObject& object) {
        // nth is this function's own copy, so the caller's number is still intact for its error
        // text.
        if (object.name() == name && --nth == 0) found = &object;
        return found == nullptr;
    });
    return found;
}

// Reads the optional index word of a control command: `words` arguments without it, one more
// with it. Sets `nth` (1 without the word); false when the word is there but not a count from 1.
bool optionalIndex(const ConsoleCall& call, std::size_t without, std::size_t at, int& nth) {
    // For "type NAME [N] TEXT" the caller passes without 2 and at 1: two words leave nth at 1,
    // three words read N from word 1, and other counts fail. A false return without a recorded
    // reason makes execute show the usage.
    nth = 1;
    if (call.size() == without) return true;
    if (call.size() != without + 1) return false;
    auto n = call.intArg(at);
    if (!n || *n < 1) return false;
    nth = *n;
    return true;
}

// Empty for 1, so messages about the default control stay short; 3 gives " (number 3)".
std::string ordinal(int nth) { return nth == 1 ? std::string() : " (number " + std::to_string(nth) + ")"; }

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    // Equal lengths are also what keeps b[i] in range in the loop below.
    if (a.size() != b.size()) return false;
    // The casts matter: std::tolower is undefined for negative values, which a plain char above
    // 127 can be. Bytes are compared one by one, so multi-byte characters are not folded as a
    // unit.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// An active object of that name first; else an inactive one.
GameObject* findAnyByName(SceneManager& scenes, std::string_view name) {
    if (GameObject* active = scenes.findByName(name).get()) return active;
    GameObject* found = nullptr;
    scenes.forEachObject(
        [&](GameObject& object) {
            // The callback returns true only while nothing is found, so the first match ends the
            // search. The trailing true argument extends the walk to inactive objects.
            if (object.name() == name) found = &object;
            return found == nullptr;
        },
        true);
    return found;
}

// Escapes line breaks, quotes and backslashes, so a text with several lines still takes one line
// of the dump and its end can be told from a quote inside it.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\n') out += "\\n";
        else if (c == '"' || c == '\\') out += std::string("\\") + c;
        else out += c;
    }
    return out + "\"";
}

std::string formatNumber(float v) {
    char buf[32];
    // %g keeps six significant digits and drops trailing zeros, so 0.5 prints as "0.5" and 1 as
    // "1". The longest such result is far below 32 characters.
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

// Appends the object's own line before its children's, so the output reads top down in hierarchy
// order. The caller starts at depth 0.
void dumpInto(const GameObject& object, int depth, std::vector<std::string>& out) {
    std::string line(static_cast<std::size_t>(depth) * 2, ' ');
    line += object.name();
    line += object.activeSelf() ? " (active)" : " (inactive)";
    // Each component adds at most one note: a Text its string, an Image its fill amount, and the
    // latter only for the Filled type. An object with several such components gets the notes in
    // component order.
    for (const auto& component : object.components()) {
        if (auto* text = dynamic_cast<const Text*>(component.get())) line += " text=" + quoted(text->text());
        else if (auto* image = dynamic_cast<const Image*>(component.get()); image && image->type() == Image::Type::Filled)
            line += " fill=" + formatNumber(image->fillAmount());
    }
    out.push_back(std::move(line));
    if (depth == Console::kMaxDumpDepth) {
        // Deeper trees would overflow the stack, and their indents grow the dump quadratically.
        if (object.childCount() > 0)
            out.push_back(std::string(static_cast<std::size_t>(depth + 1) * 2, ' ') + "... (deeper objects not shown)");
        return;
    }
    // A child handle that yields null is skipped.
    for (std::size_t i = 0; i < object.childCount(); ++i)
        if (const GameObject* child = object.child(i).get()) dumpInto(*child, depth + 1, out);
}

} // namespace

// The help handler captures this and others capture the engine's scene manager, so the console
// must stay at its address and the engine must outlive it.
Console::Console(Engine& engine) : engine_(engine) { registerBuiltins(); }

bool Console::registerCommand(std::string name, std::string usage, Handler handler) {
    // Refusing an empty handler here lets execute call what it finds without a check; calling an
    // empty std::function would throw.
    if (name.empty() || !handler) {
        Log::error("console: a command needs a name and a handler");
        return false;
    }
    // Assignment through the index replaces an existing entry whole, usage and handler together,
    // so a game can override a built-in command.
    commands_[std::move(name)] = Command{std::move(usage), std::move(handler)};
    return true;
}

// The map's std::less<> comparator lets a string_view be looked up without building a std::string.
bool Console::hasCommand(std::string_view name) const { return commands_.find(name) != commands_.end(); }

std::string Console::usage(std::string_view name) const {
    auto it = commands_.find(name);
    return it == commands_.end() ? std::string() : it->second.usage;
}

std::vector<std::string> Console::commandNames() const {
    std::vector<std::string> names;
    for (const auto& [name, command] : commands_) names.push_back(name);
    return names;
}

ConsoleResult Console::fail(int lineNumber, std::string text) {
    ConsoleResult result;
    result.status = ConsoleResult::Status::Error;
    result.message = lineNumber > 0 ? "line " + std::to_string(lineNumber) + ": " + text : std::move(text);
    Log::error(result.message);
    return result;
}

ConsoleResult Console::execute(std::string_view line, int lineNumber) {
    std::string error;
    auto words = CommandLine::split(line, &error);
    if (!words) return fail(lineNumber, error);
    // A default result means Ok with nothing to wait for.
    if (words->empty()) return {};

    // The name is moved out before its slot is erased; after that, index 0 is the first argument,
    // as the handlers expect.
    std::string name = std::move(words->front());
    words->erase(words->begin());
    auto it = commands_.find(name);
    if (it == commands_.end()) return fail(lineNumber, "unknown command \"" + name + "\"");

    // Copy the handler: it may register or replace commands while it runs.
    Command command = it->second;
    ConsoleCall call(name, std::move(*words), lineNumber);
    // A recorded reason wins over the usage text. On failure the call's result is dropped, so
    // waits requested before the handler returned false have no effect.
    if (!command.handler(call)) {
        if (!call.failure().empty()) return fail(lineNumber, name + ": " + call.failure());
        return fail(lineNumber, "usage: " + command.usage);
    }
    // result() returns a reference to a member, so without the move the strings and the condition
    // would be copied.
    return std::move(call.result());
}

std::vector<std::string> Console::dumpLines(const GameObject& root) {
    std::vector<std::string> out;
    dumpInto(root, 0, out);
    return out;
}

void Console::registerBuiltins() {
    // The handlers capture this reference, which stands for the engine's own manager, so they
    // remain valid after this method returns.
    SceneManager& scenes = engine_.scenes();

    registerCommand("scene", "scene NAME", [&scenes](ConsoleCall& call) {
        if (call.size() != 1) return false;
        // An own copy, because the condition below captures the name and is tested after this call
        // is gone.
        std::string name = call[0];
        if (!scenes.hasScene(name)) return call.fail("no scene named \"" + name + "\" is registered");
        scenes.loadScene(name);
        // The load happens at the start of the next frame; a reload of the active scene needs that frame too.
        call.waitFrames(1);
        call.waitUntil(
            [&scenes, name] {
                // All three tests are needed: there may be no active scene, the old one may still
                // be active, or the new one may be active but not loaded yet.
                Scene* active = scenes.activeScene();
                return active && active->name() == name && active->isLoaded();
            },
            "scene \"" + name + "\" did not load");
        return true;
    });

    registerCommand("wait", "wait SECONDS", [](ConsoleCall& call) {
        // Reading before the size check is fine, since a missing word gives nullopt. Zero is
        // accepted and asks for no wait.
        auto seconds = call.floatArg(0);
        if (call.size() != 1 || !seconds || *seconds < 0) return false;
        if (*seconds > kMaxWaitSeconds)
            return call.fail("at most " + std::to_string(static_cast<int>(kMaxWaitSeconds)) + " seconds");
        call.waitRealSeconds(*seconds);
        return true;
    });

    registerCommand("frames", "frames N", [](ConsoleCall& call) {
        auto n = call.intArg(0);
        if (call.size() != 1 || !n || *n < 0) return false;
        // The limit is 86400 * 60 = 5184000 frames, which is accepted; 5184001 is not.
        if (*n > kMaxWaitFrames) return call.fail("at most " + std::to_string(kMaxWaitFrames) + " frames");
        call.waitFrames(*n);
        return true;
    });

    registerCommand("press", "press NAME [N]", [&scenes](ConsoleCall& call) {
        int nth = 1;
        if (!optionalIndex(call, 1, 1, nth)) return false;
        Button* button = findControl<Button>(scenes, call[0], nth);
        if (!button) {
            // Say so when one is there but cannot be pressed now: a locked level, a step not reached.
            bool shown = false;
            // Repeats the search without the interactable test, only to choose the wording of the
            // error.
            for (Button* b : scenes.findObjectsOfType<Button>())
                shown = shown || (b->isActiveAndEnabled() && b->gameObject().name() == call[0]);
            return call.fail("no active interactable button named \"" + call[0] + "\"" + ordinal(nth) +
                             (shown ? " (one is shown but cannot be pressed now)" : ""));
        }
        button->press();
        return true;
    });

    registerCommand("type", "type NAME [N] TEXT", [&scenes](ConsoleCall& call) {
        int nth = 1;
        if (!optionalIndex(call, 2, 1, nth)) return false;
        InputField* field = findControl<InputField>(scenes, call[0], nth);
        if (!field) return call.fail("no active interactable input field named \"" + call[0] + "\"" + ordinal(nth));
        // Like a player: the text goes in, then the edit ends (listeners of onEndEdit run).
        field->enterText(call[call.size() - 1]);
        return true;
    });

    registerCommand("select", "select NAME [N] INDEX", [&scenes](ConsoleCall& call) {
        int nth = 1;
        if (!optionalIndex(call, 2, 1, nth)) return false;
        // The index is the last word with or without N. It is parsed before the lookup, so a
        // malformed number shows the usage even when no such drop-down exists.
        auto index = call.intArg(call.size() - 1);
        if (!index) return false;
        Dropdown* dropdown = findControl<Dropdown>(scenes, call[0], nth);
        if (!dropdown) return call.fail("no active interactable drop-down named \"" + call[0] + "\"" + ordinal(nth));
        dropdown->setValue(*index);
        return true;
    });

    registerCommand("slide", "slide NAME [N] VALUE", [&scenes](ConsoleCall& call) {
        int nth = 1;
        if (!optionalIndex(call, 2, 1, nth)) return false;
        // As in select, the value is the last word: "slide NAME 2 0.5" reads 0.5 here and takes 2
        // as the control's number.
        auto value = call.floatArg(call.size() - 1);
        if (!value) return false;
        Slider* slider = findControl<Slider>(scenes, call[0], nth);
        if (!slider) return call.fail("no active interactable slider named \"" + call[0] + "\"" + ordinal(nth));
        slider->setValue(*value);
        return true;
    });

    registerCommand("answer", "answer BUTTON", [](ConsoleCall& call) {
        if (call.size() != 1) return false;
        NativePlatform& platform = NativeServices::platform();
        const NativeAlert* alert = platform.pendingDialog();
        if (!alert) return call.fail("no dialogue waits for an answer");
        // Checked here so the error names the script line; the platform matches the same way.
        bool known = false;
        for (const std::string& label : alert->buttons) known = known || sameIgnoringCase(label, call[0]);
        if (!known) {
            std::string labels;
            // Lists the real choices in the error, joined as in "Yes|No".
            for (const std::string& label : alert->buttons) labels += (labels.empty() ? "" : "|") + label;
            return call.fail("dialogue \"" + alert->title + "\" has no button \"" + call[0] + "\" [" + labels + "]");
        }
        // call.fail returns false, so a refused answer ends the command with that reason instead
        // of the usage text.
        return platform.answer(call[0]) || call.fail("the dialogue did not take the answer");
    });

    registerCommand("dump", "dump NAME [N]", [&scenes](ConsoleCall& call) {
        int nth = 1;
        if (!optionalIndex(call, 1, 1, nth)) return false;
        // Without an index an inactive object is dumped too; with one, only active ones count.
        GameObject* root = call.size() == 1 ? findAnyByName(scenes, call[0]) : findNthActive(scenes, call[0], nth);
        if (!root) return call.fail("no object named \"" + call[0] + "\"" + ordinal(nth));
        // Logged one by one, so each object is a log entry of its own.
        for (const std::string& line : dumpLines(*root)) Log::info(line);
        return true;
    });

    registerCommand("seed", "seed N", [](ConsoleCall& call) {
        uint32_t n = 0;
        const std::string& word = call[0];
        // Parsed as unsigned rather than with intArg, so seeds up to 4294967295 fit. A sign is
        // refused, and the end check rejects trailing characters as in "12x". A missing word reads
        // as an empty string and fails too.
        auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), n);
        if (call.size() != 1 || word.empty() || ec != std::errc() || end != word.data() + word.size()) return false;
        Random::seed(n);
        return true;
    });

    registerCommand("help", "help", [this](ConsoleCall& call) {
        if (call.size() != 0) return false;
        // Walks the live map, so commands added later by the game are listed as well, in name
        // order.
        for (const auto& [name, command] : commands_) Log::info(command.usage);
        return true;
    });

    // A driver feeding lines one by one knows the ones before have run when this comes back.
    registerCommand("echo", "echo TEXT", [](ConsoleCall& call) {
        std::string text;
        // Joins the words with single spaces, so "echo a b" logs "echo a b".
        for (std::size_t i = 0; i < call.size(); ++i) text += (i ? " " : "") + call[i];
        Log::info("echo " + text);
        return true;
    });

    registerCommand("quit", "quit", [](ConsoleCall& call) {
        if (call.size() != 0) return false;
        // Only marks the result; ending the script is left to the driver that receives it.
        call.quit();
        return true;
    });
}

} // namespace engine
