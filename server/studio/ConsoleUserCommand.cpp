/*
 * Creates a console user or, when the name is taken, replaces the password and ends that user's
 * sessions. The name and password are checked before the database is opened, so rejected input
 * changes nothing. Returns 2 for bad arguments, 1 for a password problem and 0 on success.
 */
#include "server/studio/ConsoleUserCommand.h"

#include "server/Validation.h"
#include "server/studio/PasswordHash.h"
#include "server/studio/StudioStore.h"

#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <istream>
#include <ostream>

namespace server::studio {

namespace {

// One line of `in`; without echo when standard input is a terminal.
bool readSecret(std::istream& in, std::ostream& err, const char* prompt, std::string& line) {
    // Terminal settings are touched only when `in` really is std::cin on a terminal; piped input
    // and other streams are simply read.
    const bool terminal = &in == &std::cin && ::isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        err << prompt << std::flush;
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    const bool ok = static_cast<bool>(std::getline(in, line));
    if (terminal) {
        // Restored before the result is looked at, so echo also comes back when reading failed.
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        err << "\n";
    }
    // Drops the carriage return of a CRLF line ending, which would otherwise become part of the
    // password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return ok;
}

} // namespace

std::string ConsoleUserCommand::usage() {
    return "  console-user NAME           create a studio console user, or give one a new password;\n"
           "                              the password is read from standard input (twice on a terminal)\n";
}

int ConsoleUserCommand::run(const std::filesystem::path& databaseFile, const std::vector<std::string>& args, std::istream& in,
                            std::ostream& out, std::ostream& err, int iterations) {
    // args[0] is the command word itself, so one NAME makes two entries.
    if (args.size() != 2) {
        err << "hashroom-server: admin console-user needs one NAME (the password comes from standard input)\n";
        return 2;
    }
    const std::string& name = args[1];
    if (!Validation::token(name)) {
        err << "hashroom-server: a console user name is 1 to 32 of A-Z a-z 0-9 _ - (not \"" << name << "\")\n";
        return 2;
    }
    std::string password;
    if (!readSecret(in, err, "Password: ", password) || password.empty()) {
        err << "hashroom-server: no password on standard input\n";
        return 1;
    }
    // An empty string from weakness means the password is acceptable.
    if (const std::string weak = PasswordHash::weakness(password); !weak.empty()) {
        err << "hashroom-server: " << weak << "\n";
        return 1;
    }
    // Typing is hidden, so a slip would go unnoticed without a second entry. Piped input is read
    // just once.
    if (&in == &std::cin && ::isatty(STDIN_FILENO)) {
        std::string again;
        if (!readSecret(in, err, "Again: ", again) || again != password) {
            err << "hashroom-server: the two passwords differ; nothing changed\n";
            return 1;
        }
    }
    StudioStore store(databaseFile);
    const std::string hash = PasswordHash::make(password, iterations);
    // A false result is taken to mean that the name exists, and the rest of the function handles
    // that case.
    if (store.createUser(name, hash)) {
        store.audit("admin", "create console user", name);
        out << "created console user " << name << "\n";
        return 0;
    }
    auto user = store.user(name);
    store.setPassword(name, hash);
    // Sessions are deleted after the new hash is set, so a login with the old password cannot slip
    // in between and survive.
    if (user) store.deleteSessionsOf(user->id);
    store.audit("admin", "console user password", name);
    out << "set a new password for console user " << name << " (its sessions ended)\n";
    return 0;
}

} // namespace server::studio
