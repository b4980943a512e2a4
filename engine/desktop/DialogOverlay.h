#pragma once
// The native alert dialogues drawn in the window: whatever the platform holds unanswered
// (NativePlatform::pendingDialog) shows as a modal window over every screen, with one button a
// choice; a press answers it through the platform, as a script's "answer LABEL" does. Without it
// a desktop player would never see the store's confirmations or the menu's messages. The window
// grows with its message, whose size steps down until its longest word (a web address) fits.

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/FontMetrics.h"

#include <filesystem>

#include <string>

namespace engine {

class GameObject;
class Text;

class DialogOverlay : public Component {
public:
    /// Builds the overlay in the survivors' scene, once; returns the existing one after that.
    /// `font` measures messages as the renderer draws them (without it they are estimated).
    static DialogOverlay& Create(const std::filesystem::path& font = {});
    static DialogOverlay* Find();

    void update() override;

private:
    void show(const std::string& title, const std::string& message, const std::vector<std::string>& buttons);

    float measure(std::string_view text, float px) const;
    /// `message` wrapped for the message box at `px`: its lines, or 0 when a word is too wide.
    int linesAt(const std::string& message, float px) const;

    FontMetrics font_;
    Handle<GameObject> screen_, window_, buttons_;
    Handle<Text> title_, message_;
    std::string shownKey_; // the dialogue on screen, "" when none
};

} // namespace engine
