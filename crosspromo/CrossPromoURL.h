#pragma once
// One creative row of the creative answer: which title, which kind, where the file is.

#include <cstdint>
#include <string>

class CrossPromoURL {
public:
    std::string Name;
    int32_t Project = 0;
    int32_t AdType = 0;
    std::string FileLink;
    std::string DownloadLink;
    template <class F> void fields(F&& f) {
        f("Name", Name);
        f("Project", Project);
        f("AdType", AdType);
        f("FileLink", FileLink);
        f("DownloadLink", DownloadLink);
    }
};
