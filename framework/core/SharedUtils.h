#pragma once
// Process-wide settings shared by the framework, the mediation layer and cross-promotion, and
// the framework's log operations. PBSettings::OverrideSharedData fills the settings at start-up.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/core/ProjectMeta.h"
#include "framework/core/SharedEnums.h"

class SharedUtils {
public:
    inline static int32_t ProjectID = 37;
    inline static std::string Signature;  ///< user signature: a credential, never logged
    inline static bool EnableLogs = true; ///< switches the six Show* operations
    inline static bool TestAds = true;
    inline static Brands Brand = Brands::Amberfield;
    inline static Platforms Platform = Platforms::Google;
    inline static ProjectCategory Category = ProjectCategory::Action;
    inline static Orientation GameOrientation = Orientation::Landscape;

    /// ProjectID.
    static int32_t GetProjectId() { return ProjectID; }

    /// "Playbase: " + message at information level, only while EnableLogs is set.
    static void ShowMessage_PB(std::string_view message);
    /// Same as ShowMessage_PB (also information level).
    static void ShowWarning_PB(std::string_view message);
    /// Same as ShowMessage_PB (also information level).
    static void ShowError_PB(std::string_view message);
    /// "Yieldwise: " + message at information level, only while EnableLogs is set.
    static void ShowMessage_AH(std::string_view message);
    /// Same as ShowMessage_AH.
    static void ShowWarning_AH(std::string_view message);
    /// Same as ShowMessage_AH.
    static void ShowError_AH(std::string_view message);

    /// Server reply is a refusal: contains "sorry", "invalid" or "mismatch" in any case, or
    /// "failed" unless `ignore` is set.
    static bool HasError_PB(std::string_view query, bool ignore);
    /// Server reply is a refusal: contains "failed", "sorry", "invalid" or "mismatch" in any case.
    static bool HasError_AH(std::string_view query);

    /// <parent of the asset folder>/ProjectSettings/ProjectMeta.asset (build tooling only).
    static std::string GetSavePath();
    /// The project meta file read as JSON, or none when it does not exist or is not JSON.
    static std::optional<ProjectMeta> GetMeta();
};
