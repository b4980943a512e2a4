/*
 * Carries one optional flag from the JSON, so an absent value stays distinct from false.
 */
#pragma once
// The ad service's EEA status answer.

#include <optional>

class GoogleServiceResponse {
public:
    std::optional<bool> is_request_in_eea_or_unknown;

    // An unset field gives false here, just like an explicit false.
    bool IsFromEEA() const { return is_request_in_eea_or_unknown.value_or(false); }

    template <class F> void fields(F&& f) { f("is_request_in_eea_or_unknown", is_request_in_eea_or_unknown); }
};
