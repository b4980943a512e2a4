#pragma once
// Administration of the product server's data from the command line: accounts, projects and
// everything the game fetches, and loading a whole data file ("seed"). Writes go straight to the
// storage; a running server sees them on its next request.

#include "server/Storage.h"

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace server {

class AdminTool {
public:
    AdminTool(Storage& storage, std::filesystem::path creativeDir, std::ostream& out, std::ostream& err);

    /// Runs one "admin" subcommand (arguments after "admin"); the process exit code.
    int run(const std::vector<std::string>& args);
    /// Loads a data file (see assets/server/demo.json); validated whole before anything is
    /// written. New accounts print "<name> <signature>" once. The exit code.
    int seed(const std::filesystem::path& file);
    /// The usage text of the admin subcommands.
    static std::string usage();
    static bool isSubcommand(const std::string& name);
    /// The subcommand names, comma-separated.
    static std::string subcommandList();

private:
    struct Failure {
        std::string message;
    };
    int64_t accountId(const std::string& name);
    void list(const std::vector<std::string>& args);
    void show(const std::vector<std::string>& args);
    void remove(const std::vector<std::string>& args);
    /// Prints rows as a table, or as a JSON array of objects with --json.
    void print(const std::vector<std::string>& columns, const std::vector<std::vector<std::string>>& rows,
               const std::vector<bool>& numeric);
    void copyCreative(const std::filesystem::path& source, const std::string& link);
    void seedAccount(const void* account, const std::filesystem::path& base, bool apply);

    Storage& storage_;
    std::filesystem::path creativeDir_;
    std::ostream& out_;
    std::ostream& err_;
    bool json_ = false;
};

} // namespace server
