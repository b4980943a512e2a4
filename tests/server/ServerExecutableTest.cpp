#include "tests/framework/sync/ServerProcess.h"
#include "tests/server/PostgresCluster.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "TestFolder.h"

extern char** environ;

namespace {

struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs `exe args...` in `cwd` with `env` added to this process's environment; waits for it.
Outcome runProcess(const std::string& exe, const std::vector<std::string>& args, const std::filesystem::path& cwd,
                   const std::vector<std::string>& env = {}) {
    const std::filesystem::path out = cwd / ".stdout", err = cwd / ".stderr";
    std::vector<std::string> all{exe};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("HASHROOM_SERVER_", 0) != 0) envText.emplace_back(*e);
    envText.insert(envText.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = -1;
    Outcome r;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    auto slurp = [](const std::filesystem::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    r.out = slurp(out);
    r.err = slurp(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return r;
}

Outcome server(const std::vector<std::string>& args, const std::filesystem::path& cwd, const std::vector<std::string>& env = {}) {
    return runProcess(HR_SERVER_EXE, args, cwd, env);
}

TEST(ServerCommandLine, HelpVersionAndUsageErrors) {
    server::test::TestFolder dir;
    struct Case {
        std::vector<std::string> args;
        int code;
        bool onStdout;
        std::string text;
    };
    const Case cases[] = {
        {{"--help"}, 0, true, "commands:"},
        {{"serve", "--help"}, 0, true, "--request-timeout SECONDS"},
        {{"--help", "serve"}, 0, true, "HASHROOM_SERVER_PORT"},
        {{"admin", "--help"}, 0, true, "create-account NAME"},
        {{"admin", "placement", "--help"}, 0, true, "placement PROJECT PLATFORM"},
        {{"seed", "--help"}, 0, true, "seed FILE"},
        {{"backup", "--help"}, 0, true, "backup FILE"},
        {{"--version"}, 0, true, "hashroom-server " HR_VERSION "\n"},
        {{}, 2, false, "no command given; commands: serve, admin, seed, backup"},
        {{"frobnicate"}, 2, false, "unknown command \"frobnicate\"; commands: serve, admin, seed, backup"},
        {{"--verbose", "serve"}, 2, false, "unknown option --verbose; allowed: --data-dir, --db, --database, --config"},
        {{"serve", "--port=abc"}, 2, false, "--port needs a whole number from 0 to 65535, not \"abc\""},
        {{"serve", "--workers", "0"}, 2, false, "--workers needs a whole number from 1 to 1024"},
        {{"serve", "--port"}, 2, false, "--port needs a value (N)"},
        {{"serve", "--bogus=1"}, 2, false, "allowed: --host, --port"},
        {{"serve", "extra"}, 2, false, "serve takes no argument \"extra\""},
        {{"admin", "frob"}, 2, false, "unknown admin subcommand \"frob\"; subcommands: create-account"},
        {{"seed"}, 2, false, "seed needs one FILE argument"},
        {{"admin"}, 2, false, "admin needs a subcommand; subcommands: create-account, rotate-signature"},
        {{"seed", "missing.json"}, 1, false, "cannot read the data file \"missing.json\"; nothing was written"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        std::vector<std::string> args{"--data-dir", (dir.path() / "data").string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome r = server(args, dir.path());
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE((c.onStdout ? r.out : r.err).find(c.text), std::string::npos) << r.out << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "data")) << "nothing touched on disk";
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "server-data"));
    }
    Outcome game = runProcess(HR_GAME_EXE, {"--version"}, dir.path());
    EXPECT_EQ(game.code, 0);
    EXPECT_EQ(game.out, "hashroom " HR_VERSION "\n");
}

TEST(ServerCommandLine, ADatabaseThatCannotBeOpenedIsNamedWithTheCause) {
    server::test::TestFolder dir;
    std::ofstream(dir.path() / "file") << "not a folder";
    const std::pair<std::string, std::string> cases[] = {
        {(dir.path() / "file" / "server.db").string(), "cannot create its folder"},
        {(dir.path() / "file").string(), "file is not a database"},
    };
    for (const auto& [db, cause] : cases) {
        SCOPED_TRACE(db);
        Outcome r = server({"--db", db, "admin", "create-account", "studio"}, dir.path());
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("cannot open the database \"" + db + "\""), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(cause), std::string::npos) << r.err;
    }
}

