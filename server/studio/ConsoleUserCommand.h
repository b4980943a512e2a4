#pragma once
// "admin console-user NAME": creates a studio console user, or sets a new password for an
// existing one (ending that user's sessions). The password is read from standard input, never
// from the command line, where other users of the host could read it; on a terminal it is asked
// twice without echo.

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace server::studio {

class ConsoleUserCommand {
public:
    static constexpr const char* kName = "console-user";
    static std::string usage();
    /// `args` are the words after "admin" ("console-user", NAME). Exit code: 0 done, 1 failed,
    /// 2 a usage error; messages go to `err`.
    static int run(const std::filesystem::path& databaseFile, const std::vector<std::string>& args, std::istream& in,
                   std::ostream& out, std::ostream& err, int iterations);
};

} // namespace server::studio
