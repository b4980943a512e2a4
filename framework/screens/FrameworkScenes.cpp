/*
 * Builds the splash, main menu and loading scenes in code: each builder reads its settings,
 * creates objects under a new canvas and hands their handles to the component that drives the
 * screen. Register puts the templates in place before the scenes, because the splash and menu
 * builders instantiate those templates by path. Texts come from a JSON asset and are mostly looked
 * up by object name, so renaming an object also changes which text it gets. The menu and loading
 * builders end by dressing the canvas, once its children exist.
 */
#include "framework/screens/FrameworkScenes.h"

#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/storage/JsonRecord.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"
#include "framework/audio/PB_GameSettings.h"
#include "framework/audio/PB_SFXController.h"
#include "framework/manager/FadeSystem.h"
#include "framework/notifications/PB_NotificationManager.h"
#include "framework/screens/PB_LoadingScreen.h"
#include "framework/screens/PB_MainMenu.h"
#include "framework/screens/PB_PauseMenu.h"
#include "framework/screens/PB_SplashScreen.h"
#include "framework/screens/ScreenLook.h"
#include "framework/screens/ScreenSettings.h"
#include "framework/store/PB_StoreManager.h"

using engine::GameObject;
using engine::Handle;

namespace {

constexpr const char* kTextsAsset = "PelworthStudio/Screens/ScreenTexts";

// Labels by object name, and the info text; names stand in for what the asset leaves out.
struct Texts {
    std::map<std::string, std::string> labels;
    std::string info;

    // A missing asset, a text that does not parse or a root that is not an object ends in a
    // warning and an empty Texts. The screens are still built then: labels show their own keys and
    // the info text is blank.
    static Texts Load() {
        Texts t;
        std::optional<std::string> text = engine::Resources::loadText(kTextsAsset);
        std::optional<nlohmann::json> j = text ? engine::parseJson(*text) : std::nullopt;
        if (!j || !j->is_object()) {
            engine::Log::warning(std::string("Screens: no screen texts at \"") + kTextsAsset + "\"");
            return t;
        }
        // Both parts are optional and checked apart, so bad labels do not cost the info text. A
        // label that is not a string is skipped, since get<std::string>() throws on another JSON
        // type.
        if (j->contains("labels") && (*j)["labels"].is_object())
            for (const auto& [k, v] : (*j)["labels"].items())
                if (v.is_string()) t.labels[k] = v.get<std::string>();
        if (j->contains("info") && (*j)["info"].is_string()) t.info = (*j)["info"].get<std::string>();
        return t;
    }
    // With only "PlayBtn": "Play" loaded, label("PlayBtn") gives "Play" and label("ExitBtn") gives
    // "ExitBtn". An entry that exists but is empty is returned as it is, without the fallback.
    std::string label(const std::string& name) const {
        auto it = labels.find(name);
        return it == labels.end() ? name : it->second;
    }
};

Handle<GameObject> canvas() { return GameObject::create("Canvas"); }

// Takes finished text rather than a key, so the info text, which is not one of the labels, can use
// it too.
void label(Handle<GameObject> parent, const char* name, std::string text) {
    engine::Widgets::text(name, parent, std::move(text));
}

// A button with its label as a child; `bind` gives it the menu operation it runs.
Handle<GameObject> button(Handle<GameObject> parent, const std::string& name, const Texts& texts) {
    // The name is both the object's name and its text key. The object is returned, not the Button,
    // because the same handle goes to bind and into MainMenu_UI, where the menu shows or hides it.
    return engine::Widgets::textButton(name, parent, texts.label(name))->gameObject().handle();
}

constexpr int kTitleSize = 48;

// An empty handle or an object without a Button is passed over without a message, so a button that
// does nothing may be one that was never bound.
void bind(Handle<GameObject> o, Handle<PB_MainMenu> menu, void (PB_MainMenu::*op)()) {
    if (auto* b = o ? o->getComponent<engine::Button>() : nullptr)
        b->onClick.subscribe([menu, op] {
            // The menu is looked up at each click instead of being captured as a raw pointer; when
            // the handle gives nothing, the click is dropped.
            if (PB_MainMenu* m = menu.get()) (m->*op)();
        });
}

// The objects that live for the whole run; a scene that is not the first just finds them there.
void persistentObjects(bool withNotifications) {
    engine::Resources::instantiate(FrameworkScenes::SFXControllerTemplate);
    // The settings object is not created under a builder's canvas, so the Dress call that ends
    // BuildMainMenu is not given it; it gets its look here.
    ScreenLook::Load().Dress(engine::Resources::instantiate(FrameworkScenes::GameSettingsTemplate));
    engine::Resources::instantiate(PB_StoreManager::Template);
    // The splash builder asks for this one, the menu builder does not.
    if (withNotifications) engine::Resources::instantiate(FrameworkScenes::NotificationManagerTemplate);
}

} // namespace

