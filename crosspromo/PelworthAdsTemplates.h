#pragma once
// Builds the seven cross-promotion view templates, landscape and portrait, at the resource paths
// PelworthAds loads them from. Labels and the icon refresh time come from the data asset
// "crosspromo/Views"; the layout is here.

#include <string_view>

class PelworthAdsTemplates {
public:
    static constexpr std::string_view TextsPath = "crosspromo/Views";
    /// Registers every template.
    static void Register();
    /// Registers them unless a template is already at the first path (tests may bring their own).
    static void RegisterIfMissing();
};
