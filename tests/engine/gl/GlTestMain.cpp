// Runs the GL tests in a display: the one there is, or a virtual one started for this run.

#include "engine/sdl/DesktopWindow.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i) listing = listing || std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;
    if (!listing && !std::getenv("HR_GL_TESTS_IN_XVFB") && !engine::DesktopWindow::displayAvailable() &&
        std::system("command -v xvfb-run >/dev/null 2>&1") == 0) {
        ::setenv("HR_GL_TESTS_IN_XVFB", "1", 1);
        std::vector<std::string> args{"xvfb-run", "-a", "-s", "-screen 0 1280x720x24", argv[0]};
        for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
        std::vector<char*> raw;
        for (auto& a : args) raw.push_back(a.data());
        raw.push_back(nullptr);
        ::execvp("xvfb-run", raw.data());
        // Could not start it: run here and let the tests skip.
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