// Pairs each path with a factory that receives the parent. It has to run before a splash or menu
// scene is built, as persistentObjects instantiates by these paths.
void FrameworkScenes::RegisterTemplates() {
    FadeSystem::RegisterTemplates();
    engine::Resources::registerTemplate(SFXControllerTemplate, [](auto parent) { return PB_SFXController::Create(parent); });
    engine::Resources::registerTemplate(GameSettingsTemplate, [](auto parent) { return PB_GameSettings::Create(parent); });
    engine::Resources::registerTemplate(NotificationManagerTemplate,
                                        [](auto parent) { return PB_NotificationManager::Create(parent); });
    engine::Resources::registerTemplate(PauseMenuTemplate, [](auto parent) { return PB_PauseMenu::Create(parent); });
    PB_StoreManager::RegisterTemplate();
}

void FrameworkScenes::Register(engine::SceneManager& scenes) {
    RegisterTemplates();
    // PB_MainMenu loads scenes by the EnumName of a Scenes value, so these strings must stay equal
    // to those names.
    scenes.registerScene("SplashScreen", BuildSplashScreen);
    scenes.registerScene("MainMenu", BuildMainMenu);
    scenes.registerScene("LoadingScreen", BuildLoadingScreen);
}

void FrameworkScenes::BuildSplashScreen(engine::Scene&) {
    const ScreenSettings settings = ScreenSettings::Load();
    persistentObjects(true);
    Handle<GameObject> root = canvas();
    Handle<GameObject> logo = GameObject::create("BrandLogo", root);
    auto& raw = logo->addComponent<engine::RawImage>();
    auto& splash = GameObject::create("SplashScreen")->addComponent<PB_SplashScreen>();
    // These fields are set once addComponent has returned, so the component cannot use them in its
    // constructor. PB_MainMenu, which needs its objects earlier, takes them as constructor
    // arguments instead.
    splash.NextScene = settings.SplashNextScene;
    splash.WaitTime = settings.SplashWaitTime;
    splash.BrandLogo = Handle<engine::RawImage>(&raw);
}

