#include "engine/desktop/DesktopRunner.h"

#include "engine/console/Console.h"
#include "engine/console/ConsoleCall.h"
#include "engine/console/ScriptRunner.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/audio/AudioSystem.h"
#include "engine/gl/GlFrame.h"
#include "engine/sdl/PngFile.h"
#include "engine/sdl/SdlAudioBackend.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"

#include <SDL2/SDL.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace engine {

namespace {

constexpr float kWalkSpeed = 3.0f;
constexpr float kLookDegreesPerPixel = 0.15f;
constexpr std::size_t kConsoleLines = 10;

std::vector<std::string> readList(const nlohmann::json& j, const char* key) {
    std::vector<std::string> out;
    if (j.contains(key) && j[key].is_array())
        for (const auto& v : j[key])
            if (v.is_string()) out.push_back(v.get<std::string>());
    return out;
}

} // namespace

DesktopRunner::DesktopRunner(Engine& engine, Console& console, Options options)
    : engine_(engine), console_(console), options_(std::move(options)) {}

DesktopRunner::~DesktopRunner() {
    if (!hookName_.empty()) engine_.removeHook(hookName_);
}

bool DesktopRunner::open() {
    if (!window_.open("Hashroom", options_.width, options_.height, options_.vsync)) return false;
    Log::info("window: " + std::to_string(options_.width) + "x" + std::to_string(options_.height) + ", " + GlFrame::describe());
    if (!room_.init(options_.roomStyle) || !ui_.init(options_.font)) return false;
    layout_.loadSheet(options_.layoutSheet);
    loadControlLists();
    // Without a sound device the silent backend stays: the game plays on without sound.
    if (auto audio = SdlAudioBackend::open()) engine_.service<AudioSystem>().setBackend(std::move(audio));
    hookName_ = Engine::uniqueHookName("desktop.frame");
    engine_.addHook(Engine::Phase::PostLateUpdate, hookName_, [this] { frameHook(); });
    lastTicks_ = static_cast<double>(SDL_GetTicks64()) / 1000.0;
    return true;
}

void DesktopRunner::loadControlLists() {
    std::ifstream in(options_.layoutSheet);
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (!j.is_object()) return;
    useButtons_ = readList(j, "useButtons");
    backButtons_ = readList(j, "backButtons");
    modalPanels_ = readList(j, "modalPanels");
    bodyName_ = j.value("body", bodyName_);
    headName_ = j.value("head", headName_);
    joystickName_ = j.value("joystick", joystickName_);
    touchpadName_ = j.value("touchpad", touchpadName_);
}

void DesktopRunner::registerCommands(Console& console) {
    console.registerCommand("screenshot", "screenshot FILE", [this](ConsoleCall& call) {
        if (call.size() != 1) return call.fail("usage: screenshot FILE");
        render(0);
        if (!screenshot(call.args()[0])) return call.fail("cannot write \"" + call.args()[0] + "\"");
        Log::info("screenshot " + call.args()[0] + " " + std::to_string(window_.width()) + "x" + std::to_string(window_.height()));
        return true;
    });
    console.registerCommand("uirect", "uirect NAME", [this](ConsoleCall& call) {
        if (call.size() != 1) return call.fail("usage: uirect NAME");
        layout_.build(engine_.scenes(), static_cast<float>(window_.width()) / std::max(1, window_.height()));
        auto r = layout_.rectOf(call.args()[0]);
        if (!r) return call.fail("no shown UI element named \"" + call.args()[0] + "\"");
        // Window pixels, top-left origin, as screenshots are read.
        const float k = static_cast<float>(window_.height()) / layout_.canvasSize().y;
        const int x = static_cast<int>(std::lround(r->x * k));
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
        if (const auto* box = o->getComponent<BoxCollider>()) at = box->worldCenter();
        const Vec3 s = cam->worldToScreenPoint(at);
        const int x = static_cast<int>(std::lround(s.x));
        const int y = static_cast<int>(std::lround(cam->pixelHeight() - s.y));
        Log::info("project " + call.args()[0] + " " + std::to_string(x) + " " + std::to_string(y) + " " + (s.z > 0 ? "front" : "behind"));
        return true;
    });
    console.registerCommand("resize", "resize WIDTH HEIGHT", [this](ConsoleCall& call) {
        if (call.size() != 2) return call.fail("usage: resize WIDTH HEIGHT");
        const int w = std::atoi(call.args()[0].c_str()), h = std::atoi(call.args()[1].c_str());
        if (w < 320 || h < 200 || w > 8192 || h > 8192) return call.fail("size out of range (320x200 to 8192x8192)");
        window_.resize(w, h);
        SDL_PumpEvents();
        return true;
    });
}

