#pragma once
// A mediation key from the product server.

#include <string>

class MediationData {
public:
    std::string MediationKey;
    std::string Platform; ///< a Platforms value name

    /// Visits every field in reply order.
    template <class F> void fields(F&& f) {
        f("MediationKey", MediationKey);
        f("Platform", Platform);
    }
};
