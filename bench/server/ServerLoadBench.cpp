// The product server under wrk on 127.0.0.1: "pb/fetchproject.php" against a bare cpp-httplib
// handler answering a fixed text, in the same run (ratio = server / bare requests per second,
// p99 latency of both and p99_ratio = server / bare), with the bench's settings and with the
// executable's defaults; the same server on PostgreSQL (a throwaway local cluster reached by its
// Unix socket) beside SQLite and the bare handler; and the resident memory before and after an
// overload of a server with a small queue. Needs Debian's wrk on PATH, and PostgreSQL for the
// PostgreSQL figure (skipped without it).
//
//   bench_server --benchmark_enable_random_interleaving=true --benchmark_repetitions=3

#include "server/AdminTool.h"
#include "server/PostgresStorage.h"
#include "server/ProductServer.h"
#include "server/SqliteStorage.h"
#include "tests/server/PostgresCluster.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

namespace {

constexpr int kSeconds = 10;
// wrk runs with four threads, so this gives 16 connections per thread.
constexpr int kConnections = 64;

// A field stays 0 when its line is not found in wrk's output, so a run that failed to start shows
// as zeros and not as an exception.
struct WrkResult {
    double requestsPerSecond = 0;
    double p99Ms = 0;
    double non2xx = 0;
    double total = 0;
};

// Milliseconds pass through unchanged: 250 us becomes 0.25 and 1.2 s becomes 1200.
double toMs(double value, const std::string& unit) {
    if (unit == "us") return value / 1000;
    if (unit == "s") return value * 1000;
    return value;
}

// Runs wrk as a child process and blocks until it ends, then picks the figures out of its text
// report. The --latency flag is needed for the percentile lines that hold the p99, and error
// output is merged in so that it does not mix with the benchmark's table.
WrkResult wrk(const std::string& url, const std::filesystem::path& script, int connections, int seconds) {
    std::string cmd = "wrk -t4 -c" + std::to_string(connections) + " -d" + std::to_string(seconds) +
                      "s --latency --timeout 5s -s " + script.string() + " " + url + " 2>&1";
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        std::array<char, 4096> buffer;
        while (std::fgets(buffer.data(), buffer.size(), p)) out += buffer.data();
        ::pclose(p);
    }
    WrkResult r;
    std::smatch m;
    if (std::regex_search(out, m, std::regex(R"(Requests/sec:\s+([0-9.]+))"))) r.requestsPerSecond = std::stod(m[1]);
    if (std::regex_search(out, m, std::regex(R"(99%\s+([0-9.]+)(us|ms|s))"))) r.p99Ms = toMs(std::stod(m[1]), m[2]);
    // wrk prints this line only when there were such answers, so a missing line rightly leaves 0.
    if (std::regex_search(out, m, std::regex(R"(Non-2xx or 3xx responses:\s+([0-9]+))"))) r.non2xx = std::stod(m[1]);
    if (std::regex_search(out, m, std::regex(R"(([0-9]+) requests in)"))) r.total = std::stod(m[1]);
    return r;
}

// Reads the memory of this process. The servers run on threads inside it and are counted, while
// wrk is a child process and is not. The kernel gives the figure in kB and stod stops at the unit:
// "51200 kB" becomes 50.
double residentMiB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// One seeded server and one bare handler, both on 127.0.0.1, for the whole program.
struct Servers {
    std::filesystem::path dir;
    // Declared before the servers that use it, so it is destroyed after them.
    std::unique_ptr<server::SqliteStorage> storage;
    std::unique_ptr<server::ProductServer> product;
    std::thread productThread;
    // The executable's defaults: queue 64, an access log line per request (to a file here).
    std::unique_ptr<server::ProductServer> defaults;
    std::thread defaultsThread;
    httplib::Server bare;
    std::thread bareThread;
    int barePort = 0;
    std::filesystem::path postScript, bareScript;

