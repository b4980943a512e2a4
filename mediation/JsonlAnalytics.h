#pragma once
// The analytics SDK's stand-in: each event becomes one JSON object on a line of
// "analytics.jsonl" in the data folder ({"time", "event", "params"}), so a studio can read what
// the game reported. Events before initialisation are dropped, as the SDK drops them. The file is
// capped at kMaxBytes; older events move to "analytics.jsonl.1" and on, the oldest dropped.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "mediation/AnalyticsSdk.h"

class JsonlAnalytics : public AnalyticsSdk {
public:
    static constexpr const char* kFileName = "analytics.jsonl";
    static constexpr std::size_t kMaxBytes = std::size_t{4} << 20; ///< then ".1", ".2" ... take the older events
    static constexpr int kFilesKept = 3;
    /// The cap in use (kMaxBytes unless changed).
    std::size_t maxBytes = kMaxBytes;

    void initialize(const std::vector<GAPlatformKeys>& platforms, bool buildFromPlayerSettings) override;
    bool isInitialized() const override { return initialized_; }
    void addProgressionEvent(GAProgressionStatus status, const std::vector<std::string>& levels) override;
    void addAdEvent(GAAdAction action, GAAdType type, const std::string& sdkName, const std::string& placement) override;

    /// The file events go to (in the current data folder).
    static std::filesystem::path filePath();

private:
    void write(const std::string& event, nlohmann::json params);
    bool initialized_ = false;
    bool warnedWrite_ = false;
};
