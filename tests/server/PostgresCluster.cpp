/*
 * Runs a private PostgreSQL cluster for the tests by calling initdb and pg_ctl through the shell.
 * The first shared() call does all the work in start(): find the binaries, make and claim a
 * folder, clear up after dead test processes, then create and start the cluster. The outcome, a
 * cluster or a reason to skip, is kept for the rest of the process. Tests then get databases of
 * their own through libpq.
 */
#include "tests/server/PostgresCluster.h"

#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace server::test {

namespace {

// HR_PG_BIN names the folder of initdb and pg_ctl when they are not Debian's.
std::filesystem::path findBinaries() {
    // A set HR_PG_BIN decides alone: if either tool is missing there, the result is empty and the
    // Debian folders are not tried.
    if (const char* bin = std::getenv("HR_PG_BIN")) {
        const std::filesystem::path p = bin;
        return std::filesystem::exists(p / "initdb") && std::filesystem::exists(p / "pg_ctl") ? p : std::filesystem::path();
    }
    // Paths compare as text, so with 15 and 16 installed, 16 wins. If the folder does not exist,
    // the error code makes the loop run zero times and the result stays empty.
    std::filesystem::path best;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
        const auto bin = entry.path() / "bin";
        if (std::filesystem::exists(bin / "initdb") && std::filesystem::exists(bin / "pg_ctl") && bin > best) best = bin;
    }
    return best;
}

// Paths here are ours (a mkdtemp folder, Debian's binaries), never outside input. Run from the
// cluster's folder: the binaries look up the current folder, which "postgres" may not enter.
int run(const std::filesystem::path& folder, const std::string& runAs, const std::string& command) {
    // Returns the shell's status, 0 for success. The && keeps the command from running in the
    // wrong folder when cd fails. A non-empty runAs needs root, which runuser requires.
    const std::string line = runAs.empty() ? command : "runuser -u " + runAs + " -- " + command;
    return std::system(("cd " + folder.string() + " && " + line + " >/dev/null 2>&1").c_str());
}

// A test process killed by a timeout skips the destructor that stops its cluster; the next one
// stops clusters whose owner is gone.
void stopOrphans(const std::filesystem::path& bin, const std::string& runAs) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), ec)) {
        if (entry.path().filename().string().rfind("hr_pg_", 0) != 0) continue;
        std::ifstream in(entry.path() / "owner");
        pid_t owner = 0;
        if (!(in >> owner) || owner <= 0) continue; // not started by a test, or still starting
        // Signal 0 only probes. EPERM means the process exists but belongs to another user, so its
        // cluster is left alone. This process's own folder is skipped here too, as its owner is
        // alive.
        if (::kill(owner, 0) == 0 || errno == EPERM) continue;
        // -w waits for the server to end before its folder is removed.
        run(entry.path(), runAs, (bin / "pg_ctl").string() + " -D " + (entry.path() / "data").string() + " -m immediate -w stop");
        std::filesystem::remove_all(entry.path(), ec);
    }
}

// Being a static, it is destroyed at normal process exit, and that is what stops the cluster and
// removes its folder.
std::unique_ptr<PostgresCluster>& instance() {
    static std::unique_ptr<PostgresCluster> cluster;
    return cluster;
}

std::string& reason() {
    static std::string why;
    return why;
}

} // namespace

PostgresCluster* PostgresCluster::shared() {
    // Set before the attempt, so a failed start is not repeated: later calls return nullptr at
    // once and skipReason() keeps the first reason.
    static bool tried = false;
    if (!tried) {
        tried = true;
        // Uses new because the constructor is private and make_unique cannot reach it. If start()
        // fails, the destructor still removes any folder it made.
        std::unique_ptr<PostgresCluster> c(new PostgresCluster());
        if (c->start(reason())) instance() = std::move(c);
    }
    return instance().get();
}

const std::string& PostgresCluster::skipReason() { return reason(); }

