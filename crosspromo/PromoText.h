#pragma once
// One promotional line of a title, as the project answer lists them.

#include <cstdint>
#include <string>

class PromoText {
public:
    int32_t Project = 0;
    std::string PromoMessage;
    template <class F> void fields(F&& f) {
        f("Project", Project);
        f("PromoMessage", PromoMessage);
    }
};
