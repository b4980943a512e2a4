#pragma once
// Asks the product server once per process how this project behaves (ads, test ads,
// cross-promotion, logs, campaign) and where ads may show, applies the answers to PBSettings in
// memory, then hands over to the mediation controller. Lives on an object of the first scene and
// survives scene loads. A failed transfer of the project record is retried every 30 s of real
// time; refusals are not.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/AdPlacements.h"

#include "engine/core/Component.h"
#include "engine/routines/Routine.h"

/// The project record of the server's answer; a missing key keeps its default.
struct PBVariables {
    bool TestAds = false;
    bool ShowAds = true;
    bool ShowCrossPromo = false;
    bool EnableLog = false;
    int32_t CampaignType = 0;
    int32_t CampaignOverride = 0;

    template <class F> void fields(F&& f) {
        f("TestAds", TestAds);
        f("ShowAds", ShowAds);
        f("ShowCrossPromo", ShowCrossPromo);
        f("EnableLog", EnableLog);
        f("CampaignType", CampaignType);
        f("CampaignOverride", CampaignOverride);
    }
};

class PB_Initializer : public engine::Component {
public:
    /// Real-time seconds before a failed project-record transfer is tried again.
    static constexpr float kRetrySeconds = 30.0f;

    // Transfer limits of the server requests: answers are small, so a long stall or a huge body
    // means something is wrong on the way.
    double ConnectTimeout = 10.0;
    double StallTimeout = 20.0;
    std::size_t MaxAnswerBytes = std::size_t{256} << 10;

    /// The record in a project answer; every key optional. None when the text is not a JSON object.
    static std::optional<PBVariables> ParseProjectRecord(std::string_view body);
    /// The placements of a placement answer, in order. None when a name or type is not a value
    /// name of its enumeration (`problem` says which); an answer without a "Data" list has none.
    static std::optional<std::vector<AdPlacements>> ParsePlacements(std::string_view body, std::string* problem = nullptr);

    engine::Routine FetchProjectData(float waitTime);
    engine::Routine FetchProjectPlacements();
    engine::Routine CheckInternetConnection(float waitTime);

    /// Project-record requests sent so far (each retry counts).
    int requestCount() const { return requests_; }
    /// True once the first exchange is over: the record was answered, refused or failed once,
    /// and the placements request it started (if any) has ended. Scripts wait on it.
    bool isSettled() const { return recordEnded_ && !placementsRunning_; }
    /// Times the sync has handed over to the mediation controller (once per answered attempt).
    int handOverCount() const { return handOvers_; }

protected:
    void awake() override;
    void start() override;

private:
    // The placements request itself; FetchProjectPlacements marks it running around it.
    engine::Routine placementsExchange();

    int requests_ = 0;
    int handOvers_ = 0;
    bool recordEnded_ = false;
    bool placementsRunning_ = false;
};