TEST(ServerCommandLine, FlagsWinOverTheEnvironmentWhichWinsOverTheConfigFile) {
    server::test::TestFolder dir;
    std::ofstream(dir.path() / "server.conf") << "# studio settings\ndata-dir = from-file\n";
    const std::string config = "--config=" + (dir.path() / "server.conf").string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> env;
        const char* folder;
    };
    const Case cases[] = {
        {"file", {config}, {}, "from-file"},
        {"file named by the environment", {}, {"HASHROOM_SERVER_CONFIG=" + (dir.path() / "server.conf").string()}, "from-file"},
        {"environment over file", {config}, {"HASHROOM_SERVER_DATA_DIR=from-env"}, "from-env"},
        {"flag over both", {config, "--data-dir=from-flag"}, {"HASHROOM_SERVER_DATA_DIR=from-env"}, "from-flag"},
        {"default", {}, {}, "server-data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"admin", "create-account", "studio"});
        Outcome r = server(args, dir.path(), c.env);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(std::filesystem::exists(dir.path() / c.folder / "server.db"));
        std::filesystem::remove_all(dir.path() / c.folder);
    }
    std::ofstream(dir.path() / "bad.conf") << "prot = 80\n";
    Outcome r = server({"--config", (dir.path() / "bad.conf").string(), "serve"}, dir.path());
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("unknown setting \"prot\"; allowed: data-dir, db, database, host, port"), std::string::npos) << r.err;
    r = server({"serve"}, dir.path(), {"HASHROOM_SERVER_PORT=eighty"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("HASHROOM_SERVER_PORT: --port needs a whole number"), std::string::npos) << r.err;
}

TEST(ServerExecutable, ASecondServerOnTheSameDataFolderOrPortRefusesToStart) {
    hrtest::ServerProcess first;
    ASSERT_TRUE(first.running());
    server::test::TestFolder dir;
    const std::string port = first.baseUrl().substr(first.baseUrl().rfind(':') + 1, std::string::npos);
    Outcome onPort = server({"--data-dir", (dir.path() / "other").string(), "serve", "--port", port.substr(0, port.size() - 1)},
                            dir.path());
    EXPECT_EQ(onPort.code, 1);
    EXPECT_NE(onPort.err.find("address already in use"), std::string::npos) << onPort.err;

    // A server of our own, then a second one on its data folder.
    const std::filesystem::path data = dir.path() / "shared", portFile = dir.path() / "port";
    std::vector<std::string> args{HR_SERVER_EXE, "--data-dir",  data.string(),     "serve",  "--port",
                                  "0",           "--port-file", portFile.string(), "--quiet"};
    std::vector<char*> argv;
    for (std::string& x : args) argv.push_back(x.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    for (int i = 0; i < 500 && !std::filesystem::exists(portFile); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Outcome second = server({"--data-dir", data.string(), "serve", "--port", "0"}, dir.path());
    ::kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(second.code, 1);
    EXPECT_NE(second.err.find("\"" + data.string() + "\" is in use by another running hashroom-server"), std::string::npos)
        << second.err;
    EXPECT_EQ(second.err.find("listening"), std::string::npos);
}

TEST(ServerExecutable, StopsCleanlyOnSigintAndSigtermEvenWithAClientConnected) {
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig == SIGINT ? "SIGINT" : "SIGTERM");
        hrtest::ServerProcess server;
        ASSERT_TRUE(server.running());
        httplib::Client client(server.baseUrl().substr(0, server.baseUrl().size() - 1));
        client.set_keep_alive(true);
        auto res = client.Get("/healthz");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->body, "ok");
        EXPECT_EQ(server.stop(sig), 0);
    }
}

TEST(ServerExecutable, AdminPrintsANewSignatureThatTheServerAccepts) {
    hrtest::ServerProcess server;
    ASSERT_TRUE(server.running());
    const std::string old = server.signature();
    std::string fresh = server.admin({"rotate-signature", "demo"});
    ASSERT_EQ(fresh.size(), 41u);
    fresh.pop_back();
    httplib::Client client(server.baseUrl().substr(0, server.baseUrl().size() - 1));
    auto ask = [&](const std::string& sig) {
        auto res = client.Post("/pb/fetchproject.php", "ProjectId=37&Signature=" + sig + "&Platform=Google",
                               "application/x-www-form-urlencoded");
        return res ? res->body : std::string();
    };
    EXPECT_EQ(ask(old), "Sorry, invalid request.") << "the old signature stops working";
    EXPECT_NE(ask(fresh).find("\"ShowAds\":true"), std::string::npos);
}

