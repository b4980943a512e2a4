#pragma once
// The native alert dialogues drawn in the window: whatever the platform holds unanswered
// (NativePlatform::pendingDialog) shows as a modal window over every screen, with one button a
// choice; a press answers it through the platform, as a script's "answer LABEL" does. Without it
// a desktop player would never see the store's confirmations or the menu's messages.

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

#include <string>

namespace engine {

class GameObject;
class Text;

class DialogOverlay : public Component {
public:
    /// Builds the overlay in the survivors' scene, once; returns the existing one after that.
    static DialogOverlay& Create();
    static DialogOverlay* Find();

    void update() override;

private:
    void show(const std::string& title, const std::string& message, const std::vector<std::string>& buttons);

    Handle<GameObject> screen_, window_, buttons_;
    Handle<Text> title_, message_;
    std::string shownKey_; // the dialogue on screen, "" when none
};

} // namespace engine