void DesktopRunner::registerHeadlessCommands(Console& console) {
    const std::pair<const char*, const char*> commands[] = {
        {"screenshot", "screenshot FILE"}, {"uirect", "uirect NAME"}, {"project", "project NAME"}, {"resize", "resize WIDTH HEIGHT"}};
    for (const auto& [name, usage] : commands) {
        console.registerCommand(name, usage, [](ConsoleCall& call) {
            return call.fail("needs the desktop window; this run is headless");
        });
    }
}

Vec2 DesktopRunner::toCanvas(float x, float y) const {
    // Mouse coordinates are window points; the drawable may be larger on high-DPI screens.
    int ww = 1, wh = 1;
    SDL_Window* w = SDL_GL_GetCurrentWindow();
    if (w) SDL_GetWindowSize(w, &ww, &wh);
    const float k = layout_.canvasSize().y / static_cast<float>(std::max(1, wh));
    return {x * k, (static_cast<float>(wh) - y) * k};
}

GameObject* DesktopRunner::walker() {
    Handle<GameObject> body = engine_.scenes().findByName(bodyName_);
    if (!body) return nullptr;
    if (!body->getComponent<CharacterController>()) {
        auto& cc = body->addComponent<CharacterController>();
        cc.layerMask = Physics::kDefaultRaycastLayers & ~(1u << body->layer());
        // The room's floor bounds the walk even where no wall collider stands.
        if (Handle<GameObject> floor = engine_.scenes().findByName(room_.style().wallsAround))
            if (const auto* box = floor->getComponent<BoxCollider>()) {
                const Vec3 c = box->worldCenter(), s = box->size();
                cc.boundsMin = c - s * 0.5f;
                cc.boundsMax = c + s * 0.5f;
            }
    }
    return body.get();
}

bool DesktopRunner::walkingAllowed() {
    GameObject* body = walker();
    Camera* cam = Camera::current();
    if (!body || !cam || !cam->gameObject().isChildOf(*body)) return false;
    for (const std::string& name : modalPanels_)
        if (engine_.scenes().findByName(name)) return false;
    return true;
}

bool DesktopRunner::pressFirstShown(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        bool pressed = false;
        engine_.scenes().forEachObject([&](GameObject& o) {
            if (o.name() != name) return true;
            if (auto* b = o.getComponent<Button>(); b && b->isInteractable() && b->press()) pressed = true;
            return !pressed;
        });
        if (pressed) return true;
    }
    return false;
}

void DesktopRunner::pointerDown(float x, float y) {
    layout_.build(engine_.scenes(), static_cast<float>(window_.width()) / std::max(1, window_.height()));
    bool overUi = false;
    GameObject* hit = layout_.hitTest(toCanvas(x, y), &overUi);
    if (hit) {
        if (auto* b = hit->getComponent<Button>()) b->press();
        else if (auto* t = hit->getComponent<Toggle>()) t->press();
        else if (auto* d = hit->getComponent<Dropdown>(); d && d->isInteractable() && !d->options().empty())
            d->setValue((d->value() + 1) % static_cast<int>(d->options().size()));
        else if (hit->getComponent<Slider>()) {
            dragging_ = hit->handle();
            pointerDrag(x, y);
        } else if (auto* f = hit->getComponent<InputField>(); f && f->isInteractable()) {
            dragging_ = hit->handle();
            SDL_StartTextInput();
        }
        return;
    }
    if (!overUi && walkingAllowed()) window_.setPointerCaptured(true);
}

void DesktopRunner::pointerDrag(float x, float y) {
    GameObject* o = dragging_.get();
    Slider* s = o ? o->getComponent<Slider>() : nullptr;
    if (!s || !s->isInteractable()) return;
    for (const UiElement& e : layout_.elements())
        if (e.object.get() == o && e.rect.width > 0) {
            const float t = std::clamp((toCanvas(x, y).x - e.rect.x) / e.rect.width, 0.0f, 1.0f);
            s->setNormalizedValue(t);
        }
}

