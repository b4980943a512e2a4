#pragma once
// The consent dialogue's own component: its four buttons call these.

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

class AH_PrivacyConsent;

class ConsentDialogue : public engine::Component {
public:
    engine::Handle<AH_PrivacyConsent> _Privacy;

    void SetConsentComponent(AH_PrivacyConsent* privacy);
    /// Consent given: stored, then the dialogue closes.
    void AcceptConsentStatus();
    /// Closed without an answer: the stored value stays as it was.
    void CloseConsentDialogue();
    void OpenPrivacyURL();
    void OpenTermsofServiceURL();

protected:
    void awake() override;
};
