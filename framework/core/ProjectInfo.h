#pragma once
// The project's identity on one store platform.

#include <cstdint>
#include <string>
#include <utility>

#include "framework/core/SharedEnums.h"

class ProjectInfo {
public:
    std::string ProjectName;
    Brands Brand = Brands::Amberfield;
    ProjectCategory Category = ProjectCategory::Action;
    std::string BundleIdentifier;
    std::string Version;
    int32_t BuildCode = 0;

    /// An empty identity.
    ProjectInfo() = default;
    /// Name, brand, category and bundle id; version stays empty and build code 0.
    ProjectInfo(std::string projectName, Brands brand, ProjectCategory category, std::string bundleIdentifier)
        : ProjectName(std::move(projectName)), Brand(brand), Category(category), BundleIdentifier(std::move(bundleIdentifier)) {}

    /// Visits every field in asset order.
    template <class F> void fields(F&& f) {
        f("ProjectName", ProjectName);
        f("Brand", Brand);
        f("Category", Category);
        f("BundleIdentifier", BundleIdentifier);
        f("Version", Version);
        f("BuildCode", BuildCode);
    }
};
