/*
 * Holds the project's settings in one cached object and answers the static getters from it. The
 * first call to Instance reads the asset over the built-in defaults, loads the textures and
 * fetches the user signature from outside the asset. Setters and overrides change only the cached
 * object, so ResetInstance drops them and the next access reads the asset again.
 * OverrideSharedData is the step that copies the current values out to SharedUtils and the
 * mediation hook; changes made later need another call.
 */
#include "framework/core/PBSettings.h"

#include <cstdlib>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/storage/DataFile.h"
#include "engine/storage/Files.h"
#include "engine/storage/JsonRecord.h"
#include "framework/core/SharedUtils.h"

namespace {

// A function-local static is built on first use, so settings can be asked for during the start-up
// of other static objects.
std::unique_ptr<PBSettings>& cached() {
    static std::unique_ptr<PBSettings> settings;
    return settings;
}

// Kept apart from the settings object, so an installed hook survives ResetInstance.
PBSettings::MediationSettingsHook& mediationHook() {
    static PBSettings::MediationSettingsHook hook;
    return hook;
}

std::string trimmed(std::string_view text) {
    const char* space = " \t\r\n";
    std::size_t first = text.find_first_not_of(space);
    // Blank text must leave here, because substr would throw on npos. For "  ab\n" first is 2 and
    // last is 3, which gives the two characters "ab".
    if (first == std::string_view::npos) return {};
    std::size_t last = text.find_last_not_of(space);
    return std::string(text.substr(first, last - first + 1));
}

// An empty or non-string value counts as no texture and stays silent; only a path that fails to
// load is logged.
std::shared_ptr<engine::Texture> textureAt(const nlohmann::json& value, std::string_view key) {
    if (!value.is_string()) return nullptr;
    const std::string& path = value.get_ref<const std::string&>();
    if (path.empty()) return nullptr;
    std::shared_ptr<engine::Texture> texture = engine::Resources::loadTexture(path);
    if (!texture) engine::Log::warning("PBSettings: " + std::string(key) + " texture not found: " + path);
    return texture;
}

std::string platformMessage(std::string_view text, Platforms platform) {
    return std::string(text) + std::string(EnumName(platform)) + " in PB Settings.";
}

} // namespace

std::unique_ptr<PBSettings> PBSettings::load() {
    auto settings = std::make_unique<PBSettings>();
    if (std::optional<nlohmann::json> json = engine::DataFile::load(AssetPath, "PBSettings", "using defaults")) {
        engine::readJson(*json, *settings);
        if (auto icon = json->find("Icon"); icon != json->end()) settings->Icon = textureAt(*icon, "Icon");
        if (auto ads = json->find("InterstitialAds"); ads != json->end() && ads->is_array()) {
            // Paths that do not load are dropped, so a position in InterstitialAds may differ from
            // the position in the asset.
            for (const nlohmann::json& path : *ads)
                if (auto texture = textureAt(path, "InterstitialAds")) settings->InterstitialAds.push_back(texture);
        }
        if (json->contains("UserSignature"))
            engine::Log::warning("PBSettings asset holds a user signature; it is ignored. "
                                 "Supply it through HASHROOM_USER_SIGNATURE or the user config file.");
    }
    // Comes after the asset is read and always overwrites the field, even with an empty string, so
    // a signature in the asset can never take effect.
    settings->UserSignature = LoadUserSignature();
    return settings;
}

// The reference is valid until ResetInstance; do not keep it across that call.
PBSettings& PBSettings::Instance() {
    if (!cached()) cached() = load();
    return *cached();
}

void PBSettings::ResetInstance() { cached().reset(); }

std::string PBSettings::LoadUserSignature() {
    // A non-empty variable ends the search. One holding only blanks therefore gives an empty
    // signature and the file is not read.
    if (const char* env = std::getenv("HASHROOM_USER_SIGNATURE"); env && *env) return trimmed(env);
    std::filesystem::path config;
    // Only one directory is tried: when XDG_CONFIG_HOME is set but has no signature file, the
    // .config directory under HOME is not searched.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) config = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home) config = std::filesystem::path(home) / ".config";
    else return {};
    std::optional<std::string> text = engine::readFile(config / "hashroom" / "user-signature");
    return text ? trimmed(*text) : std::string();
}

