#pragma once
// Small builders for the controls scene code makes over and over: a text label, and a button
// (image + button + a "Label" text child that starts out showing the button's name).

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"

#include <string>

namespace engine {

class Button;
class Text;

class Widgets {
public:
    /// An object `name` under `parent` carrying a Text with `text`.
    static Handle<Text> text(const std::string& name, Handle<GameObject> parent, std::string text = {});
    /// An object `name` under `parent` with an Image, a Button and a "Label" child reading `name`.
    static Handle<Button> button(const std::string& name, Handle<GameObject> parent);
};

} // namespace engine
