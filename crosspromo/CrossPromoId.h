#pragma once
// One promoted title of the project answer (its "Id" read as "Project").

#include <cstdint>

class CrossPromoId {
public:
    int32_t Project = 0;
    template <class F> void fields(F&& f) { f("Project", Project); }
};
