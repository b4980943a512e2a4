#pragma once
// How the framework's screens are dressed, read from "Look" in the data asset
// "PelworthStudio/Screens/Screens": which screens show the title screen's picture
// ("MainMenu"."Backdrop") behind them, the headings' sizes and colour, and the colour of labels standing on a card (the holders
// the layout sheet paints dark). What is missing keeps its default, with a warning: a plain page still works.
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

class ScreenLook {
public:
    static constexpr std::string_view AssetPath = "PelworthStudio/Screens/Screens";

    std::string Backdrop;                               // texture asset; none: a plain page
    std::set<std::string, std::less<>> BackdropScreens; // screens that show it
    std::map<std::string, int, std::less<>> Headings;   // label name -> font size
    engine::Color HeadingColor = engine::Color::white();
    std::set<std::string, std::less<>> Cards; // holders whose labels take CardText
    engine::Color CardText{0.93f, 0.95f, 0.98f, 1};
    // Holders that cover the window and whose contents go onto a card inside them (holder ->
    // card name): the holder dims and holds what lies behind, the card stands in the middle.
    std::map<std::string, std::string, std::less<>> Wraps;

    static ScreenLook Load();

    /// Puts the backdrop under `root` when `screen` is one that shows it; call it before the
    /// rest of the screen is made, so the picture is drawn first. Returns whether it did.
    bool AddBackdrop(engine::Handle<engine::GameObject> root, std::string_view screen) const;
    /// Moves the contents of the holders under `root` named in Wraps onto their cards, then
    /// styles the headings and the card labels (labels on controls keep theirs).
    void Dress(engine::Handle<engine::GameObject> root) const;
};
