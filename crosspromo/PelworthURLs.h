#pragma once
// Base of every creative's download address; the base-address answer replaces it at start-up.

#include <string>

class PelworthURLs {
public:
    inline static std::string AD_BASE;
};
