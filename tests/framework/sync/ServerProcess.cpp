/*
 * Runs the server program as a child process on a temporary folder. Construction seeds the data,
 * fetches the signature through a short admin run, and then starts the long-lived serving process.
 * That process picks a free port and writes it to a file, which is polled until a number appears.
 * Destruction stops the process before its folder is removed.
 */
#include "tests/framework/sync/ServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <utility>

extern char** environ;

namespace hrtest {

namespace {
// The pointers refer into args, which must stay alive and unchanged until the spawn. The closing
// null ends the list, as posix_spawn requires.
std::vector<char*> argv(std::vector<std::string>& args) {
    std::vector<char*> out;
    for (std::string& a : args) out.push_back(a.data());
    out.push_back(nullptr);
    return out;
}
} // namespace

std::string ServerProcess::run(const std::vector<std::string>& extra) {
    std::vector<std::string> args{HR_SERVER_EXE, "--data-dir", dir_.string()};
    if (!options_.database.empty()) args.insert(args.end(), {"--database", options_.database});
    args.insert(args.end(), extra.begin(), extra.end());
    int pipeFd[2];
    if (::pipe(pipeFd) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFd[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFd[0]);
    pid_t pid = -1;
    auto a = argv(args);
    int rc = posix_spawn(&pid, a[0], &actions, nullptr, a.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFd[1]);
    std::string out;
    char buffer[4096];
    // Reads until the child closes its output. This ends only because the parent has closed its
    // own writing end, and reading before waiting keeps a full pipe from blocking the child.
    for (ssize_t n; rc == 0 && (n = ::read(pipeFd[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
    ::close(pipeFd[0]);
    if (rc == 0) waitpid(pid, nullptr, 0);
    return out;
}

ServerProcess::ServerProcess() : ServerProcess(Options{}) {}

ServerProcess::ServerProcess(Options options) : options_(std::move(options)) {
    std::string pattern = (std::filesystem::temp_directory_path() / "hr_pbserver_XXXXXX").string();
    if (char* made = ::mkdtemp(pattern.data())) dir_ = made;
    if (options_.seed) {
        // Seeding comes first, because the signature is made for an account in that data.
        run({"seed", HR_DEMO_DATA});
        signature_ = run({"admin", "rotate-signature", "demo"});
        while (!signature_.empty() && signature_.back() == '\n') signature_.pop_back();
    }

    const std::string portFile = (dir_ / "port").string();
    std::vector<std::string> args{HR_SERVER_EXE, "--data-dir", dir_.string()};
    if (!options_.database.empty()) args.insert(args.end(), {"--database", options_.database});
    args.insert(args.end(), {"serve", "--host", "127.0.0.1", "--port", "0", "--port-file", portFile, "--quiet"});
    args.insert(args.end(), options_.serveArgs.begin(), options_.serveArgs.end());
    auto a = argv(args);
    if (posix_spawn(&pid_, a[0], nullptr, nullptr, a.data(), environ) != 0) {
        pid_ = -1;
        return;
    }
    // Waits up to 500 times 10 ms, about 5 s. If no port appears, port_ stays -1 and running() is
    // false.
    for (int i = 0; i < 500 && port_ <= 0; ++i) {
        std::ifstream in(portFile);
        if (!(in >> port_)) port_ = -1;
        if (port_ <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Clearing pid_ makes a second call, such as the destructor's after a test's own stop, return -1
// without signalling. A child ended by the signal itself also gives -1.
int ServerProcess::stop(int signal) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    port_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ServerProcess::~ServerProcess() {
    stop(SIGTERM);
    // With an error code passed in, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string ServerProcess::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

std::string ServerProcess::admin(const std::vector<std::string>& args) {
    std::vector<std::string> full{"admin"};
    full.insert(full.end(), args.begin(), args.end());
    return run(full);
}

} // namespace hrtest
