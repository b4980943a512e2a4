/*
 * Builds a complete world for each test: a temporary folder with a seeded database, a server
 * thread, an engine stepped by hand and the ads component. SetUp prepares the folder, database and
 * global settings, but the server and component start only when a test asks, so it can change the
 * stored data first. The waiting helpers then alternate between network activity and engine frames
 * until a condition or time limit is met. TearDown takes everything apart from the component
 * inwards and puts back the globals that later tests would inherit.
 */
#include "CrossPromoFixture.h"

#include <stdlib.h>

#include <chrono>
#include <sstream>

#include "crosspromo/PelworthURLs.h"
#include "engine/core/Resources.h"
#include "engine/http/HttpClient.h"
#include "engine/native/NativeServices.h"
#include "engine/storage/DataFolder.h"
#include "engine/time/Time.h"
#include "framework/core/PBSettings.h"
#include "framework/core/SharedUtils.h"
#include "server/AdminTool.h"

namespace crosspromo::test {

namespace fs = std::filesystem;

int RecordingHost::displaysOf(AdTypes t) const {
    int n = 0;
    for (const auto& d : displays) n += d.first == t;
    return n;
}

void CrossPromoFixture::SetUp() {
    std::string pattern = (fs::temp_directory_path() / "hr_crosspromo_XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable buffer, and the real
    // folder name is known only after the call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::create_directories(data());
    storage_ = std::make_unique<server::SqliteStorage>(dir_ / "server.db");
    std::ostringstream out, err;
    server::AdminTool admin(*storage_, store(), out, err);
    ASSERT_EQ(admin.seed(HR_DEMO_DATA), 0) << err.str();
    std::istringstream lines(out.str());
    std::string name;
    // Seeding prints the name and then the signature as the first two words of its output; the
    // name check below catches a change in that order.
    lines >> name >> signature_;
    ASSERT_EQ(name, "demo");

    // These settings are static and outlive a test, so each one is set afresh here rather than
    // trusted to hold its default.
    engine::DataFolder::setPath(data());
    engine::NativeServices::reset();
    engine::Time::setTimeScale(1);
    PBSettings::ResetInstance();
    SharedUtils::Signature = signature_;
    SharedUtils::ProjectID = 37;
    SharedUtils::Platform = Platforms::Google;
    SharedUtils::Brand = Brands::Amberfield;
    SharedUtils::Category = ProjectCategory::Simulation;
    SharedUtils::GameOrientation = Orientation::Landscape;
    SharedUtils::EnableLogs = true;
    PelworthURLs::AD_BASE.clear();
}

void CrossPromoFixture::TearDown() {
    // The component goes first, while the server it talks to still exists. The server is then
    // stopped and its thread joined before the object is freed, and the storage goes last because
    // the server was built on a reference to it.
    if (object_) engine::GameObject::destroyImmediate(object_);
    if (server_) server_->stop();
    if (serverThread_.joinable()) serverThread_.join();
    server_.reset();
    storage_.reset();
    engine::Time::setTimeScale(1);
    SharedUtils::Signature.clear();
    PelworthURLs::AD_BASE.clear();
    PBSettings::ResetInstance();
    // The error code overload keeps a failed clean-up from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

void CrossPromoFixture::startServer() {
    server::ServerOptions options;
    // Port 0 lets the system pick a free port; the base URL below is built from the one actually
    // bound.
    options.port = 0;
    options.creativeDir = store();
    options.accessLog = false;
    options.logRefusals = false;
    server_ = std::make_unique<server::ProductServer>(*storage_, options);
    ASSERT_GT(server_->bind(), 0);
    serverThread_ = std::thread([this] { server_->listen(); });
    // Waits at most 400 times 5 ms, about two seconds, for the thread to begin listening.
    for (int i = 0; i < 400 && !server_->isRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    PBSettings::SetServerBaseURL("http://127.0.0.1:" + std::to_string(server_->port()) + "/");
}

PelworthAds& CrossPromoFixture::makeAds() {
    object_ = engine::GameObject::create("AdHarbor");
    PelworthAds& ads = object_->addComponent<PelworthAds>();
    ads.SetHost(host_);
    ads_ = ads.handleAs<PelworthAds>();
    return ads;
}

bool CrossPromoFixture::startAndWaitReady() {
    // A server or component the test has already set up is used as it is, which lets a test
    // restart the component against the same server.
    if (!server_) startServer();
    PelworthAds& ads = ads_ ? *ads_ : makeAds();
    ads.Initialize();
    return runUntil([this] { return allEnabledReady(); });
}

bool CrossPromoFixture::runUntil(const std::function<bool()>& cond) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        engine::HttpClient::current().waitForActivity(5);
        // Each pass moves the engine by 0.05 s however long the socket wait took, so 20 passes
        // make one engine second whatever the wall clock says.
        engine_.step(1.0 / 20);
    }
    return true;
}

// Meant for outcomes with no condition to wait for, such as a download that must not succeed.
void CrossPromoFixture::settle(double wallSeconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    while (std::chrono::steady_clock::now() < end) {
        engine::HttpClient::current().waitForActivity(5);
        engine_.step(1.0 / 20);
    }
}

// Unlike settle, this doesn't wait for sockets between frames: run(0.2) is simply four frames.
void CrossPromoFixture::run(double seconds) { engine_.runFor(seconds, 1.0 / 20); }

bool CrossPromoFixture::ready(const PelworthAds& a, AdTypes kind) {
    switch (kind) {
    case AdTypes::ICON: return a.isIconAdReady;
    case AdTypes::BANNER: return a.isBannerAdReady;
    case AdTypes::INTERSTITIAL: return a.isInterstitialAdReady;
    case AdTypes::INTERSTITIALVIDEO: return a.isInterstitialVideoAdReady;
    case AdTypes::VIDEO: return a.isVideoAdReady;
    case AdTypes::NATIVE: return a.isNativeAdReady;
    case AdTypes::NATIVEVIDEO: return a.isNativeVideoAdReady;
    default: return false;
    }
}

bool CrossPromoFixture::allEnabledReady() const {
    const PelworthAds* a = ads_.get();
    if (!a || !a->isInitialized) return false;
    // Kinds the host has switched off are skipped, as they may never become ready.
    for (AdTypes k : kAllKinds)
        if (host_->IsAdEnabled(k) && !ready(*a, k)) return false;
    return true;
}

void CrossPromoFixture::addCreative(int64_t project, AdTypes kind, const std::string& link, const std::string& source) {
    // The file is in place before the row that names it is added, so a running server can't hand
    // out a link whose file is still to come.
    fs::create_directories((store() / link).parent_path());
    fs::copy_file(store() / source, store() / link, fs::copy_options::overwrite_existing);
    storage_->addCreative({project, static_cast<int32_t>(kind), link});
}

} // namespace crosspromo::test
