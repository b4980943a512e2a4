#pragma once
// Daily bar charts as inline SVG, drawn on the server: no chart script, and the page works with
// scripts off. Every bar carries its number as text, so the chart reads without hovering.

#include <cstdint>
#include <string>
#include <vector>

namespace server::studio {

class StudioCharts {
public:
    struct Series {
        std::string id;              // element id suffix: "players" gives "chart-players" and "total-players"
        std::string title;           // shown above the chart
        std::vector<int64_t> values; // one per day
    };
    /// One chart section; `days` are "YYYY-MM-DD", as many as the values.
    static std::string barChart(const Series& series, const std::vector<std::string>& days);
    /// The days from `from` to `to` inclusive ("YYYY-MM-DD"); empty when either is malformed or
    /// the range is reversed; at most `maxDays`.
    static std::vector<std::string> dayRange(const std::string& from, const std::string& to, std::size_t maxDays);
};

std::string htmlEscape(const std::string& text);

} // namespace server::studio
