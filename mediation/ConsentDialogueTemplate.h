#pragma once
// Builds the consent dialogue templates ("Consent-Dialogue (Landscape)" and "(Portrait)") from
// the texts in "PelworthStudio/AdHarbor/Privacy/ConsentDialogue".

#include <string_view>

class ConsentDialogueTemplate {
public:
    static constexpr std::string_view LandscapePath = "PelworthStudio/AdHarbor/Privacy/Prefabs/Consent-Dialogue (Landscape)";
    static constexpr std::string_view PortraitPath = "PelworthStudio/AdHarbor/Privacy/Prefabs/Consent-Dialogue (Portrait)";
    static constexpr std::string_view TextsPath = "PelworthStudio/AdHarbor/Privacy/ConsentDialogue";

    /// Registers both templates (again, if they were).
    static void Register();
};
