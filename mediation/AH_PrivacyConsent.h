#pragma once
// Decides once per installation whether the player must be asked for consent to personalised
// ads: inside the EEA a dialogue nearly freezes the game until the player answers; elsewhere,
// and whenever the region cannot be told, consent counts as granted. The answer is the stored
// preference "ConsentGiven" (2 question pending, 1 given or not required); mediation starts once
// the question is settled.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "mediation/ConsentDialogue.h"
#include "mediation/EEARegionStatus.h"

class AH_PrivacyConsent : public engine::Component {
public:
    static constexpr const char* kConsentKey = "ConsentGiven";
    static constexpr float kDialogueTimeScale = 0.001f;

    engine::Handle<engine::GameObject> ConsentDialogue;
    engine::Handle<::ConsentDialogue> _consent;
    EEARegionStatus Region = EEARegionStatus::Unknown;
    std::string privacyURL;
    std::string tosURL;

    void InitializePrivacy();
    void CachePrefabs();
    engine::Routine FetchBrandURLs();
    engine::Routine DetectRegionViaGoogleService();
    void InitializeConsent();
    /// True inside the EEA; otherwise stores consent as given and answers false.
    bool IsConsentRequired();
    void ShowConsent();
    void HideConsent();
    /// True while the dialogue is on screen.
    bool IsConsentShown() const;
};