void FrameworkScenes::BuildMainMenu(engine::Scene&) {
    const ScreenSettings settings = ScreenSettings::Load();
    const Texts texts = Texts::Load();
    const ScreenLook look = ScreenLook::Load();
    persistentObjects(false);
    Handle<GameObject> root = canvas();
    // The title screen: the picture behind it, the game's name over it, the buttons on a dark
    // card that keeps them readable on any picture.
    look.AddBackdrop(root, "MainMenu");
    // Here the text key differs from the object name: the object is "GameTitle", the key "Title".
    // Without an entry the screen therefore reads "Title".
    engine::Handle<engine::Text> title = engine::Widgets::text("GameTitle", root, texts.label("Title"));
    title->setFontSize(kTitleSize);
    title->setColor(engine::Color::white());
    title->setCentred(true);
    Handle<GameObject> card = GameObject::create("MenuCard", root);

    // Buttons stored in ui are those PB_MainMenu may hide later; the others stay in locals just
    // long enough to be bound below.
    MainMenu_UI ui;
    Handle<GameObject> play = button(card, "PlayBtn", texts);
    ui.SurvivalButton = button(card, "SurvivalButton", texts);
    Handle<GameObject> settingsBtn = button(card, "SettingsBtn", texts);
    ui.GameStore = button(card, "GameStore", texts);
    Handle<GameObject> share = button(card, "ShareBtn", texts);
    ui.RateUs = button(card, "RateUs", texts);
    ui.MoreGames = button(card, "MoreGames", texts);
    ui.Facebook = button(card, "Facebook", texts);
    ui.Youtube = button(card, "Youtube", texts);
    ui.Instagram = button(card, "Instagram", texts);
    Handle<GameObject> privacy = button(card, "PrivacyBtn", texts);
    ui.Reset = button(card, "Reset", texts);
    Handle<GameObject> info = button(card, "InfoBtn", texts);
    Handle<GameObject> exit = button(card, "ExitBtn", texts);
    // This panel and infoPanel hang on the canvas, beside the card and not in it. They are built
    // active and stay so until PB_MainMenu::InitializeController hides them.
    ui.ExitScreen = GameObject::create("ExitScreen", root);
    label(ui.ExitScreen, "ExitQuestion", texts.label("ExitQuestion"));
    Handle<GameObject> exitYes = button(ui.ExitScreen, "ExitYesBtn", texts);
    Handle<GameObject> exitNo = button(ui.ExitScreen, "ExitNoBtn", texts);
    Handle<GameObject> infoPanel = GameObject::create("infoPanel", root);
    label(infoPanel, "InfoTitle", texts.label("InfoTitle"));
    label(infoPanel, "InfoText", texts.info);
    // The panel lies over the menu's buttons: it carries its own way out.
    Handle<GameObject> infoClose = button(infoPanel, "InfoCloseBtn", texts);

    // The values are matched by position to the fields of Options. The two neighbouring bools
    // would swap without a compile error if that order changed.
    PB_MainMenu::Options options{settings.MenuNextScene, settings.EnableLoadingScreen, settings.EnableSurvivalMode,
                                 settings.SurvivalModeScene};
    // ui is passed as a named variable and so is not moved from; the bind calls below still need
    // its handles.
    auto& menu = GameObject::create("MainMenu")->addComponent<PB_MainMenu>(ui, infoPanel, options);
    Handle<PB_MainMenu> m(&menu);
    bind(play, m, &PB_MainMenu::PlayLevelsMode);
    bind(ui.SurvivalButton, m, &PB_MainMenu::PlaySurvivalMode);
    bind(settingsBtn, m, &PB_MainMenu::OpenSettingsScreen);
    bind(ui.GameStore, m, &PB_MainMenu::OpenGameStore);
    bind(share, m, &PB_MainMenu::ShareGame);
    bind(ui.RateUs, m, &PB_MainMenu::RateGame);
    bind(ui.MoreGames, m, &PB_MainMenu::OpenMoreGames);
    bind(ui.Facebook, m, &PB_MainMenu::Facebook);
    bind(ui.Youtube, m, &PB_MainMenu::Youtube);
    bind(ui.Instagram, m, &PB_MainMenu::Instagram);
    bind(privacy, m, &PB_MainMenu::PrivacyDialogue);
    bind(ui.Reset, m, &PB_MainMenu::ResetGame);
    // The info button and the panel's close button share OpenInfo because it toggles: the first
    // press opens the panel, the next closes it.
    bind(info, m, &PB_MainMenu::OpenInfo);
    bind(infoClose, m, &PB_MainMenu::OpenInfo);
    bind(exit, m, &PB_MainMenu::OpenExitScreen);
    bind(exitYes, m, &PB_MainMenu::ExitGame);
    bind(exitNo, m, &PB_MainMenu::CloseExitScreen);
    // Comes last, so the card, both panels and their buttons are already under the canvas.
    look.Dress(root);
}

// Does not call persistentObjects, so the sound controller and the rest must come from an earlier
// scene. PB_LoadingScreen checks for the sound controller and the fader before using them.
void FrameworkScenes::BuildLoadingScreen(engine::Scene&) {
    const ScreenSettings settings = ScreenSettings::Load();
    const Texts texts = Texts::Load();
    const ScreenLook look = ScreenLook::Load();
    Handle<GameObject> root = canvas();
    look.AddBackdrop(root, "LoadingScreen");
    label(root, "LoadingText", texts.label("LoadingText"));
    // Bar and icon are both built whatever the settings say; PB_LoadingScreen::start hides both
    // and then shows the one LoadingType selects.
    Handle<GameObject> bar = GameObject::create("LoadingBar", root);
    Handle<engine::Image> fill = engine::Widgets::fillBar("LoadingBarFill", bar);
    Handle<GameObject> icon = engine::Widgets::image("LoadingIcon", root, "LoadingSpinner")->gameObject().handle();
    auto& loading = GameObject::create("LoadingScreen")->addComponent<PB_LoadingScreen>();
    // PB_LoadingScreen reads these in start and later, so they must be set before start runs.
    loading.DelayTime = settings.DelayTime;
    loading.LoadingType = settings.LoadingType;
    loading.LoadingBar = bar;
    loading.LoadingBarFill = fill;
    loading.LoadingIcon = icon;
    look.Dress(root);
}
