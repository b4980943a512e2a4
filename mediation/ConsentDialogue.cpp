/*
 * Connects the buttons of the consent panel to their actions. Accepting stores the consent flag
 * and hides the panel, closing only hides it, and the two link buttons open addresses held by the
 * AH_PrivacyConsent component. Hiding and links need that component, given through
 * SetConsentComponent(); without it they do nothing, though accepting still stores the flag.
 */
#include "mediation/ConsentDialogue.h"

#include "engine/core/GameObject.h"
#include "engine/native/NativeServices.h"
#include "engine/storage/Preferences.h"
#include "engine/ui/Button.h"
#include "framework/core/SharedUtils.h"
#include "mediation/AH_PrivacyConsent.h"

namespace {

// Links come from the server: only web pages are opened.
void openLink(const std::string& url, const char* what) {
    if (url.empty()) {
        SharedUtils::ShowMessage_AH(std::string(what) + " link is not available yet.");
        return;
    }
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
        SharedUtils::ShowWarning_AH(std::string(what) + " link is not a web address; not opened.");
        return;
    }
    engine::NativeServices::platform().openUrl(url);
}

} // namespace

void ConsentDialogue::awake() {
    engine::Handle<ConsentDialogue> self = handleAs<ConsentDialogue>();
    auto bind = [&](const char* name, void (ConsentDialogue::*action)()) {
        engine::Handle<engine::GameObject> obj = gameObject().find(name);
        engine::Button* button = obj ? obj->getComponent<engine::Button>() : nullptr;
        // A panel that lacks one of these buttons still gets the others bound.
        if (!button) return;
        // The callback holds a handle, checked at each click, so a click after the dialogue is
        // gone does nothing.
        button->onClick.subscribe([self, action] {
            if (ConsentDialogue* d = self.get()) (d->*action)();
        });
    };
    bind("AcceptBtn", &ConsentDialogue::AcceptConsentStatus);
    bind("CloseBtn", &ConsentDialogue::CloseConsentDialogue);
    bind("PrivacyBtn", &ConsentDialogue::OpenPrivacyURL);
    bind("TermsBtn", &ConsentDialogue::OpenTermsofServiceURL);
}

void ConsentDialogue::SetConsentComponent(AH_PrivacyConsent* privacy) {
    _Privacy = privacy ? privacy->handleAs<AH_PrivacyConsent>() : engine::Handle<AH_PrivacyConsent>();
}

void ConsentDialogue::AcceptConsentStatus() {
    engine::Preferences::setInt(AH_PrivacyConsent::kConsentKey, 1);
    if (AH_PrivacyConsent* p = _Privacy.get()) p->HideConsent();
}

void ConsentDialogue::CloseConsentDialogue() {
    // Nothing is stored here, so an earlier answer stays as it was.
    if (AH_PrivacyConsent* p = _Privacy.get()) p->HideConsent();
}

void ConsentDialogue::OpenPrivacyURL() {
    if (AH_PrivacyConsent* p = _Privacy.get()) openLink(p->privacyURL, "Privacy policy");
}

void ConsentDialogue::OpenTermsofServiceURL() {
    if (AH_PrivacyConsent* p = _Privacy.get()) openLink(p->tosURL, "Terms of service");
}
