/*
 * Runs the start-up exchange with the product server as a chain of routines. start() launches
 * FetchProjectData, which applies the project record to PBSettings and only then starts the
 * placements request, while the mediation hand-over goes ahead without waiting for the placements.
 * Retries are new routines rather than loops, so a failed attempt still runs to its end. Two
 * flags, one for the record and one for the placements, together tell waiting scripts when the
 * first exchange is over.
 */
#include "framework/sync/PB_Initializer.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/http/HttpRequest.h"
#include "engine/storage/JsonRecord.h"
#include "framework/core/AdPlacementsServer.h"
#include "framework/core/JsonHelper.h"
#include "framework/core/PBSettings.h"
#include "framework/core/SharedUtils.h"
#include "mediation/AdHarbor.h"

#include <string>
#include <vector>

namespace {

constexpr const char* kNoProjectId = "Project Id hasn't been assigned. Please sync this project !";

std::string idAndPlatform() {
    return std::to_string(PBSettings::GetProjectID()) + " - Platform: " + std::string(EnumName(PBSettings::GetPlatform()));
}

// With no AdHarbor instance nothing is initialized, yet the caller has already counted the
// hand-over.
void initializeMediation() {
    if (AdHarbor* ah = AdHarbor::Instance()) ah->Initialize();
}

// Looks at the transfer alone. A refusal written in the answer's body passes here and is caught
// later by HasError_PB.
bool failedTransfer(const engine::HttpRequest& request) { return request.result() != engine::HttpResult::Success; }

} // namespace

// Separates "not a record" from "a record with nothing in it": "{}" gives a PBVariables with its
// defaults, such as ShowAds true, while "[]" or broken JSON gives nullopt.
std::optional<PBVariables> PB_Initializer::ParseProjectRecord(std::string_view body) {
    auto json = engine::parseJson(body);
    if (!json || !json->is_object()) return std::nullopt;
    PBVariables vars;
    engine::readJson(*json, vars);
    return vars;
}

// All or nothing: two good rows followed by one unknown name give nullopt, not two placements.
// Reading stops at the first bad row, so problem names that one, and it is left untouched on
// success.
std::optional<std::vector<AdPlacements>> PB_Initializer::ParsePlacements(std::string_view body, std::string* problem) {
    std::vector<AdPlacements> placements;
    for (const AdPlacementsServer& row : JsonHelper::FromJson<AdPlacementsServer>(body)) {
        auto name = EnumFromName<PlacementNames>(row.Placement);
        auto type = EnumFromName<PlacementTypes>(row.PlacementType);
        if (!name || !type) {
            if (problem) *problem = "Unknown placement \"" + row.Placement + "\" / \"" + row.PlacementType + "\"";
            return std::nullopt;
        }
        // Any nonzero Use switches the placement on, so 2 counts the same as 1.
        placements.emplace_back(row.Use != 0, *name, *type);
    }
    return placements;
}

// Runs before any request is sent, so the shared data is applied even if the server never answers.
void PB_Initializer::awake() {
    gameObject().dontDestroyOnLoad();
    PBSettings::OverrideSharedData();
}

void PB_Initializer::start() { startRoutine(FetchProjectData(0)); }

