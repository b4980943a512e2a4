#pragma once
// One row of the server's id list: which platform, which id, its value.

#include <string>

class AdIdData {
public:
    std::string Platform;
    std::string Network; ///< the name of one AdIds field
    std::string AdKey;

    template <class F> void fields(F&& f) {
        f("Platform", Platform);
        f("Network", Network);
        f("AdKey", AdKey);
    }
};
