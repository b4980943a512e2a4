#pragma once
// The project's social links on one store platform.

#include <string>

class SocialMediaLinks {
public:
    std::string Facebook;
    std::string Instagram;
    std::string Youtube;

    /// Visits every field in asset order.
    template <class F> void fields(F&& f) {
        f("Facebook", Facebook);
        f("Instagram", Instagram);
        f("Youtube", Youtube);
    }
};
