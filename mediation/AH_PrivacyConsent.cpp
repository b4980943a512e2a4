/*
 * Finds out whether consent must be asked and hands over to the mediation controller. Without a
 * stored preference, InitializePrivacy marks the question pending and starts the region request;
 * its answer leads through InitializeConsent to ShowConsent or HideConsent, and HideConsent starts
 * mediation. With a stored preference the controller is started directly. The brand URLs are
 * fetched in a separate routine that nothing here waits for.
 */
#include "mediation/AH_PrivacyConsent.h"

#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/http/HttpRequest.h"
#include "engine/storage/Preferences.h"
#include "engine/time/Time.h"
#include "framework/core/SharedUtils.h"
#include "mediation/AHServerAnswers.h"
#include "mediation/AHSettings.h"
#include "mediation/AdHarbor.h"
#include "mediation/ConsentDialogueTemplate.h"

void AH_PrivacyConsent::InitializePrivacy() {
    // Runs first so that the dialogue object exists by the time the region answer may call
    // ShowConsent.
    CachePrefabs();
    if (!engine::Preferences::hasKey(kConsentKey)) {
        // Has to be stored before detection ends: InitializeConsent shows the dialogue only if it
        // reads 2 back.
        engine::Preferences::setInt(kConsentKey, 2);
        SharedUtils::ShowMessage_AH("Starting region detection.");
        startRoutine(DetectRegionViaGoogleService());
    } else {
        SharedUtils::ShowMessage_AH("Region detection not required.");
        AdHarbor* controller = AdHarbor::Instance();
        if (controller && !controller->IsInitialized) controller->StartMediation();
    }
}

void AH_PrivacyConsent::CachePrefabs() {
    // Placed before the early return, so the URLs are requested on each call while the dialogue is
    // created just once.
    startRoutine(FetchBrandURLs());
    if (ConsentDialogue) return;
    std::string_view path = SharedUtils::GameOrientation == Orientation::Portrait ? ConsentDialogueTemplate::PortraitPath
                                                                                  : ConsentDialogueTemplate::LandscapePath;
    // The built-in template is registered only when the path has none, so one supplied as content
    // takes precedence.
    if (!engine::Resources::hasTemplate(path)) ConsentDialogueTemplate::Register();
    ConsentDialogue = engine::Resources::instantiate(path, gameObject().handle());
    if (!ConsentDialogue) {
        SharedUtils::ShowError_AH("Consent dialogue template is missing; consent cannot be asked.");
        return;
    }
    ConsentDialogue->setActive(false);
    // The leading :: is required, because the member ConsentDialogue hides the class of the same
    // name.
    if (::ConsentDialogue* dialogue = ConsentDialogue->getComponent<::ConsentDialogue>()) {
        _consent = dialogue->handleAs<::ConsentDialogue>();
        dialogue->SetConsentComponent(this);
    }
}

engine::Routine AH_PrivacyConsent::FetchBrandURLs() {
    SharedUtils::ShowMessage_AH("Fetching brand urls for privacy and terms of service.");
    engine::HttpRequest request = engine::HttpRequest::post(
        AHSettings::Instance().ServerBaseURL + "ah/fetchPrivacyURL.php",
        {{"Signature", SharedUtils::Signature}, {"Brand", std::string(EnumName(SharedUtils::Brand))}});
    request.setMaxBytes(AHServerAnswers::kMaxAnswerBytes).setTimeouts(10, 15);
    co_await engine::waitFor(request);
    // Three checks follow: the transport, an error reported in the answer, and the parsing.
    // Failing one leaves both URLs as they were.
    if (!request.succeeded()) {
        SharedUtils::ShowError_AH(request.error());
        co_return;
    }
    if (SharedUtils::HasError_AH(request.text())) co_return;
    std::string why;
    if (std::optional<brandURLs> urls = AHServerAnswers::ParseBrandURLs(request.text(), why)) {
        privacyURL = urls->PrivacyPolicy;
        tosURL = urls->TOS;
    } else {
        SharedUtils::ShowError_AH("Brand urls answer is unreadable: " + why);
    }
}

engine::Routine AH_PrivacyConsent::DetectRegionViaGoogleService() {
    const std::string prefix = "Region Status : Validate EEA region status via Google service error: ";
    engine::HttpRequest request = engine::HttpRequest::get(AHSettings::Instance().EEAStatusURL + "/getconfig/pubvendors");
    request.setMaxBytes(AHServerAnswers::kMaxAnswerBytes).setTimeouts(5, 10);
    co_await engine::waitFor(request);
    if (!request.succeeded()) {
        Region = EEARegionStatus::Unknown;
        SharedUtils::ShowError_AH(prefix + request.error());
    } else {
        std::string why;
        Region = AHServerAnswers::ParseRegion(request.text(), why);
        if (!why.empty()) SharedUtils::ShowError_AH(prefix + why);
        else SharedUtils::ShowMessage_AH("Region Status : " + std::string(EEARegionStatusName(Region)));
    }
    // Reached after a failed request too; otherwise a first run without a network would never get
    // to start mediation.
    InitializeConsent();
}

void AH_PrivacyConsent::InitializeConsent() {
    // Called for its side effect: outside the EEA it overwrites the pending 2 with 1, which the
    // next line reads. Region Unknown thus goes to HideConsent, while InEEA keeps the 2 and shows
    // the dialogue.
    IsConsentRequired();
    if (engine::Preferences::getInt(kConsentKey, 0) == 2) ShowConsent();
    else HideConsent();
}

bool AH_PrivacyConsent::IsConsentRequired() {
    if (Region == EEARegionStatus::InEEA) return true;
    engine::Preferences::setInt(kConsentKey, 1);
    return false;
}

void AH_PrivacyConsent::ShowConsent() {
    if (ConsentDialogue) ConsentDialogue->setActive(true);
    engine::Time::setTimeScale(kDialogueTimeScale);
}

void AH_PrivacyConsent::HideConsent() {
    if (ConsentDialogue) ConsentDialogue->setActive(false);
    // Comes before the controller check, so the game regains normal speed even when there is no
    // controller.
    engine::Time::setTimeScale(1);
    AdHarbor* controller = AdHarbor::Instance();
    if (!controller) return;
    // Consent is passed on in both cases, after the start if one was needed.
    if (!controller->IsInitialized) controller->StartMediation();
    controller->SetGDPRConsent();
}

bool AH_PrivacyConsent::IsConsentShown() const { return ConsentDialogue && ConsentDialogue->activeSelf(); }