// One attempt at the project record. A failed transfer schedules another attempt, a refused or
// empty answer does not, and a good one goes on to the placements. All three then reach the
// hand-over at the end; only a missing project id leaves early, without a request or a hand-over.
engine::Routine PB_Initializer::FetchProjectData(float waitTime) {
    co_await engine::WaitRealSeconds{waitTime};
    if (PBSettings::GetProjectID() == -1) {
        SharedUtils::ShowError_PB(kNoProjectId);
        // Without this, scripts waiting on isSettled() would wait forever on a project that has no
        // id.
        recordEnded_ = true;
        co_return;
    }
    engine::HttpRequest request = engine::HttpRequest::post(PBSettings::GetServerBaseURL() + "pb/fetchproject.php",
                                                            {{"ProjectId", std::to_string(PBSettings::GetProjectID())},
                                                             {"Signature", PBSettings::GetSignature()},
                                                             {"Version", engine::Application::version()},
                                                             {"Platform", std::string(EnumName(PBSettings::GetPlatform()))}});
    request.setTimeouts(ConnectTimeout, StallTimeout).setMaxBytes(MaxAnswerBytes);
    ++requests_;
    co_await engine::waitFor(request);

    const std::string& body = request.text();
    if (failedTransfer(request)) {
        SharedUtils::ShowError_PB(request.error());
        // The new routine waits its 30 s by itself while this one carries on, so mediation is
        // initialized after the first failure and again after each later attempt. The number of
        // retries has no limit.
        startRoutine(FetchProjectData(kRetrySeconds));
    } else if (body.empty() || SharedUtils::HasError_PB(body, false)) {
        SharedUtils::ShowError_PB("Project record not synced to server for Project ID: " + idAndPlatform());
    } else {
        std::optional<PBVariables> parsed = ParseProjectRecord(body);
        if (!parsed) {
            // Not a record at all: defaults apply, as for a record with no keys.
            SharedUtils::ShowWarning_PB("Project record is not a JSON object; using defaults");
        }
        // An unreadable answer and an empty object end up the same from here on, and both still
        // lead to a placements request.
        const PBVariables vars = parsed.value_or(PBVariables{});
        PBSettings::OverrideProjectSettings(vars.TestAds, vars.ShowAds, vars.ShowCrossPromo, vars.EnableLog,
                                            static_cast<::CampaignType>(vars.CampaignType),
                                            static_cast<::CampaignType>(vars.CampaignOverride));
        SharedUtils::ShowMessage_PB("Project record fetched from server for Project ID: " + idAndPlatform() + " | Data: " + body);
        PBSettings::OverrideSharedData();
        // Raised before recordEnded_ is set below, so isSettled() can't turn true between the
        // record's end and the first step of the placements routine.
        placementsRunning_ = true;
        startRoutine(FetchProjectPlacements());
    }
    recordEnded_ = true;
    // Has to stay after the last use of body, which is bound to this request's text.
    request = {};
    ++handOvers_;
    initializeMediation();
}

// The exchange has several early exits; wrapping it clears the flag in one place for each of them.
// The flag is raised here too because this routine is public and can be started without
// FetchProjectData.
engine::Routine PB_Initializer::FetchProjectPlacements() {
    placementsRunning_ = true;
    co_await placementsExchange();
    placementsRunning_ = false;
}

// Each failure path returns before OverridePlacements, so the placements in force stay as they
// are. Nothing here schedules a retry.
engine::Routine PB_Initializer::placementsExchange() {
    if (PBSettings::GetProjectID() == -1) {
        SharedUtils::ShowError_PB(kNoProjectId);
        co_return;
    }
    engine::HttpRequest request = engine::HttpRequest::post(PBSettings::GetServerBaseURL() + "pb/fetchadplacements.php",
                                                            {{"ProjectId", std::to_string(PBSettings::GetProjectID())},
                                                             {"Signature", PBSettings::GetSignature()},
                                                             {"Platform", std::string(EnumName(PBSettings::GetPlatform()))}});
    request.setTimeouts(ConnectTimeout, StallTimeout).setMaxBytes(MaxAnswerBytes);
    co_await engine::waitFor(request);

    if (failedTransfer(request)) {
        SharedUtils::ShowError_PB(request.error());
        co_return;
    }
    const std::string& body = request.text();
    if (SharedUtils::HasError_PB(body, true)) {
        SharedUtils::ShowError_PB("Project ad placements were not synced to server for Project ID: " + idAndPlatform());
        co_return;
    }
    std::string problem;
    std::optional<std::vector<AdPlacements>> placements = ParsePlacements(body, &problem);
    if (!placements) {
        // One unknown name and the whole list is suspect: keep what is in force.
        SharedUtils::ShowError_PB(problem + " from server; placements left unchanged");
        co_return;
    }
    // Replaces the list even when the answer held no rows: an empty list is a valid result, unlike
    // nullopt.
    PBSettings::OverridePlacements(std::move(*placements));
    SharedUtils::ShowMessage_PB("Project ad placements fetched from server for Project ID: " + idAndPlatform());
}

// Probes until a transfer succeeds, then begins a project-record attempt. Neither awake() nor
// start() calls it, so running it alongside start() leads to a second, separate exchange.
engine::Routine PB_Initializer::CheckInternetConnection(float waitTime) {
    co_await engine::WaitRealSeconds{waitTime};
    engine::HttpRequest request = engine::HttpRequest::get(PBSettings::Instance().ConnectivityProbeURL);
    request.setTimeouts(ConnectTimeout, StallTimeout).setMaxBytes(MaxAnswerBytes);
    co_await engine::waitFor(request);
    if (failedTransfer(request)) {
        SharedUtils::ShowError_PB(
            "Could not connect to server. Please check your internet connection. Trying again after 1 minute.");
        // The next probe is a new routine that waits 30 s of real time first, whatever the game's
        // time scale.
        startRoutine(CheckInternetConnection(30));
    } else {
        SharedUtils::ShowMessage_PB("Internet connection is available. Initializing the framework !");
        startRoutine(FetchProjectData(0));
    }
}
