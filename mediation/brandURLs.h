#pragma once
// The product server's privacy-policy and terms-of-service links of a brand.

#include <string>

class brandURLs {
public:
    std::string PrivacyPolicy;
    std::string TOS;

    template <class F> void fields(F&& f) {
        f("PrivacyPolicy", PrivacyPolicy);
        f("TOS", TOS);
    }
};