    // The order matters: seeding yields the signature the request body needs, and each server is
    // bound before its thread starts to listen. The constructor returns once all three servers run
    // or the wait at the end gives up.
    Servers() {
        // /dev/shm is held in memory, so where it exists the disk stays out of the figures.
        const std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm"
                                                                               : std::filesystem::temp_directory_path();
        dir = base / ("hr_bench_server_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        storage = std::make_unique<server::SqliteStorage>(dir / "server.db");
        std::ostringstream out, err;
        server::AdminTool(*storage, dir / "creatives", out, err).seed(HR_DEMO_DATA);
        // Relies on the form of the seed's output: the signature is the 40 characters after the
        // first space.
        const std::string signature = out.str().substr(out.str().find(' ') + 1, 40);

        server::ServerOptions options;
        // Port 0 lets the system pick a free port, which productUrl asks for later.
        options.port = 0;
        options.accessLog = false;
        options.logRefusals = false;
        // The same number of workers as the bare handler's pool, so the ratio compares the work
        // per request. The queue of 256 has room for all 64 connections.
        options.workers = 8;
        options.queue = 256;
        product = std::make_unique<server::ProductServer>(*storage, options);
        product->bind();
        productThread = std::thread([this] { product->listen(); });

        // Workers and queue are left unset, since this server is meant to show the defaults. It
        // shares the storage with the first one.
        server::ServerOptions defaultOptions;
        defaultOptions.port = 0;
        defaultOptions.accessLogFile = dir / "access.log";
        defaultOptions.logRefusals = false;
        defaults = std::make_unique<server::ProductServer>(*storage, defaultOptions);
        defaults->bind();
        defaultsThread = std::thread([this] { defaults->listen(); });

        bare.new_task_queue = [] { return new httplib::ThreadPool(8); };
        bare.set_tcp_nodelay(true); // same socket settings as the product server
        bare.Post("/fixed", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(
                R"({"CampaignOverride":3,"CampaignType":0,"EnableLog":true,"ShowAds":true,"ShowCrossPromo":true,"TestAds":true})",
                "application/json");
        });
        // The port is known as soon as this returns; listen_after_bind needs the bind to have been
        // done.
        barePort = bare.bind_to_any_port("127.0.0.1");
        bareThread = std::thread([this] { bare.listen_after_bind(); });

        const std::string form = "ProjectId=37&Signature=" + signature + "&Version=1.0.0&Platform=Google";
        postScript = dir / "post.lua";
        // The stream is a temporary, so the script is written out and closed at the end of this
        // statement, before wrk reads it.
        std::ofstream(postScript) << "wrk.method = \"POST\"\nwrk.body = \"" << form
                                  << "\"\nwrk.headers[\"Content-Type\"] = \"application/x-www-form-urlencoded\"\n";
        // The bare handler gets the same POST body, so both sides receive equal requests.
        bareScript = postScript;
        // Waits at most about a second (500 times 2 ms) and then goes on regardless.
        for (int i = 0; i < 500 && !(product->isRunning() && defaults->isRunning() && bare.is_running()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // listen blocks its thread, so each server is stopped before the join. The folder goes last,
    // when nothing serves from it any more.
    ~Servers() {
        product->stop();
        defaults->stop();
        bare.stop();
        productThread.join();
        defaultsThread.join();
        bareThread.join();
        std::filesystem::remove_all(dir);
    }
    std::string productUrl(bool withDefaults = false) const {
        return "http://127.0.0.1:" + std::to_string((withDefaults ? defaults : product)->port()) + "/pb/fetchproject.php";
    }
    std::string bareUrl() const { return "http://127.0.0.1:" + std::to_string(barePort) + "/fixed"; }
};

// Built on the first call, so no server starts until a case asks for one, and torn down at program
// exit.
Servers& servers() {
    static Servers s;
    return s;
}

// The same seeded server on a PostgreSQL database; nullptr (and why) without a cluster.
struct PostgresServer {
    std::unique_ptr<server::PostgresStorage> storage;
    std::unique_ptr<server::ProductServer> product;
    std::thread thread;
    std::filesystem::path script;

    // Uses the same options as the SQLite server without logs, so that the storage is what
    // differs. It seeds its own database and reads the signature from that seed's output; the
    // creatives get a separate folder next to the first server's.
    explicit PostgresServer(server::test::PostgresCluster& cluster, const std::filesystem::path& dir) {
        storage = std::make_unique<server::PostgresStorage>(cluster.freshDatabase());
        std::ostringstream out, err;
        server::AdminTool(*storage, dir / "creatives-pg", out, err).seed(HR_DEMO_DATA);
        const std::string signature = out.str().substr(out.str().find(' ') + 1, 40);
        server::ServerOptions options;
        options.port = 0;
        options.accessLog = false;
        options.logRefusals = false;
        options.workers = 8;
        options.queue = 256;
        product = std::make_unique<server::ProductServer>(*storage, options);
        product->bind();
        thread = std::thread([this] { product->listen(); });
        script = dir / "post-pg.lua";
        std::ofstream(script) << "wrk.method = \"POST\"\nwrk.body = \"ProjectId=37&Signature=" << signature
                              << "&Version=1.0.0&Platform=Google\"\nwrk.headers[\"Content-Type\"] = "
                                 "\"application/x-www-form-urlencoded\"\n";
        for (int i = 0; i < 500 && !product->isRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The thread must be joined here, because destroying a joinable std::thread ends the program.
    ~PostgresServer() {
        product->stop();
        thread.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(product->port()) + "/pb/fetchproject.php"; }
};

PostgresServer* postgresServer() {
    // The result is kept even when it is nullptr, so the cluster is asked for once. Calling
    // servers() in here completes that object first, so it is destroyed later and its folder
    // outlives this server.
    static std::unique_ptr<PostgresServer> s = [] {
        server::test::PostgresCluster* cluster = server::test::PostgresCluster::shared();
        return cluster ? std::make_unique<PostgresServer>(*cluster, servers().dir) : nullptr;
    }();
    return s.get();
}

// Argument 0: queue 256 and no log; 1: the executable's defaults (queue 64, access log).
void BM_FetchProjectAgainstBareHandler(benchmark::State& state) {
    Servers& s = servers();
    WrkResult bare, product;
    for (auto _ : state) {
        // The runs follow one another, so the two servers do not compete for the processor.
        bare = wrk(s.bareUrl(), s.bareScript, kConnections, kSeconds);
        product = wrk(s.productUrl(state.range(0) == 1), s.postScript, kConnections, kSeconds);
        // The time reported is the nominal length of the two runs, 20 s; the results are in the
        // counters.
        state.SetIterationTime(2.0 * kSeconds);
    }
    // Here a higher value is worse, while for "ratio" a higher one is better. Both give 0 when the
    // bare run has no figure.
    state.counters["p99_ratio"] = bare.p99Ms > 0 ? product.p99Ms / bare.p99Ms : 0;
    state.counters["server_rps"] = product.requestsPerSecond;
    state.counters["bare_rps"] = bare.requestsPerSecond;
    state.counters["ratio"] = bare.requestsPerSecond > 0 ? product.requestsPerSecond / bare.requestsPerSecond : 0;
    state.counters["server_p99_ms"] = product.p99Ms;
    state.counters["bare_p99_ms"] = bare.p99Ms;
    // wrk counts error answers as requests too, so server_rps is only meaningful while this stays
    // at 0.
    state.counters["server_non2xx"] = product.non2xx;
}
// One iteration is forced, as the library would otherwise choose the count itself; use repetitions
// to see the spread.
BENCHMARK(BM_FetchProjectAgainstBareHandler)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The three in one iteration: PostgreSQL against the bare handler and against SQLite.
void BM_FetchProjectOnPostgresAgainstSqliteAndBare(benchmark::State& state) {
    Servers& s = servers();
    PostgresServer* pg = postgresServer();
    if (!pg) {
        // Without a cluster the case is reported as skipped with the reason, and the other cases
        // still run.
        state.SkipWithError(("no PostgreSQL cluster: " + server::test::PostgresCluster::skipReason()).c_str());
        return;
    }
    WrkResult bare, sqlite, postgres;
    for (auto _ : state) {
        bare = wrk(s.bareUrl(), s.bareScript, kConnections, kSeconds);
        sqlite = wrk(s.productUrl(), s.postScript, kConnections, kSeconds);
        postgres = wrk(pg->url(), pg->script, kConnections, kSeconds);
        state.SetIterationTime(3.0 * kSeconds);
    }
    state.counters["bare_rps"] = bare.requestsPerSecond;
    state.counters["sqlite_rps"] = sqlite.requestsPerSecond;
    state.counters["pg_rps"] = postgres.requestsPerSecond;
    // With 50,000 requests per second bare, 40,000 on SQLite and 30,000 on PostgreSQL, pg_ratio is
    // 0.6, pg_vs_sqlite 0.75 and sqlite_ratio 0.8.
    state.counters["pg_ratio"] = bare.requestsPerSecond > 0 ? postgres.requestsPerSecond / bare.requestsPerSecond : 0;
    state.counters["pg_vs_sqlite"] = sqlite.requestsPerSecond > 0 ? postgres.requestsPerSecond / sqlite.requestsPerSecond : 0;
    state.counters["sqlite_ratio"] = bare.requestsPerSecond > 0 ? sqlite.requestsPerSecond / bare.requestsPerSecond : 0;
    state.counters["pg_p99_ms"] = postgres.p99Ms;
    state.counters["sqlite_p99_ms"] = sqlite.p99Ms;
    state.counters["bare_p99_ms"] = bare.p99Ms;
    state.counters["pg_non2xx"] = postgres.non2xx;
}
BENCHMARK(BM_FetchProjectOnPostgresAgainstSqliteAndBare)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// 1024 connections against 2 workers and a queue of 8: the overflow must be answered 503 and
// the memory must not grow with the number of waiting connections.
void BM_OverloadMemory(benchmark::State& state) {
    Servers& s = servers();
    server::ServerOptions options;
    options.port = 0;
    options.accessLog = false;
    options.logRefusals = false;
    options.workers = 2;
    options.queue = 8;
    // A server of its own on the shared storage, so the seeded project and the existing script
    // work here too.
    server::ProductServer small(*s.storage, options);
    small.bind();
    std::thread t([&] { small.listen(); });
    for (int i = 0; i < 500 && !small.isRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const std::string url = "http://127.0.0.1:" + std::to_string(small.port()) + "/pb/fetchproject.php";
    double before = 0, after = 0;
    WrkResult r;
    for (auto _ : state) {
        before = residentMiB();
        // Two workers and eight queue places cover 10 of the 1024 connections, which leaves the
        // rest as overflow.
        r = wrk(url, s.postScript, 1024, 5);
        // Read while the small server is still up, so memory it holds on to is included.
        after = residentMiB();
        state.SetIterationTime(5);
    }
    // Stopped and joined before the count of refusals is read, and before the server that the
    // thread refers to goes out of scope.
    small.stop();
    t.join();
    state.counters["rss_before_MiB"] = before;
    state.counters["rss_after_MiB"] = after;
    state.counters["requests"] = r.total;
    state.counters["answered_503"] = static_cast<double>(small.rejectedCount());
    state.counters["p99_ms"] = r.p99Ms;
}
BENCHMARK(BM_OverloadMemory)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