int32_t PBSettings::GetProjectID() { return Instance().ProjectID; }
std::string PBSettings::GetSignature() { return Instance().UserSignature; }
Platforms PBSettings::GetPlatform() { return Instance().Platform; }
Stage PBSettings::GetProjectStage() { return Instance().ProjectStage; }
bool PBSettings::IsAdvertisementsEnabled() { return Instance().EnableAdvertisements; }
bool PBSettings::IsCrossPromoEnabled() { return Instance().EnableCrossPromo; }
bool PBSettings::GetLockLevels() { return Instance().LockLevels; }
int32_t PBSettings::GetPlayableLevels() { return Instance().PlayableLevels; }
bool PBSettings::GetLockPlayers() { return Instance().LockPlayers; }
int32_t PBSettings::GetTotalPlayers() { return Instance().TotalPlayers; }
float PBSettings::GetDefaultTimeScale() { return Instance().DefaultTimeScale; }
float PBSettings::GetPauseTimeScale() { return Instance().PauseTimeScale; }
bool PBSettings::EnableFadeTransition() { return Instance().FadeTransition; }
float PBSettings::GetFadeSpeed() { return Instance().FadeSpeed; }
// Changes the cached object only; nothing is written back to the asset.
void PBSettings::SetTotalPlayers(int32_t count) { Instance().TotalPlayers = count; }

// Points into the settings object itself, so the result lives only as long as that object. A value
// outside the four platforms gives null, which callers must handle.
const ProjectInfo* PBSettings::projectInfoOf(Platforms platform) const {
    switch (platform) {
    case Platforms::Google: return &ProjectData_Google;
    case Platforms::Apple: return &ProjectData_Apple;
    case Platforms::Amazon: return &ProjectData_Amazon;
    case Platforms::UDP: return &ProjectData_UDP;
    }
    return nullptr;
}

ProjectInfo* PBSettings::projectInfoOf(Platforms platform) {
    // Reuses the const lookup so the platform switch exists once. Casting const away is allowed
    // because this overload runs on a non-const object.
    return const_cast<ProjectInfo*>(static_cast<const PBSettings*>(this)->projectInfoOf(platform));
}

// Takes a pointer to the wanted link field, so a single platform switch serves all three social
// getters. No value means the platform has no link set; a link left blank still comes back as an
// empty string.
std::optional<std::string> PBSettings::socialLink(std::string SocialMediaLinks::*link) {
    const PBSettings& s = Instance();
    switch (s.Platform) {
    case Platforms::Google: return s.SocialMedia_Google.*link;
    case Platforms::Apple: return s.SocialMedia_Apple.*link;
    case Platforms::Amazon: return s.SocialMedia_Amazon.*link;
    case Platforms::UDP: return std::nullopt;
    }
    return std::nullopt;
}

ProjectInfo PBSettings::GetProjectInfo() { return GetProjectInfoExplicit(Instance().Platform); }

// Returns a copy, so editing the result does not change the settings. An unknown platform gives a
// default-built record.
ProjectInfo PBSettings::GetProjectInfoExplicit(Platforms platform) {
    const ProjectInfo* info = Instance().projectInfoOf(platform);
    return info ? *info : ProjectInfo();
}

Brands PBSettings::GetBrand() { return GetBrandExplicit(Instance().Platform); }

Brands PBSettings::GetBrandExplicit(Platforms platform) {
    const ProjectInfo* info = Instance().projectInfoOf(platform);
    return info ? info->Brand : Brands::Dunmarsh;
}

std::string PBSettings::GetProjectVersionAndBundle(Platforms platform) {
    ProjectInfo info = GetProjectInfoExplicit(platform);
    // Version "1.4" with build code 27 gives "1.4_27".
    return info.Version + "_" + std::to_string(info.BuildCode);
}

