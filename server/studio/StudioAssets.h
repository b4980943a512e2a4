#pragma once
// The console's templates, style sheet and script, compiled in from assets/studio. Templates
// hold "{{name}}" slots; fill() puts in text the caller has already escaped.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server::studio {

class StudioAssets {
public:
    struct Entry {
        std::string_view name;
        std::string_view data;
    };
    static const std::vector<Entry>& all();
    /// The file named `name`, or none.
    static const std::string_view* find(std::string_view name);
    /// The template `name` with every "{{key}}" replaced by its value; unknown slots become "".
    /// Throws std::runtime_error for a missing template (a build fault).
    static std::string fill(std::string_view name, const std::vector<std::pair<std::string, std::string>>& values);
};

} // namespace server::studio