// The admin command reads the same through either storage: seeded alike, every listing and every
// project's answers print byte for byte the same, and so do removals and what is left after them.
TEST(ServerExecutable, AdminPrintsTheSameFromPostgresqlAsFromSqlite) {
    server::test::PostgresCluster* cluster = server::test::PostgresCluster::shared();
    if (!cluster) GTEST_SKIP() << "no PostgreSQL cluster: " << server::test::PostgresCluster::skipReason();
    server::test::TestFolder dir;
    const std::vector<std::string> sqlite{"--data-dir", (dir.path() / "sqlite").string()};
    const std::vector<std::string> postgres{"--data-dir", (dir.path() / "postgres").string(), "--database",
                                            cluster->freshDatabase()};
    auto on = [&](const std::vector<std::string>& storage, const std::vector<std::string>& args) {
        std::vector<std::string> all = storage;
        all.insert(all.end(), args.begin(), args.end());
        return server(all, dir.path());
    };
    for (const auto* storage : {&sqlite, &postgres}) {
        SCOPED_TRACE(storage == &sqlite ? "sqlite" : "postgresql");
        Outcome seeded = on(*storage, {"seed", HR_DEMO_DATA});
        ASSERT_EQ(seeded.code, 0) << seeded.err;
        Outcome rival = on(*storage, {"admin", "create-account", "rival"});
        ASSERT_EQ(rival.code, 0) << rival.err;
        ASSERT_EQ(on(*storage, {"admin", "project", "900", "--account", "rival", "--name", "Rival"}).code, 0);
    }

    std::vector<std::vector<std::string>> reads = {
        {"admin", "list", "accounts", "--json"},
        {"admin", "list", "projects", "--json"},
        {"admin", "list", "projects"},
        {"admin", "list", "placements", "--json"},
        {"admin", "list", "creatives", "--json"},
        {"admin", "list", "placements", "37"},
        {"admin", "show", "37"},
        {"admin", "show", "37", "--json"},
        {"admin", "show", "102", "--json"},
        {"admin", "show", "900"},
    };
    auto expectAlike = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const auto& args : reads) {
            SCOPED_TRACE(args[1] + " " + args[2] + (args.size() > 3 ? " " + args[3] : ""));
            const Outcome a = on(sqlite, args), b = on(postgres, args);
            EXPECT_EQ(a.code, 0) << a.err;
            EXPECT_EQ(b.code, 0) << b.err;
            EXPECT_NE(a.out.size(), 0u);
            EXPECT_EQ(a.out, b.out);
        }
    };
    expectAlike("seeded");
    EXPECT_NE(on(postgres, {"admin", "list", "projects", "--json"}).out.find("\"name\": \"Rival\""), std::string::npos);

    // Each removal: done once through both (same answer), then again (the same refusal).
    const std::vector<std::vector<std::string>> removals = {
        {"admin", "delete", "placement", "37", "Google", "MainMenu"},
        {"admin", "remove", "interval", "37", "Apple"},
        {"admin", "delete", "creative", "101", "1", "101/icon.png"},
        {"admin", "delete", "project", "103"},
        {"admin", "delete", "project", "900"},
        {"admin", "delete", "account", "rival"},
    };
    for (const auto& args : removals) {
        SCOPED_TRACE(args[2]);
        for (int round = 0; round < 2; ++round) {
            const Outcome a = on(sqlite, args), b = on(postgres, args);
            EXPECT_EQ(a.code, round == 0 ? 0 : 1) << a.err;
            EXPECT_EQ(b.code, a.code) << b.err;
            EXPECT_EQ(b.out, a.out);
            EXPECT_EQ(b.err, a.err);
        }
    }
    const Outcome owner = on(postgres, {"admin", "delete", "account", "demo"});
    EXPECT_EQ(owner.code, 1);
    EXPECT_NE(owner.err.find("account demo still has projects 37, 101, 102; delete them first"), std::string::npos) << owner.err;
    std::erase_if(reads, [](const std::vector<std::string>& args) { return args.back() == "900"; }); // removed
    expectAlike("after the removals");
}

} // namespace