void DesktopRunner::handleEvents() {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
        case SDL_QUIT:
            quit_ = true;
            engine_.quit();
            break;
        case SDL_KEYDOWN: {
            const SDL_Scancode sc = ev.key.keysym.scancode;
            if (sc == SDL_SCANCODE_GRAVE) {
                consoleOpen_ = !consoleOpen_;
                if (consoleOpen_) {
                    window_.setPointerCaptured(false);
                    SDL_StartTextInput();
                } else {
                    SDL_StopTextInput();
                }
                break;
            }
            if (consoleOpen_) {
                if (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) {
                    if (!consoleLine_.empty()) typedLines_.push_back(consoleLine_);
                    consoleLog_.push_back("> " + consoleLine_);
                    consoleLine_.clear();
                } else if (sc == SDL_SCANCODE_BACKSPACE && !consoleLine_.empty()) {
                    // Drop one UTF-8 code point.
                    do consoleLine_.pop_back();
                    while (!consoleLine_.empty() && (static_cast<unsigned char>(consoleLine_.back()) & 0xC0) == 0x80);
                } else if (sc == SDL_SCANCODE_ESCAPE) {
                    consoleOpen_ = false;
                    SDL_StopTextInput();
                }
                break;
            }
            if (auto* f = dragging_ ? dragging_->getComponent<InputField>() : nullptr) {
                if (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_ESCAPE) {
                    f->endEdit();
                    dragging_ = {};
                    SDL_StopTextInput();
                } else if (sc == SDL_SCANCODE_BACKSPACE && !f->text().empty()) {
                    std::string t = f->text();
                    t.pop_back();
                    f->setText(t);
                }
                break;
            }
            if (sc == SDL_SCANCODE_ESCAPE) {
                if (window_.pointerCaptured()) window_.setPointerCaptured(false);
                else pressFirstShown(backButtons_);
            } else if (sc == SDL_SCANCODE_E && !ev.key.repeat) {
                usePressed_ = true;
            }
            break;
        }
        case SDL_TEXTINPUT:
            if (consoleOpen_) {
                for (const char* c = ev.text.text; *c; ++c)
                    if (*c != '`') consoleLine_ += *c;
            } else if (auto* f = dragging_ ? dragging_->getComponent<InputField>() : nullptr) {
                f->setText(f->text() + ev.text.text);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (ev.button.button != SDL_BUTTON_LEFT) break;
            if (ev.button.which == SDL_TOUCH_MOUSEID && touchDown(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)))
                break;
            if (window_.pointerCaptured()) usePressed_ = true;
            else pointerDown(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (dragging_ && dragging_->getComponent<Slider>()) dragging_ = {};
            touchMode_ = 0;
            joystickAxis_ = {};
            break;
        case SDL_MOUSEMOTION:
            if (ev.motion.which == SDL_TOUCH_MOUSEID && touchMode_ != 0) {
                touchMove(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y), static_cast<float>(ev.motion.xrel),
                          static_cast<float>(ev.motion.yrel));
                break;
            }
            if (window_.pointerCaptured()) {
                lookX_ += static_cast<float>(ev.motion.xrel);
                lookY_ += static_cast<float>(ev.motion.yrel);
            } else if (dragging_ && (ev.motion.state & SDL_BUTTON_LMASK)) {
                pointerDrag(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y));
            }
            break;
        default: break;
        }
    }
}

bool DesktopRunner::touchDown(float x, float y) {
    touchSeen_ = true;
    layout_.build(engine_.scenes(), static_cast<float>(window_.width()) / std::max(1, window_.height()));
    bool overUi = false;
    const Vec2 p = toCanvas(x, y);
    if (layout_.hitTest(p, &overUi) || !walkingAllowed()) return false;  // controls take the touch as a click
    auto inside = [&](const std::string& name) {
        auto r = layout_.rectOf(name);
        return r && p.x >= r->x && p.y >= r->y && p.x <= r->x + r->width && p.y <= r->y + r->height;
    };
    if (inside(joystickName_)) {
        touchMode_ = 1;
        touchMove(x, y, 0, 0);
        return true;
    }
    if (inside(touchpadName_) || !layout_.rectOf(touchpadName_)) {
        touchMode_ = 2;
        return true;
    }
    return false;
}

void DesktopRunner::touchMove(float x, float y, float dx, float dy) {
    if (touchMode_ == 2) {
        lookX_ += dx;
        lookY_ += dy;
        return;
    }
    auto r = layout_.rectOf(joystickName_);
    if (!r || r->width <= 0) return;
    const Vec2 p = toCanvas(x, y);
    Vec2 d = (p - r->center()) / (r->width / 2);
    if (d.length() > 1) d = d / d.length();
    joystickAxis_ = d;
}

void DesktopRunner::drawTouchControls() {
    if (!touchSeen_ || !walkingAllowed()) return;
    auto r = layout_.rectOf(joystickName_);
    if (!r) return;
    const float k = static_cast<float>(window_.height()) / layout_.canvasSize().y;
    const float x = r->x * k, y = static_cast<float>(window_.height()) - (r->y + r->height) * k;
    const float w = r->width * k, h = r->height * k;
    ui_.overlayRect({x, y, w, h}, {1, 1, 1, 0.18f});
    const float kx = x + w / 2 + joystickAxis_.x * w / 2, ky = y + h / 2 - joystickAxis_.y * h / 2;
    ui_.overlayRect({kx - w / 8, ky - h / 8, w / 4, h / 4}, {1, 1, 1, 0.5f});
}