std::optional<std::string> PBSettings::GetRateUsURL() {
    const PBSettings& s = Instance();
    switch (s.Platform) {
    case Platforms::Google: return s.RateUs_Google;
    case Platforms::Apple: return s.RateUs_Apple;
    case Platforms::Amazon: return s.RateUs_Amazon;
    case Platforms::UDP: return std::string("UPD RateUs");
    }
    return std::nullopt;
}

// As with the social links, UDP has no value here, while a blank entry for another platform is
// returned as an empty string.
std::optional<std::string> PBSettings::GetMoreGamesURL() {
    const PBSettings& s = Instance();
    switch (s.Platform) {
    case Platforms::Google: return s.MoreGames_Google;
    case Platforms::Apple: return s.MoreGames_Apple;
    case Platforms::Amazon: return s.MoreGames_Amazon;
    case Platforms::UDP: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> PBSettings::GetFacebookURL() { return socialLink(&SocialMediaLinks::Facebook); }
std::optional<std::string> PBSettings::GetInstagramURL() { return socialLink(&SocialMediaLinks::Instagram); }
std::optional<std::string> PBSettings::GetYoutubeURL() { return socialLink(&SocialMediaLinks::Youtube); }

std::shared_ptr<engine::Texture> PBSettings::GetBrandLogo() {
    // The path is built from the brand's enum name, so renaming an enum value means renaming its
    // logo asset too.
    return engine::Resources::loadTexture("PelworthStudio/BrandLogo/" + std::string(EnumName(GetBrand())));
}

// The first entry with the name wins when there are duplicates. Use is not checked here, so a
// placement that is switched off is returned as well.
std::optional<AdPlacements> PBSettings::GetPlacementByName(PlacementNames placementName) {
    for (const AdPlacements& p : Instance().AdPlacement)
        if (p.PlacementName == placementName) return p;
    return std::nullopt;
}

// Replaces the whole hook without calling it; its functions first run at the next
// OverrideSharedData.
void PBSettings::SetMediationSettingsHook(MediationSettingsHook hook) { mediationHook() = std::move(hook); }

void PBSettings::OverrideSharedData() {
    const PBSettings& s = Instance();
    ProjectInfo info = GetProjectInfo();
    SharedUtils::ProjectID = s.ProjectID;
    SharedUtils::Signature = s.UserSignature;
    SharedUtils::EnableLogs = s.EnableLogs;
    SharedUtils::TestAds = s.EnableTestAds;
    SharedUtils::Brand = info.Brand;
    SharedUtils::GameOrientation = s.ProjectOrientation;
    // The shared code is told Google when the platform is UDP, while the mediation hook below
    // receives the real platform.
    SharedUtils::Platform = s.Platform == Platforms::UDP ? Platforms::Google : s.Platform;
    SharedUtils::Category = info.Category;

    // Runs after SharedUtils is filled, so a hook function that reads it finds the new values.
    // Each function is optional and skipped when unset.
    const MediationSettingsHook& hook = mediationHook();
    if (hook.SetPlatform) hook.SetPlatform(s.Platform);
    if (hook.SetLogs) hook.SetLogs(s.EnableLogs);
    if (hook.SetBrand) hook.SetBrand(info.Brand);
}

// The test-ad and log flags reach SharedUtils only through a later OverrideSharedData. The
// parameter types need the leading "::" because the class has a member named CampaignType that
// hides the type.
void PBSettings::OverrideProjectSettings(bool enableTestAds, bool enableAdvertismenets, bool enableCrosspromo, bool enableLogs,
                                         ::CampaignType campaignType, ::CampaignType campaignOverride) {
    PBSettings& s = Instance();
    s.EnableTestAds = enableTestAds;
    s.EnableAdvertisements = enableAdvertismenets;
    s.EnableCrossPromo = enableCrosspromo;
    s.EnableLogs = enableLogs;
    s.CampaignType = campaignType;
    s.ReceiveUniversalAds = campaignOverride;
}

// Replaces the whole list rather than merging into it.
void PBSettings::OverridePlacements(std::vector<AdPlacements> placements) { Instance().AdPlacement = std::move(placements); }

// Clears the four project records and the Apple id only; the project id, stage, placements and
// switches keep their values.
void PBSettings::ResetAllSettings() {
    PBSettings& s = Instance();
    for (ProjectInfo* info : {&s.ProjectData_Google, &s.ProjectData_Apple, &s.ProjectData_Amazon, &s.ProjectData_UDP})
        *info = ProjectInfo("", Brands::Amberfield, ProjectCategory::Action, "");
    s.AppleID.clear();
}

// Drops this object's hold on the icon and the ad media. The placements and the enable flags are
// not touched.
void PBSettings::ResetAdvertisementsData() {
    PBSettings& s = Instance();
    s.Icon.reset();
    // Swap with empties so the storage is released, not just cleared.
    std::vector<std::shared_ptr<engine::Texture>>().swap(s.InterstitialAds);
    std::vector<std::string>().swap(s.VideoAds);
    std::vector<std::string>().swap(s.InterstitialVideoAds);
}

void PBSettings::CopyGoogleSettingstoOthers() {
    PBSettings& s = Instance();
    // With Google selected, source and target would be the same record.
    if (s.Platform == Platforms::Google) return;
    ProjectInfo* target = s.projectInfoOf(s.Platform);
    if (!target) return;
    // Four fields are carried over into a freshly built record that replaces the target, so the
    // target's earlier version and build code are not kept.
    const ProjectInfo& g = s.ProjectData_Google;
    *target = ProjectInfo(g.ProjectName, g.Brand, g.Category, g.BundleIdentifier);
}

bool PBSettings::ValidateSignature(std::string_view signature, std::string& errorMessage) {
    if (signature.empty()) {
        errorMessage = "Please provide your user signature !";
        return false;
    }
    // Length is the only test, with both ends included: 35 and 55 characters pass, 34 and 56 do
    // not. Surrounding blanks count here; LoadUserSignature has already trimmed its result.
    if (signature.size() >= 35 && signature.size() <= 55) {
        errorMessage.clear();
        return true;
    }
    errorMessage = "Please provide a valid user signature !";
    return false;
}

// Reports only the first failure, so fixing one may reveal the next. Production runs every check,
// testing only the name, version and build code, and any other stage passes straight away.
std::pair<bool, std::string> PBSettings::BuildPrechecks() {
    const PBSettings& s = Instance();
    ProjectInfo info = GetProjectInfo();
    // Checks the record of the selected platform only; the other platforms may be incomplete. No
    // value means everything passed.
    auto identityChecks = [&]() -> std::optional<std::string> {
        if (info.ProjectName.empty())
            return platformMessage("Project name is empty. You must enter project name for ", s.Platform);
        if (info.Version.empty())
            return platformMessage("Project version is empty. You must enter project version for ", s.Platform);
        if (info.BuildCode == 0)
            return platformMessage("Project build code is 0. You must enter a valid build code for ", s.Platform);
        return std::nullopt;
    };
    if (s.ProjectStage == Stage::PRODUCTION) {
        // An id of -1 marks a project that has not been created yet.
        if (s.ProjectID == -1)
            return {false, "There is no Id associated with this project. You must create this project first from PB Settings."};
        if (auto failure = identityChecks()) return {false, *failure};
        // Required in production whichever platform is selected.
        if (s.AppleID.empty()) return {false, "Project apple id is empty. You must enter a valid apple id in PB Settings."};
        if (s.AdPlacement.empty())
            return {false, "There are no Ad Placements defined. Please create ad placements first in PB Settings."};
        return {true, ""};
    }
    if (s.ProjectStage == Stage::TESTING) {
        if (auto failure = identityChecks()) return {false, *failure};
    }
    return {true, ""};
}

std::string PBSettings::GetServerBaseURL() {
    std::string url = Instance().ServerBaseURL;
    // Guarantees a trailing slash so callers can append a relative path: "host/api" becomes
    // "host/api/", and an empty setting becomes "/". The empty test must come first, since back()
    // on an empty string is undefined.
    if (url.empty() || url.back() != '/') url.push_back('/');
    return url;
}

// Stored as given; the slash is added on reading, to the copy that GetServerBaseURL returns.
void PBSettings::SetServerBaseURL(std::string url) { Instance().ServerBaseURL = std::move(url); }