bool PostgresCluster::start(std::string& why) {
    bin_ = findBinaries();
    if (bin_.empty()) {
        why = std::getenv("HR_PG_BIN")
                  ? std::string("no initdb and pg_ctl in HR_PG_BIN=") + std::getenv("HR_PG_BIN")
                  : "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb; scripts/setup.sh installs it)";
        return false;
    }
    // mkdtemp() replaces the X's in place, so the string must be writable and afterwards holds the
    // real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "hr_pg_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        why = "cannot make a temp folder for the cluster";
        return false;
    }
    folder_ = pattern;
    // Lets stopOrphans() in another test process see that this folder is in use while this pid
    // lives.
    std::ofstream(folder_ / "owner") << ::getpid() << "\n";
    if (::geteuid() == 0) {
        const passwd* pw = ::getpwnam("postgres");
        if (!pw) {
            why = "running as root and there is no \"postgres\" user to run the cluster as";
            return false;
        }
        // mkdtemp() gives access to the creating user only, so without this "postgres" could not
        // enter the folder.
        if (::chown(folder_.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
            why = "cannot hand the cluster folder to the \"postgres\" user";
            return false;
        }
        runAs_ = "postgres";
    }
    // Needs runAs_ settled first, because pg_ctl refuses to run as root.
    stopOrphans(bin_, runAs_);
    const std::string data = (folder_ / "data").string();
    if (run(folder_, runAs_,
            (bin_ / "initdb").string() + " -D " + data + " -A trust -U postgres -E UTF8 --no-locale --no-sync") != 0) {
        why = "initdb failed in " + folder_.string();
        return false;
    }
    // Small buffers: ctest runs several test processes at once, each with a cluster of its own.
    const std::string options = "-k " + folder_.string() +
                                " -c listen_addresses='' -c fsync=off -c shared_buffers=16MB -c max_connections=60 -p 5432";
    // The empty listen_addresses turns TCP off, so 5432 only names the socket file and clusters in
    // different folders do not clash. With -w, success means that the server is ready for
    // connections.
    if (run(folder_, runAs_,
            (bin_ / "pg_ctl").string() + " -D " + data + " -l " + (folder_ / "log").string() + " -w -o \"" + options +
                "\" start") != 0) {
        why = "pg_ctl could not start the cluster (see " + (folder_ / "log").string() + ")";
        return false;
    }
    running_ = true;
    return true;
}

// The server must be gone before its files are. An immediate stop skips the orderly shutdown,
// which is fine for data about to be deleted. The error code keeps remove_all() from throwing out
// of a destructor.
PostgresCluster::~PostgresCluster() {
    if (running_)
        run(folder_, runAs_, (bin_ / "pg_ctl").string() + " -D " + (folder_ / "data").string() + " -m immediate -w stop");
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

std::string PostgresCluster::conninfo(const std::string& database) const {
    return "host=" + folder_.string() + " port=5432 user=postgres dbname=" + database;
}

std::string PostgresCluster::address(const std::string& database) const {
    // The folder is a mkdtemp name: letters, digits, '/', '_' only, nothing to escape.
    return "postgresql:///" + database + "?host=" + folder_.string() + "&port=5432&user=postgres";
}

// Names count up as hr_test_1, hr_test_2 and so on, unique within this cluster; the databases go
// away with it. The command runs from the "postgres" database, which initdb creates.
std::string PostgresCluster::freshDatabase() {
    const std::string name = "hr_test_" + std::to_string(++databases_);
    PGconn* admin = PQconnectdb(conninfo("postgres").c_str());
    PGresult* r = PQexec(admin, ("CREATE DATABASE " + name).c_str());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    // Copied before PQfinish(), which frees the message. A failed connection ends here as well,
    // since PQexec() then yields no successful result.
    const std::string error = PQerrorMessage(admin);
    PQclear(r);
    PQfinish(admin);
    if (!ok) throw std::runtime_error("cannot create a test database: " + error);
    return address(name);
}

} // namespace server::test
