/*
 * Runs the game in an SDL window: run() steps the engine, and a hook after the late update polls
 * SDL's events, feeds the input router, draws the room, the UI and the overlays, and swaps. open()
 * has to succeed before run(), because it makes the window, loads the renderers and installs that
 * hook. Script lines and lines typed into the console go through one ScriptRunner. Typed lines are
 * queued while events are handled and run once the engine's step has returned. The router's layout
 * is shared by drawing, the console commands and the layout check, so whoever rebuilds it for
 * another shape has to put it back.
 */
#include "engine/desktop/DesktopRunner.h"

#include "engine/desktop/DialogOverlay.h"
#include "engine/desktop/FramePacer.h"

#include "engine/audio/AudioSystem.h"
#include "engine/console/Console.h"
#include "engine/console/ConsoleCall.h"
#include "engine/console/HandCommands.h"
#include "engine/console/ScriptRunner.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/gl/GlFrame.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/sdl/PngFile.h"
#include "engine/sdl/SdlAudioBackend.h"
#include "engine/storage/Files.h"
#include "engine/ui/UiLayoutCheck.h"

#include <SDL2/SDL.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <numeric>

namespace engine {

namespace {

// How many of the latest log lines the open console shows; the log behind it keeps up to 200.
constexpr std::size_t kConsoleLines = 10;
// Frames the readout averages over: 120 is two seconds at 60 frames a second.
constexpr std::size_t kFrameTimeWindow = 120;

// Reads back what savePlacement() wrote. An unset path or a file that cannot be opened gives
// nothing without a word, since a first run has no file yet; a bad size gives nothing with a
// warning. open() then uses the size from the options.
std::optional<DesktopWindow::Placement> readPlacement(const std::filesystem::path& file) {
    if (file.empty()) return std::nullopt;
    std::ifstream in(file);
    if (!in) return std::nullopt;
    // Parsing with exceptions off turns broken JSON into a discarded value. That is not an object,
    // so number() refuses its keys and the size check below reports the file.
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    DesktopWindow::Placement p;
    // Leaves `out` alone unless the key holds an integer within the range. The value is checked at
    // 64 bits before it is narrowed: 4294968576 would otherwise wrap to a plausible 1280.
    auto number = [&](const char* key, int& out, int lo, int hi) {
        if (!j.is_object() || !j.contains(key) || !j[key].is_number_integer()) return false;
        const auto v = j[key].get<long long>();
        if (v < lo || v > hi) return false;
        out = static_cast<int>(v);
        return true;
    };
    if (!number("width", p.width, 320, 8192) || !number("height", p.height, 200, 8192)) {
        Log::warning("window: ignoring the remembered size in " + file.string() + " (unreadable or out of range)");
        return std::nullopt;
    }
    // A position counts only when both coordinates are good; x may already be filled in when y
    // fails, so read `positioned` first. Negative values are allowed because a monitor left of or
    // above the main one has them.
    p.positioned = number("x", p.x, -32768, 32767) && number("y", p.y, -32768, 32767);
    p.fullscreen = j.value("fullscreen", false);
    return p;
}

} // namespace

// Points are the units of SDL's mouse events, pixels those of the drawing. On a high-density
// display the two can differ, say 1280x720 points over 2560x1440 pixels, so they must not be
// mixed.
Vec2 DesktopRunner::WindowSurface::pointSize() const {
    return {static_cast<float>(window_.pointWidth()), static_cast<float>(window_.pointHeight())};
}
Vec2 DesktopRunner::WindowSurface::pixelSize() const {
    return {static_cast<float>(window_.width()), static_cast<float>(window_.height())};
}
// The count starts only on the step from free to captured; restarting it on a repeated call would
// keep swallowing real motion. frameHook() lowers it after polling, so a 2 set between polls makes
// the next two polls drop their motion.
void DesktopRunner::WindowSurface::setPointerCaptured(bool captured) {
    // SDL reports the warp to the window's centre as motion; the view must not jump with it.
    if (captured && !window_.pointerCaptured()) settling = 2;
    window_.setPointerCaptured(captured);
}
bool DesktopRunner::WindowSurface::pointerCaptured() const { return window_.pointerCaptured(); }
void DesktopRunner::WindowSurface::setTextInput(bool on) {
    if (on) SDL_StartTextInput();
}

DesktopRunner::DesktopRunner(Engine& engine, Console& console, Options options)
    : engine_(engine), console_(console), options_(std::move(options)),
      input_(engine_, surface_, {options_.layoutSheet, "Floor", options_.lookSensitivity}) {
    // The console is asked first and the window's keys only when it declines. While the console is
    // open it claims the key presses, so F11, F12 and F3 do nothing then.
    input_.filter = [this](const InputEvent& e) { return consoleKeys(e) || windowKeys(e); };
}

DesktopRunner::~DesktopRunner() {
    // The hook holds a pointer to this runner and must not outlive it. The name is empty when
    // open() never got as far as adding the hook.
    if (!hookName_.empty()) engine_.removeHook(hookName_);
}

bool DesktopRunner::open() {
    // The size from the options, with no position and not fullscreen. A remembered placement
    // replaces it as a whole.
    DesktopWindow::Placement placement{0, 0, options_.width, options_.height, false, false};
    if (auto remembered = readPlacement(options_.placementFile)) placement = *remembered;
    if (!window_.open("Hashroom", placement, options_.vsync)) return false;
    Log::info("window: " + std::to_string(options_.width) + "x" + std::to_string(options_.height) + ", " + GlFrame::describe());
    if (!room_.init(options_.roomStyle) || !ui_.init(options_.font)) return false;
    // The skin is looked up beside the layout sheet, so the two files have to stay in one folder.
    ui_.loadSkin(options_.layoutSheet.parent_path() / "ui_style.json");
    ui_.setPictures([this](std::string_view model) { return room_.picture(model); });
    // Replaces the "Floor" given in the constructor, which ran before the room's style was loaded.
    input_.setFloorName(room_.style().wallsAround);
    // Without a sound device the silent backend stays: the game plays on without sound.
    if (auto audio = SdlAudioBackend::open()) engine_.service<AudioSystem>().setBackend(std::move(audio));
    // The platform's alerts are answered in the window, not only from the console.
    DialogOverlay::Create(options_.font);
    // The name is kept because the destructor removes the hook by it.
    hookName_ = Engine::uniqueHookName("desktop.frame");
    engine_.addHook(Engine::Phase::PostLateUpdate, hookName_, [this] { frameHook(); });
    // Starts the clock for the first step in run(), so the time spent before this point is not
    // counted as game time.
    lastTicks_ = static_cast<double>(SDL_GetTicks64()) / 1000.0;
    return true;
}

// The handlers capture this runner, so the console must not run them after it is destroyed.
void DesktopRunner::registerCommands(Console& console) {
    console.registerCommand("screenshot", "screenshot FILE", [this](ConsoleCall& call) {
        if (call.size() != 1) return call.fail("usage: screenshot FILE");
        // Draws the present state with no time passing. A script's frames are not all drawn, so
        // without this the picture could be older than the line that asks for it.
        render(0);
        if (!screenshot(call.args()[0])) return call.fail("cannot write \"" + call.args()[0] + "\"");
        Log::info("screenshot " + call.args()[0] + " " + std::to_string(window_.width()) + "x" +
                  std::to_string(window_.height()));
        return true;
    });
    console.registerCommand("uirect", "uirect NAME", [this](ConsoleCall& call) {
        if (call.size() != 1) return call.fail("usage: uirect NAME");
        // Built afresh because the last drawn frame may be older than the scene, and the layout
        // may have been made for another window shape. A height of 0 is divided as 1.
        input_.layout().build(engine_.scenes(), static_cast<float>(window_.width()) / std::max(1, window_.height()));
        auto r = input_.layout().rectOf(call.args()[0]);
        if (!r) return call.fail("no shown UI element named \"" + call.args()[0] + "\"");
        // Window pixels, top-left origin, as screenshots are read.
        const float k = static_cast<float>(window_.height()) / input_.layout().canvasSize().y;
        const int x = static_cast<int>(std::lround(r->x * k));
        // Canvas y grows upwards and window y downwards, so the element's top edge is taken and
        // flipped. With a window 720 high and a canvas 1080 high, k is 2/3; an element at y 30
        // with height 60 has its top at 90, which gives 720 - 60 = 660.
        const int y = static_cast<int>(std::lround(window_.height() - (r->y + r->height) * k));
        Log::info("uirect " + call.args()[0] + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                  std::to_string(static_cast<int>(std::lround(r->width * k))) + " " +
                  std::to_string(static_cast<int>(std::lround(r->height * k))));
        return true;
    });
    console.registerCommand("project", "project NAME", [this](ConsoleCall& call) {
        if (call.size() != 1) return call.fail("usage: project NAME");
        Handle<GameObject> o = engine_.scenes().findByName(call.args()[0]);
        Camera* cam = Camera::current();
        if (!o || !cam) return call.fail("no shown object \"" + call.args()[0] + "\" or no camera");
        Vec3 at = o->transform().position();
        // A collider's centre is preferred to the object's own position, which may lie at an edge
        // or a corner of its shape and make a poor target for a click.
        if (const auto* box = o->getComponent<BoxCollider>()) at = box->worldCenter();
        const Vec3 s = cam->worldToScreenPoint(at);
        const int x = static_cast<int>(std::lround(s.x));
        const int y = static_cast<int>(std::lround(cam->pixelHeight() - s.y));
        // A point behind the camera still yields an x and a y, so the last word tells a script
        // whether the numbers can be used.
        Log::info("project " + call.args()[0] + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                  (s.z > 0 ? "front" : "behind"));
        return true;
    });
    console.registerCommand("resize", "resize WIDTH HEIGHT", [this](ConsoleCall& call) {
        if (call.size() != 2) return call.fail("usage: resize WIDTH HEIGHT");
        // Text that is not a number becomes 0 and is refused by the range check. The limits match
        // those in readPlacement(), so a size set here can be remembered and read back.
        const int w = std::atoi(call.args()[0].c_str()), h = std::atoi(call.args()[1].c_str());
        if (w < 320 || h < 200 || w > 8192 || h > 8192) return call.fail("size out of range (320x200 to 8192x8192)");
        window_.resize(w, h);
        // Lets SDL take in the window system's events now, ahead of the next script line, instead
        // of at the next frame's poll.
        SDL_PumpEvents();
        return true;
    });
    console.registerCommand("layoutcheck", "layoutcheck [NAME]", [this](ConsoleCall& call) {
        if (call.size() > 1) return call.fail("usage: layoutcheck [NAME]");
        // The name only labels the report and the screenshot file; it does not choose what is
        // checked, which is whatever the screen shows now.
        return layoutCheck(call.size() == 1 ? call.args()[0] : "screen", call);
    });
    // The hands' events join SDL's in the router's queue: one road for both.
    HandCommands::registerAll(console, [this](InputEvent e) { input_.push(std::move(e)); });
}

void DesktopRunner::registerHeadlessCommands(Console& console) {
    // Names and usage texts repeat those in registerCommands() and have to be changed together
    // with them. The hand commands are not in this list.
    const std::pair<const char*, const char*> commands[] = {{"screenshot", "screenshot FILE"},
                                                            {"uirect", "uirect NAME"},
                                                            {"project", "project NAME"},
                                                            {"resize", "resize WIDTH HEIGHT"},
                                                            {"layoutcheck", "layoutcheck [NAME]"}};
    for (const auto& [name, usage] : commands) {
        console.registerCommand(name, usage,
                                [](ConsoleCall& call) { return call.fail("needs the desktop window; this run is headless"); });
    }
}

// Lays out the present scene in the router's own layout, logs the faults and fails the call when
// there are some, so a script notices. The font is read at the first call and kept for later ones.
bool DesktopRunner::layoutCheck(const std::string& name, ConsoleCall& call) {
    if (!fontMetrics_.loaded() && !fontMetrics_.load(options_.font))
        return call.fail("cannot read the font " + options_.font.string());
    // The screen as it stands, laid out headless at each size; the window keeps its own.
    constexpr int kSizes[][2] = {{960, 540}, {1280, 720}, {1920, 1080}};
    UiLayout& layout = input_.layout();
    std::size_t total = 0;
    for (const auto& size : kSizes) {
        const std::string head = "layoutcheck " + name + " " + std::to_string(size[0]) + "x" + std::to_string(size[1]) + ": ";
        layout.build(engine_.scenes(), static_cast<float>(size[0]) / static_cast<float>(size[1]));
        const std::vector<LayoutFault> faults = checkLayout(layout, fontMetrics_);
        if (faults.empty()) Log::info(head + "ok, " + std::to_string(layout.elements().size()) + " elements");
        else Log::warning(head + std::to_string(faults.size()) + (faults.size() == 1 ? " fault" : " faults"));
        for (const LayoutFault& f : faults) Log::warning(head + f.element + " " + f.what);
        total += faults.size();
    }
    // The loop left the shared layout in the shape of its last size. This rebuilds it for the real
    // window before input or drawing uses it again.
    input_.buildLayout();
    if (total == 0) return true;
    std::string shot;
    if (!options_.screenshotFolder.empty()) {
        std::string safe = name;
        // The name becomes part of a file name, so whatever is not a letter, a digit, '-' or '_'
        // turns into '_': "Shop/Page 2" gives "Shop_Page_2". This also keeps a slash from naming
        // another folder. The cast is needed because isalnum is undefined for negative chars.
        for (char& c : safe)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
        const std::filesystem::path file = options_.screenshotFolder / ("layout-" + safe + "-" + std::to_string(window_.width()) +
                                                                        "x" + std::to_string(window_.height()) + ".png");
        std::error_code ec;
        std::filesystem::create_directories(options_.screenshotFolder, ec);
        // Draws the window as it is now, after the layout was restored, so the picture shows the
        // window's own size and not one of the checked sizes.
        render(0);
        shot = screenshot(file) ? " (screenshot " + file.string() + ")" : " (the screenshot could not be written)";
    }
    return call.fail(std::to_string(total) + " layout faults on " + name + shot);
}

// Turns SDL's events into the router's. In the switch, `break` leads to the push at the end and
// `continue` drops the event, so a new case has to choose between them.
void DesktopRunner::pollEvents() {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        InputEvent e;
        using T = InputEvent::Type;
        switch (ev.type) {
        case SDL_QUIT:
            quit_ = true;
            e.type = T::Quit;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const std::string sdlName = SDL_GetScancodeName(ev.key.keysym.scancode);
            e.type = ev.type == SDL_KEYDOWN ? T::KeyDown : T::KeyUp;
            // An empty answer means there is no name of our own for the key; SDL's name is then
            // used, so the press still reaches the router with a key.
            e.key = keyName(sdlName);
            if (e.key.empty()) e.key = sdlName;
            e.repeat = ev.key.repeat != 0;
            break;
        }
        case SDL_TEXTINPUT:
            e.type = T::Text;
            e.text = ev.text.text;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            e.type = ev.type == SDL_MOUSEBUTTONDOWN ? T::ButtonDown : T::ButtonUp;
            e.button = ev.button.button == SDL_BUTTON_RIGHT    ? InputEvent::kRight
                       : ev.button.button == SDL_BUTTON_MIDDLE ? InputEvent::kMiddle
                                                               : InputEvent::kLeft;
            // SDL also reports fingers as mouse events and marks them with this id, which is how a
            // tap is told from a click.
            e.touch = ev.button.which == SDL_TOUCH_MOUSEID;
            // A captured pointer's position is meaningless: the click is where the view points.
            e.hasPosition = !window_.pointerCaptured();
            e.x = static_cast<float>(ev.button.x);
            e.y = static_cast<float>(ev.button.y);
            break;
        case SDL_MOUSEMOTION:
            // Motion is thrown away while a fresh capture settles, since it may come from the warp
            // and not from the hand.
            if (surface_.settling > 0) continue;
            e.type = T::PointerMove;
            e.touch = ev.motion.which == SDL_TOUCH_MOUSEID;
            // A captured mouse reports how far it moved, which turns the view. A finger keeps its
            // absolute place even then, because it points at something on the screen.
            if (window_.pointerCaptured() && !e.touch) {
                e.dx = static_cast<float>(ev.motion.xrel);
                e.dy = static_cast<float>(ev.motion.yrel);
            } else {
                e.absolute = true;
                e.x = static_cast<float>(ev.motion.x);
                e.y = static_cast<float>(ev.motion.y);
            }
            break;
        case SDL_MOUSEWHEEL:
            e.type = T::Wheel;
            // With flipped ("natural") scrolling SDL reports the opposite sign. Negating it gives
            // one meaning on every system: a flipped -1 becomes 1.
            e.wheel = static_cast<float>(ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y);
            break;
        case SDL_WINDOWEVENT:
            if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) e.type = T::FocusLost;
            else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) e.type = T::FocusGained;
            else continue;
            break;
        default: continue;
        }
        input_.push(std::move(e));
    }
}

