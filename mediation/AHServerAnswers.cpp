/*
 * Turns the raw text of server answers into typed records. Each parser first refuses a body over
 * kMaxAnswerBytes, then checks the shape of the JSON, and only then fills its result. Failure
 * comes back as an empty optional or Unknown, with the reason in the caller's error string, which
 * is left untouched on success. The parsers share no state and can be called in any order.
 */
#include "mediation/AHServerAnswers.h"

#include "engine/storage/JsonRecord.h"
#include "framework/core/JsonHelper.h"
#include "mediation/GoogleServiceResponse.h"

namespace {

// A "Data" list must be an object with an array; JsonHelper logs the exact fault itself.
bool isDataList(std::string_view line) {
    std::optional<nlohmann::json> json = engine::parseJson(line, nullptr, 32);
    if (!json || !json->is_object()) return false;
    auto data = json->find("Data");
    // The end() test must come first, since a missing Data key leaves nothing to dereference; an
    // empty array passes.
    return data != json->end() && data->is_array();
}

std::string_view withoutCR(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

} // namespace

std::optional<AHServerAnswers::ServerAdIds> AHServerAnswers::ParseServerAdIds(std::string_view body, std::string& error) {
    if (body.size() > kMaxAnswerBytes) {
        error = "answer is too long";
        return std::nullopt;
    }
    std::size_t newline = body.find('\n');
    if (newline == std::string_view::npos) {
        error = "answer is not two lines";
        return std::nullopt;
    }
    std::string_view first = withoutCR(body.substr(0, newline));
    std::string_view second = body.substr(newline + 1);
    // Two lists followed by blank lines pass, while any visible text after the second newline
    // fails the whole answer.
    if (std::size_t more = second.find('\n'); more != std::string_view::npos) {
        // A trailing newline is fine; a third line of content is not ours.
        if (second.find_first_not_of(" \t\r\n", more) != std::string_view::npos) {
            error = "answer has more than two lines";
            return std::nullopt;
        }
        second = second.substr(0, more);
    }
    second = withoutCR(second);
    // Both lists must pass before either is converted, so a caller gets the two together or
    // nothing.
    if (!isDataList(first) || !isDataList(second)) {
        error = "answer lines are not {\"Data\": [...]} lists";
        return std::nullopt;
    }
    ServerAdIds out;
    out.banners = JsonHelper::FromJson<BannerData>(first);
    out.ids = JsonHelper::FromJson<AdIdData>(second);
    return out;
}

EEARegionStatus AHServerAnswers::ParseRegion(std::string_view body, std::string& error) {
    if (body.size() > kMaxAnswerBytes) {
        error = "answer is too long";
        return EEARegionStatus::Unknown;
    }
    std::string why;
    std::optional<nlohmann::json> json = engine::parseJson(body, &why, 32);
    if (!json) {
        error = why.empty() ? std::string("answer is not JSON") : why;
        return EEARegionStatus::Unknown;
    }
    if (!json->is_object()) return EEARegionStatus::Unknown; // null or no object: not known
    auto flag = json->find("is_request_in_eea_or_unknown");
    // A missing flag is an ordinary Unknown without an error; a flag of another type, such as a
    // quoted "true", is reported below.
    if (flag == json->end()) return EEARegionStatus::Unknown;
    if (!flag->is_boolean()) {
        error = "is_request_in_eea_or_unknown is not a boolean";
        return EEARegionStatus::Unknown;
    }
    GoogleServiceResponse response;
    response.is_request_in_eea_or_unknown = flag->get<bool>();
    return response.IsFromEEA() ? EEARegionStatus::InEEA : EEARegionStatus::NotInEEA;
}

std::optional<brandURLs> AHServerAnswers::ParseBrandURLs(std::string_view body, std::string& error) {
    if (body.size() > kMaxAnswerBytes) {
        error = "answer is too long";
        return std::nullopt;
    }
    std::string why;
    std::optional<nlohmann::json> json = engine::parseJson(body, &why, 32);
    if (!json || !json->is_object()) {
        // The fixed text serves when the parser gave no reason, as for well-formed JSON that is
        // not an object.
        error = why.empty() ? std::string("answer is not a JSON object") : why;
        return std::nullopt;
    }
    brandURLs urls;
    engine::readJson(*json, urls);
    return urls;
}
