/*
 * Turns day strings and counts into HTML for the charts. dayRange() checks both ends with
 * parseDay() and lists the days between them; barChart() draws one bar for each day it is given
 * and prints the sum above. Titles and ids pass through htmlEscape(), but day strings go into the
 * SVG as they are, so they must be plain "YYYY-MM-DD" text such as dayRange() returns.
 */
#include "server/studio/StudioCharts.h"

#include <algorithm>
#include <ctime>

namespace server::studio {

std::string htmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

namespace {

bool parseDay(const std::string& text, std::tm& tm) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9') return false;
    tm = {};
    tm.tm_year = std::stoi(text.substr(0, 4)) - 1900;
    tm.tm_mon = std::stoi(text.substr(5, 2)) - 1;
    tm.tm_mday = std::stoi(text.substr(8, 2));
    // Noon for both ends makes them differ by whole days, so the `t <= end` test in dayRange()
    // includes the last day.
    tm.tm_hour = 12;
    if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_mday > 31) return false;
    std::tm check = tm;
    // timegm() carries surplus days into the next month: day 31 of a 28-day February becomes 3
    // March, so the comparison below fails.
    std::time_t t = timegm(&check);
    std::tm back{};
    gmtime_r(&t, &back);
    return back.tm_mday == tm.tm_mday && back.tm_mon == tm.tm_mon; // no 31 February
}

} // namespace

std::vector<std::string> StudioCharts::dayRange(const std::string& from, const std::string& to, std::size_t maxDays) {
    std::tm a{}, b{};
    if (!parseDay(from, a) || !parseDay(to, b)) return {};
    std::time_t t = timegm(&a), end = timegm(&b);
    std::vector<std::string> out;
    // Equal ends give one day and a reversed range gives none. The result is cut at maxDays
    // without a sign, so a caller that must notice the cut asks for one day more than it accepts.
    for (; t <= end && out.size() < maxDays; t += 86400) {
        std::tm tm{};
        gmtime_r(&t, &tm);
        char text[16];
        std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
        out.emplace_back(text);
    }
    return out;
}

std::string StudioCharts::barChart(const Series& s, const std::vector<std::string>& days) {
    const int width = 600, height = 220, top = 24, bottom = 36, left = 8, right = 8;
    // At least 1, so a series of zeros does not divide by zero below.
    const int64_t maxValue = std::max<int64_t>(1, s.values.empty() ? 1 : *std::max_element(s.values.begin(), s.values.end()));
    int64_t total = 0;
    for (int64_t v : s.values) total += v;
    const std::size_t n = std::max<std::size_t>(1, days.size());
    const double slot = double(width - left - right) / double(n);
    // Seven days give slots of 584 / 7 = 83.4 and bars of 58.4; the minimum of 1 keeps bars
    // visible in long ranges.
    const double barWidth = std::max(1.0, slot * 0.7);
    const int plot = height - top - bottom;

    std::string svg = "<svg viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) +
                      "\" role=\"img\" aria-label=\"" + htmlEscape(s.title) + " per day\">";
    svg += "<line x1=\"" + std::to_string(left) + "\" y1=\"" + std::to_string(height - bottom) + "\" x2=\"" +
           std::to_string(width - right) + "\" y2=\"" + std::to_string(height - bottom) + "\" stroke=\"#9aa6bb\"/>";
    // About eight labels or more: 31 days give 31 / 8 = 3, so days 0, 3, 6 and so on are labelled.
    const std::size_t labelEvery = std::max<std::size_t>(1, days.size() / 8);
    for (std::size_t i = 0; i < days.size(); ++i) {
        const int64_t v = i < s.values.size() ? s.values[i] : 0;
        // The plot is 220 - 24 - 36 = 160 high, so 5 with a maximum of 10 gives a bar of 80.
        const double h = double(plot) * double(v) / double(maxValue);
        const double x = left + slot * double(i) + (slot - barWidth) / 2;
        const double y = height - bottom - h;
        char rect[256];
        std::snprintf(rect, sizeof rect,
                      "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#2f6fdf\" data-day=\"%s\" "
                      "data-value=\"%lld\"><title>%s: %lld</title></rect>",
                      x, y, barWidth, h, days[i].c_str(), static_cast<long long>(v), days[i].c_str(), static_cast<long long>(v));
        svg += rect;
        // Numbers need a slot of 14 units, which 584 / 41 still gives and 584 / 42 does not;
        // longer ranges keep them in the bar titles alone.
        if (v > 0 && slot >= 14) {
            char label[160];
            std::snprintf(label, sizeof label,
                          "<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" text-anchor=\"middle\" fill=\"#1d2430\">%lld</text>",
                          x + barWidth / 2, y - 4, static_cast<long long>(v));
            svg += label;
        }
        if (i % labelEvery == 0) {
            char label[160];
            std::snprintf(label, sizeof label,
                          "<text x=\"%.1f\" y=\"%d\" font-size=\"10\" text-anchor=\"middle\" fill=\"#5b6578\">%s</text>",
                          x + barWidth / 2, height - bottom + 16, days[i].substr(5).c_str());
            svg += label;
        }
    }
    svg += "</svg>";
    return "<section class=\"card chart\" id=\"chart-" + htmlEscape(s.id) + "\"><h3>" + htmlEscape(s.title) +
           "</h3><p class=\"total\">Total: <span id=\"total-" + htmlEscape(s.id) + "\">" + std::to_string(total) + "</span></p>" +
           svg + "</section>";
}

} // namespace server::studio