// Returns true for an event the console claims. While it is open it takes text, key presses and
// key releases; pointer, wheel and focus events still pass.
bool DesktopRunner::consoleKeys(const InputEvent& e) {
    using T = InputEvent::Type;
    if (e.type == T::KeyDown && e.key == "`") {
        consoleOpen_ = !consoleOpen_;
        if (consoleOpen_) {
            // Frees the mouse so that the player has a cursor while typing. Closing the console
            // does not capture it again here.
            window_.setPointerCaptured(false);
            SDL_StartTextInput();
        }
        return true;
    }
    if (!consoleOpen_) return false;
    if (e.type == T::Text) {
        // The backquote key that opens the console also arrives as text, so it is filtered out; as
        // a result a console line cannot contain one.
        for (char c : e.text)
            if (c != '`') consoleLine_ += c;
        return true;
    }
    if (e.type == T::KeyDown) {
        if (e.key == "Return" || e.key == "Keypad Enter") {
            // Queued, not run: this can be called from within the engine's frame, and a line that
            // waits would step the engine inside its own step. run() takes the queue after each
            // step, so lines typed during a script wait until the script has ended.
            if (!consoleLine_.empty()) typedLines_.push_back(consoleLine_);
            consoleLog_.push_back("> " + consoleLine_);
            consoleLine_.clear();
        } else if (e.key == "Backspace" && !consoleLine_.empty()) {
            // Drop one UTF-8 code point.
            do consoleLine_.pop_back();
            while (!consoleLine_.empty() && (static_cast<unsigned char>(consoleLine_.back()) & 0xC0) == 0x80);
        } else if (e.key == "Escape") {
            consoleOpen_ = false;
        }
        return true;
    }
    return e.type == T::KeyUp;
}