void DesktopRunner::walk(float dt) {
    const bool allowed = walkingAllowed();
    if (!allowed && window_.pointerCaptured()) window_.setPointerCaptured(false);
    if (usePressed_) {
        usePressed_ = false;
        if (allowed) pressFirstShown(useButtons_);
    }
    if (!allowed || consoleOpen_) {
        lookX_ = lookY_ = 0;
        return;
    }
    GameObject* body = walker();
    auto* cc = body->getComponent<CharacterController>();
    const float sens = (options_.lookSensitivity ? options_.lookSensitivity() : 1.0f) * kLookDegreesPerPixel;
    if (lookX_ != 0 || lookY_ != 0) {
        cc->turn(lookX_ * sens);
        if (Handle<GameObject> head = body->find(headName_)) {
            Vec3 e = head->transform().localEulerAngles();
            float pitch = e.x > 180 ? e.x - 360 : e.x;
            pitch = std::clamp(pitch + lookY_ * sens, -85.0f, 85.0f);
            head->transform().setLocalEulerAngles({pitch, 0, 0});
        }
        lookX_ = lookY_ = 0;
    }
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    float fwd = 0, side = 0;
    if (keys[SDL_SCANCODE_W] || keys[SDL_SCANCODE_UP]) fwd += 1;
    if (keys[SDL_SCANCODE_S] || keys[SDL_SCANCODE_DOWN]) fwd -= 1;
    if (keys[SDL_SCANCODE_D] || keys[SDL_SCANCODE_RIGHT]) side += 1;
    if (keys[SDL_SCANCODE_A] || keys[SDL_SCANCODE_LEFT]) side -= 1;
    fwd += joystickAxis_.y;
    side += joystickAxis_.x;
    Vec3 f = body->transform().forward();
    f.y = 0;
    Vec3 r = body->transform().right();
    r.y = 0;
    Vec3 motion = f.normalized() * fwd + r.normalized() * side;
    if (motion.length() > 1) motion = motion.normalized();
    cc->move(motion * (kWalkSpeed * dt) + Vec3{0, -4.0f * dt, 0});
}

void DesktopRunner::drawConsole() {
    if (!consoleOpen_) return;
    const float w = static_cast<float>(window_.width());
    const float line = 20;
    ui_.overlayRect({0, 0, w, line * (kConsoleLines + 1.5f)}, {0.05f, 0.06f, 0.08f, 0.85f});
    float y = 4;
    const std::size_t first = consoleLog_.size() > kConsoleLines ? consoleLog_.size() - kConsoleLines : 0;
    for (std::size_t i = first; i < consoleLog_.size(); ++i, y += line) ui_.overlayText(consoleLog_[i], 8, y, 15, {0.85f, 0.9f, 0.85f, 1});
    ui_.overlayText("` " + consoleLine_ + "_", 8, line * kConsoleLines + 6, 16, {1, 1, 0.7f, 1});
}

void DesktopRunner::render(float dt) {
    const int w = window_.width(), h = window_.height();
    room_.draw(engine_.scenes(), w, h, dt);
    layout_.build(engine_.scenes(), static_cast<float>(w) / std::max(1, h));
    drawTouchControls();
    drawConsole();
    ui_.draw(layout_, w, h);
}

bool DesktopRunner::screenshot(const std::filesystem::path& file) {
    return PngFile::write(file, window_.width(), window_.height(), GlFrame::readPixels(window_.width(), window_.height()));
}

void DesktopRunner::frameHook() {
    const float dt = static_cast<float>(engine_.frameTime().unscaledDeltaTime);
    handleEvents();
    walk(dt);
    // A script's long waits draw every third frame: the game runs at its pace, the window keeps up.
    if (inScript_ && (++frameCounter_ % 3) != 0) return;
    render(inScript_ ? dt * 3 : dt);
    window_.swap();
}

int DesktopRunner::run(const std::filesystem::path& script) {
    ScriptRunner runner(engine_, console_, {.strict = options_.strict});
    // Console output goes to the terminal as before and to the overlay.
    auto previous = Log::setSink(nullptr);
    Log::setSink([this, previous](LogLevel level, std::string_view text) {
        if (previous) previous(level, text);
        else std::fprintf(stdout, "[%s] %.*s\n", std::string(logLevelName(level)).c_str(), static_cast<int>(text.size()), text.data());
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
            Log::setSink(previous);
            return status;
        }
    }
    int lineNumber = 0;
    while (!quit_ && !engine_.quitRequested()) {
        const double now = static_cast<double>(SDL_GetTicks64()) / 1000.0;
        const double dt = std::clamp(now - lastTicks_, 0.001, 0.1);
        lastTicks_ = now;
        engine_.step(dt);
        while (!typedLines_.empty() && !quit_) {
            const std::string line = typedLines_.front();
            typedLines_.pop_front();
            if (!runner.runLine(line, ++lineNumber)) {
                if (runner.quitRequested()) quit_ = true;
            }
        }
        if (!options_.vsync) SDL_Delay(1);
    }
    Log::setSink(previous);
    return 0;
}

} // namespace engine