bool DesktopRunner::windowKeys(const InputEvent& e) {
    // Key repeats are ignored, so holding F11 does not flip fullscreen back and forth.
    if (e.type != InputEvent::Type::KeyDown || e.repeat) return false;
    if (e.key == "F11") {
        window_.setFullscreen(!window_.fullscreen());
        return true;
    }
    if (e.key == "F12") {
        screenshotKey();
        return true;
    }
    if (e.key == "F3") {
        showFrameTimes_ = !showFrameTimes_;
        return true;
    }
    return false;
}

// Saves the window under a name made from the local time. With no folder set the key does nothing.
void DesktopRunner::screenshotKey() {
    if (options_.screenshotFolder.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(options_.screenshotFolder, ec);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    // Several in one second keep apart.
    std::filesystem::path file;
    // The first try has no number, the next ones get -1, -2 and so on up to -999. If they are all
    // taken, the last name is kept and that file is written over.
    for (int n = 0; n < 1000; ++n) {
        file = options_.screenshotFolder / ("hashroom-" + std::string(stamp) + (n ? "-" + std::to_string(n) : "") + ".png");
        if (!std::filesystem::exists(file, ec)) break;
    }
    // Drawn again before reading, because a swap leaves the back buffer's contents undefined. No
    // time passes for the room.
    render(0);
    if (screenshot(file)) Log::info("screenshot " + file.string());
    else Log::warning("screenshot: cannot write " + file.string());
}

// Called at both exits of run(). A window that is not open has no place worth keeping, so the file
// from an earlier run is left as it is.
void DesktopRunner::savePlacement() {
    if (options_.placementFile.empty() || !window_.isOpen()) return;
    const DesktopWindow::Placement p = window_.placement();
    nlohmann::json j{{"width", p.width}, {"height", p.height}, {"fullscreen", window_.fullscreen()}};
    // Without a known position the keys are left out, and readPlacement() then reports the
    // placement as not positioned.
    if (p.positioned) {
        j["x"] = p.x;
        j["y"] = p.y;
    }
    std::string error;
    if (!writeFileAtomic(options_.placementFile, j.dump(2) + "\n", &error))
        Log::warning("window: cannot remember its place (" + error + ")");
}

// Draws the joystick once a touch has been seen and while walking is allowed, so a player with a
// mouse never sees it. The layout must have been built for this frame, as the rectangle comes from
// it.
void DesktopRunner::drawTouchControls() {
    if (!input_.touchSeen() || !input_.walkingAllowed()) return;
    UiLayout& layout = input_.layout();
    auto r = layout.rectOf(input_.joystickName());
    if (!r) return;
    const float k = static_cast<float>(window_.height()) / layout.canvasSize().y;
    const float x = r->x * k, y = static_cast<float>(window_.height()) - (r->y + r->height) * k;
    const float w = r->width * k, h = r->height * k;
    ui_.overlayRect({x, y, w, h}, {1, 1, 1, 0.18f});
    const Vec2 axis = input_.joystickAxis();
    // The knob's centre moves from the middle to the edge as the axis goes from 0 to 1: with x
    // 100, w 160 and axis 0.5 it is 100 + 80 + 40 = 220. The vertical part is subtracted because
    // the axis points up and window y grows downwards.
    const float kx = x + w / 2 + axis.x * w / 2, ky = y + h / 2 - axis.y * h / 2;
    ui_.overlayRect({kx - w / 8, ky - h / 8, w / 4, h / 4}, {1, 1, 1, 0.5f});
}

void DesktopRunner::drawFrameTimes() {
    if (!showFrameTimes_ || frameTimes_.empty()) return;
    const float sum = std::accumulate(frameTimes_.begin(), frameTimes_.end(), 0.0f);
    const float worst = *std::max_element(frameTimes_.begin(), frameTimes_.end());
    // The rate comes from the mean time, not from a mean of rates: frames of 10 ms and 30 ms show
    // as "20.0 ms (50 fps), worst 30.0 ms".
    const float mean = sum / static_cast<float>(frameTimes_.size());
    char text[96];
    std::snprintf(text, sizeof text, "%.1f ms (%.0f fps), worst %.1f ms", mean * 1000, mean > 0 ? 1 / mean : 0.0f, worst * 1000);
    const float w = static_cast<float>(window_.width());
    // Placed from the right edge: 326 wide with a margin of 4, hence 330.
    ui_.overlayRect({w - 330, 4, 326, 26}, {0.05f, 0.06f, 0.08f, 0.75f});
    ui_.overlayText(text, w - 322, 8, 15, {0.85f, 1, 0.85f, 1});
}

void DesktopRunner::drawConsole() {
    if (!consoleOpen_) return;
    const float w = static_cast<float>(window_.width());
    const float line = 20;
    // Ten log lines of 20 pixels and one and a half more for the input line make a panel 230 high;
    // the input line starts at 206.
    ui_.overlayRect({0, 0, w, line * (kConsoleLines + 1.5f)}, {0.05f, 0.06f, 0.08f, 0.85f});
    float y = 4;
    // Skips to the last ten lines: with 25 in the log it starts at 15. The comparison comes first
    // because the sizes are unsigned and 3 - 10 would wrap to a huge index.
    const std::size_t first = consoleLog_.size() > kConsoleLines ? consoleLog_.size() - kConsoleLines : 0;
    for (std::size_t i = first; i < consoleLog_.size(); ++i, y += line)
        ui_.overlayText(consoleLog_[i], 8, y, 15, {0.85f, 0.9f, 0.85f, 1});
    ui_.overlayText("` " + consoleLine_ + "_", 8, line * kConsoleLines + 6, 16, {1, 1, 0.7f, 1});
}

// The layout is built before the overlays because the touch controls look up the joystick in it.
// `dt` reaches only the room here; 0 redraws it without moving its time on.
void DesktopRunner::render(float dt) {
    const int w = window_.width(), h = window_.height();
    room_.draw(engine_.scenes(), w, h, dt);
    input_.buildLayout();
    drawTouchControls();
    drawFrameTimes();
    drawConsole();
    // A captured mouse has no place on the screen, so no pointer is given. The pointer is in
    // points while the drawing is in pixels, which is why the point size goes with it.
    ui_.setPointer(window_.pointerCaptured() ? std::nullopt : std::optional<Vec2>(input_.pointer()),
                   {static_cast<float>(window_.pointWidth()), static_cast<float>(window_.pointHeight())},
                   (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0);
    ui_.draw(input_.layout(), w, h);
}

// Reads back whatever was drawn last, so the callers call render() first and do not swap in
// between.
bool DesktopRunner::screenshot(const std::filesystem::path& file) {
    return PngFile::write(file, window_.width(), window_.height(), GlFrame::readPixels(window_.width(), window_.height()));
}

// The window's part of a frame. Events come first so that the router acts on this frame's input,
// and drawing comes last so that it shows the result. For a script, polling and input happen even
// on frames that are not drawn.
void DesktopRunner::frameHook() {
    const float dt = static_cast<float>(engine_.frameTime().unscaledDeltaTime);
    // Wall time between frames (a script's frames run faster than real time).
    static_assert(sizeof(Uint64) == 8);
    const double wall = static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
    // The first frame has no earlier one to measure from, so it adds no time to the readout.
    if (lastWall_ > 0) {
        frameTimes_.push_back(static_cast<float>(wall - lastWall_));
        while (frameTimes_.size() > kFrameTimeWindow) frameTimes_.pop_front();
    }
    lastWall_ = wall;
    pollEvents();
    // Lowered after the poll, so the poll just made counts as one of those that dropped motion.
    if (surface_.settling > 0) --surface_.settling;
    // With the console open the router is given no time, while the engine itself keeps stepping.
    input_.frame(consoleOpen_ ? 0 : dt);
    // A script's frames run as fast as the game can step them; drawing each would tie a long wait
    // to the renderer's speed, so the window shows at most 20 of them a wall second (a screenshot
    // draws its own frame). A slow renderer (software GL) draws less often still: at least three times its
    // own cost goes to the game between two drawn frames.
    if (inScript_) {
        // Adds up the game time of the frames left out, so the room catches up when one is drawn:
        // three steps of 1/60 s are then drawn as one of 1/20 s.
        undrawnDt_ += dt;
        // A draw that cost 5 ms gives max(50, 15), so 50 ms pass before the next one; a draw of 40
        // ms makes it 120 ms.
        if (wall - lastScriptDraw_ < std::max(1.0 / 20, 3 * lastDrawCost_)) return;
    }
    render(inScript_ ? undrawnDt_ : dt);
    undrawnDt_ = 0;
    window_.swap();
    if (inScript_) {
        const double drawn = static_cast<double>(SDL_GetPerformanceCounter()) /
                             static_cast<double>(SDL_GetPerformanceFrequency());
        // Counted from the start of the hook, so the cost includes polling, input and the swap as
        // well as the drawing.
        lastDrawCost_ = drawn - wall;
        lastScriptDraw_ = drawn;
    }
}

// Plays the script first, if there is one, then keeps the window open for play. A script that ends
// with an error status or asks to quit ends the run at once.
int DesktopRunner::run(const std::filesystem::path& script) {
    ScriptRunner runner(engine_, console_, {.strict = options_.strict});
    // Console output goes to the terminal as before and to the overlay.
    auto previous = Log::setSink(nullptr);
    // The new sink passes lines on to the one it replaces. It holds a pointer to this runner, so
    // both ways out of run() have to put the old sink back.
    Log::setSink([this, previous](LogLevel level, std::string_view text) {
        if (previous) previous(level, text);
        else
            std::fprintf(stdout, "[%s] %.*s\n", std::string(logLevelName(level)).c_str(), static_cast<int>(text.size()),
                         text.data());
        // Flushed line by line, so a program reading the output through a pipe sees each line as
        // it is logged.
        std::fflush(stdout);
        consoleLog_.emplace_back(text);
        while (consoleLog_.size() > 200) consoleLog_.pop_front();
    });
    int status = 0;
    if (!script.empty()) {
        inScript_ = true;
        status = runner.runFile(script);
        inScript_ = false;
        if (status != 0 || runner.quitRequested()) {
            savePlacement();
            Log::setSink(previous);
            return status;
        }
    }
    // Typed lines are numbered from 1 on their own, apart from the script's lines.
    int lineNumber = 0;
    FramePacer pacer(window_.refreshRate(), options_.vsync);
    const double ticksPerSecond = static_cast<double>(SDL_GetPerformanceFrequency());
    while (!quit_ && !engine_.quitRequested()) {
        const Uint64 frameStart = SDL_GetPerformanceCounter();
        const double now = static_cast<double>(SDL_GetTicks64()) / 1000.0;
        // The floor keeps the step above zero when two frames fall in the same millisecond. The
        // cap keeps a stall, or a long script that ran before the loop, from becoming one huge
        // step: a gap of 3 s advances the game by 0.1 s.
        const double dt = std::clamp(now - lastTicks_, 0.001, 0.1);
        lastTicks_ = now;
        engine_.step(dt);
        while (!typedLines_.empty() && !quit_) {
            const std::string line = typedLines_.front();
            typedLines_.pop_front();
            // A typed line that fails does not end the run; only a request to quit does.
            if (!runner.runLine(line, ++lineNumber)) {
                if (runner.quitRequested()) quit_ = true;
            }
        }
        const double spent = static_cast<double>(SDL_GetPerformanceCounter() - frameStart) / ticksPerSecond;
        // SDL_Delay takes whole milliseconds, so the fraction is dropped: a wait of 4.7 ms sleeps
        // for 4 and does not ask for more than the pacer did. The time spent covers the step, its
        // drawing and the typed lines.
        if (const double wait = pacer.waitAfter(spent); wait > 0) SDL_Delay(static_cast<Uint32>(wait * 1000.0));
    }
    savePlacement();
    Log::setSink(previous);
    return 0;
}

} // namespace engine
