// The cache under the data folder: freshness by age, removal of titles no longer promoted, and
// creative links that try to leave their title's folder.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <map>
#include <set>

#include "CannedServer.h"
#include "CrossPromoFixture.h"
#include "crosspromo/PelworthCache.h"
#include "crosspromo/PelworthURLs.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/storage/Files.h"
#include "framework/core/PBSettings.h"

namespace crosspromo::test {
namespace {

namespace fs = std::filesystem;

// A file that can't be read yields a marker text, so a comparison fails with a readable message
// instead of an exception.
std::string bytesOf(const fs::path& p) { return engine::readFile(p).value_or("<missing>"); }

// Binary mode keeps the bytes exactly as given, and the temporary stream is closed on return, so
// the file can be read or aged at once.
void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Moves the modification time back from now. Hours may be fractional: 1.5 becomes 5400 seconds,
// then the file clock's own ticks.
void age(const fs::path& p, double hours) {
    fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::duration_cast<fs::file_time_type::duration>(
                                                                  std::chrono::duration<double, std::ratio<3600>>(hours)));
}

class PelworthAdsCacheTest : public CrossPromoFixture {
protected:
    // Only icons: exactly one file, the current icon title's, is asked for.
    void onlyIcons() {
        // Every kind is set explicitly because the host treats a missing entry as enabled.
        for (AdTypes k : kAllKinds) host_->enabled[k] = k == AdTypes::ICON;
    }
};

TEST_F(PelworthAdsCacheTest, AFileIsReusedBelow168HoursAndFetchedAgainFromThere) {
    onlyIcons();
    // The seed decides which title's icon comes up first. The same seed is set again before each
    // restart, so that every round looks at the same file.
    engine::Random::seed(11);
    ASSERT_TRUE(startAndWaitReady());
    // CurrentTitle gives an index into adData. The link is relative, and names the same file under
    // the server's store and the game's data folder.
    const std::string link = ads_->adData[static_cast<std::size_t>(*ads_->CurrentTitle(AdTypes::ICON))].iconFileLink;
    const std::string original = bytesOf(data() / link);
    // The server's copy now differs from the cached one, so the bytes found later tell whether the
    // file was reused or fetched.
    write(store() / link, "new icon bytes");
    // The limit is 168 hours, seven days, and belongs to the stale side: 167 keeps the original
    // bytes, while 168 brings in the new ones.
    for (auto [hours, fetched] : {std::pair{1.0, false}, {167.0, false}, {168.0, true}, {400.0, true}}) {
        SCOPED_TRACE(hours);
        // An earlier round may have replaced the file, so the original is put back. Ageing has to
        // follow, because writing sets the modification time to now.
        write(data() / link, original);
        age(data() / link, hours);
        // A new component has to make the freshness decision from scratch; the server keeps
        // running, so startAndWaitReady doesn't start another.
        engine::GameObject::destroyImmediate(object_);
        ads_ = {};
        makeAds();
        engine::Random::seed(11); // the same title is current again
        ASSERT_TRUE(startAndWaitReady());
        run(0.2);
        EXPECT_EQ(bytesOf(data() / link), fetched ? "new icon bytes" : original);
    }
    EXPECT_TRUE(PelworthAds::IsFileFresh(167.99));
    EXPECT_FALSE(PelworthAds::IsFileFresh(168));
}

TEST_F(PelworthAdsCacheTest, FoldersOfTitlesNoLongerPromotedGoAndNothingElse) {
    const fs::path outside = root() / "outside";
    write(outside / "precious.txt", "keep me");
    write(data() / "102" / "icon.png", "cached before 102 was dropped");
    write(data() / "42" / "sub" / "x.png", "stale");
    // Folder names are compared as numbers, so leading zeros don't save a folder from removal.
    write(data() / "0042" / "x.png", "also 42");
    write(data() / "cache" / "x", "not a title");
    // Only folders and links named like a title are removed; a plain file with such a name stays.
    write(data() / "7", "a file named like a title");
    write(data() / "101" / "old.png", "still promoted");
    fs::create_directory_symlink(outside, data() / "77");
    // This drops 102 from the seeded titles 101, 102 and 103. It comes before the start, so the
    // component's first fetch already sees the shorter list.
    storage_->saveCrossPromoted(37, {101, 103});
    onlyIcons();
    ASSERT_TRUE(startAndWaitReady());
    // symlink_status looks at the entry itself. A plain exists would follow the link 77 and report
    // on its target instead.
    for (const char* gone : {"102", "42", "0042", "77"}) EXPECT_FALSE(fs::exists(fs::symlink_status(data() / gone))) << gone;
    for (const char* kept : {"cache/x", "7", "101/old.png"}) EXPECT_TRUE(fs::exists(data() / kept)) << kept;
    EXPECT_EQ(bytesOf(outside / "precious.txt"), "keep me") << "a link is removed, never what it points at";
}

TEST_F(PelworthAdsCacheTest, AnEmptyTitleListRemovesEveryTitleFolder) {
    write(data() / "101" / "icon.png", "x");
    // A negative number also counts as a title name, so this folder has to go as well.
    write(data() / "-3" / "icon.png", "x");
    write(data() / "SavedGame.json", "{}");
    storage_->saveCrossPromoted(37, {});
    startServer();
    engine::LogCapture log;
    PelworthAds& ads = makeAds();
    ads.Initialize();
    // Only initialisation is awaited. With no titles there is nothing to become ready, and
    // startAndWaitReady would run into its time limit.
    ASSERT_TRUE(runUntil([&] { return ads.isInitialized; }));
    EXPECT_TRUE(log.contains("No Ids Fetched. Please check the server"));
    EXPECT_FALSE(fs::exists(data() / "101"));
    EXPECT_FALSE(fs::exists(data() / "-3"));
    EXPECT_TRUE(fs::exists(data() / "SavedGame.json"));
}

TEST_F(PelworthAdsCacheTest, OversizedOrHalfWrittenDownloadsAreNeverTakenAsCached) {
    CannedServer canned;
    // The base URL reply points back at this same server, so the creative requests that follow
    // arrive here too.
    canned.answer("/utilities/fetchBaseURLs.php", canned.base());
    // The reply is two JSON documents separated by a newline: the ids first, then the details of
    // each project.
    canned.answer("/pelworthads/scripts/fetchcpproject.php", R"({"Data":[{"Id":101}]})"
                                                             "\n"
                                                             R"({"Data":[{"Project":101,"PromoMessage":"Go"}]})");
    canned.answer(
        "/pelworthads/scripts/fetchcpadurl.php",
        R"({"Data":[{"Name":"V","Project":101,"AdType":1,"FileLink":"101/icon.png","DownloadLink":"https://x.example/v"}]})");
    PBSettings::SetServerBaseURL(canned.base());
    onlyIcons();
    // The limit is static and shared by all components, so it is saved here and restored before
    // the second half, which needs a normal download to pass.
    const std::size_t limit = PelworthAds::DownloadMaxBytes;

    // Larger than the limit: refused whole, nothing on disk, not ready.
    canned.anyCreative(std::string(4096, 'x'));
    PelworthAds::DownloadMaxBytes = 1024;
    {
        engine::LogCapture log;
        PelworthAds& ads = makeAds();
        ads.Initialize();
        // Readiness must not come, so there is no condition to wait for; half a second of wall
        // time gives the download its chance to be refused.
        settle(0.5);
        EXPECT_TRUE(ads.isInitialized);
        EXPECT_FALSE(ads.isIconAdReady);
        EXPECT_TRUE(log.contains("Ads download Failed."));
        EXPECT_FALSE(fs::exists(data() / "101" / "icon.png"));
        engine::GameObject::destroyImmediate(object_);
        ads_ = {};
    }
    PelworthAds::DownloadMaxBytes = limit;

    // The temp file of a write that died half-way (its process is gone) is not the icon, and goes.
    const fs::path leftover = data() / "101" / ".icon.png.tmp999999-1";
    // The leftover lies in the title's own folder, beside the place where the finished icon
    // belongs. The restart must both ignore it as a cached icon and delete it.
    write(leftover, "half an ic");
    canned.anyCreative("the whole icon");
    PelworthAds& ads = makeAds();
    ads.Initialize();
    ASSERT_TRUE(runUntil([&] { return ads.isIconAdReady; }));
    EXPECT_EQ(bytesOf(data() / "101" / "icon.png"), "the whole icon");
    EXPECT_FALSE(fs::exists(leftover));
}

TEST_F(PelworthAdsCacheTest, ATitleFolderThatIsALinkIsNeverWrittenThrough) {
    const fs::path outside = root() / "outside";
    fs::create_directories(outside);
    // The link exists before the component starts, so the very first download for title 101
    // already meets it.
    fs::create_directory_symlink(outside, data() / "101");
    onlyIcons();
    startServer();
    engine::LogCapture log;
    PelworthAds& ads = makeAds();
    ads.Initialize();
    ASSERT_TRUE(runUntil([&] { return ads.isInitialized; }));
    // The order of IconAds is shuffled, so title 101 may sit at any position. Requesting every
    // position in turn makes sure that both the linked folder and the ordinary ones are tried.
    for (std::size_t i = 0; i < ads.IconAds.size(); ++i) {
        ads.currentIcon = static_cast<int32_t>(i);
        ads.RequestIconAd();
        settle(0.2);
    }
    EXPECT_TRUE(log.contains("project folder is a link"));
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_TRUE(fs::is_regular_file(data() / "102" / "icon.png")) << "the other titles are fetched as usual";
}

// A hundred links a hostile or broken server could send; built from patterns so each kind of
// escape appears at several depths and spellings.
std::vector<std::string> hostileLinks() {
    // The pieces add up to exactly 100: six depths of six links make 36, the fixed list adds 36,
    // then come three with a NUL, four long names and one long climb, which is 80. The last loop
    // fills in the other 20.
    std::vector<std::string> links;
    for (int depth = 1; depth <= 6; ++depth) {
        std::string up;
        for (int i = 0; i < depth; ++i) up += "../";
        links.push_back(up + "x.png");
        links.push_back("101/" + up + "x.png");
        links.push_back("101/out/" + up + "x.png");
        links.push_back("101/%2e%2e/" + up + "x.png");
        links.push_back("101/..%2f" + up + "x.png");
        // Backslashes with a growing run of dots: depth 2 gives 101\..\x.png, which is a climb
        // only where a backslash separates folders.
        links.push_back("101\\" + std::string(static_cast<std::size_t>(depth), '.') + "\\x.png");
    }
    for (const char* s : {"/etc/passwd",
                          "//x.png",
                          "/101/x.png",
                          "/tmp/x.png",
                          "C:/x.png",
                          "file:///etc/passwd",
                          "http://evil.example/x.png",
                          "101/x.png?../../x",
                          "101/x.png#../x",
                          "101/x:y.png",
                          "102/x.png",
                          "1010/x.png",
                          "10/x.png",
                          "-101/x.png",
                          "101",
                          "101/",
                          "101/.",
                          "101/..",
                          "./101/x.png",
                          "101/./x.png",
                          "101//x.png",
                          "101/x.png/..",
                          "101/out/x.png",
                          "101/out",
                          "101/lnk.png",
                          "101/out/../../outside/x.png",
                          "101/%00.png",
                          "101/x%2fy.png",
                          "%31%30%31/x.png",
                          "101/\n/x.png",
                          "101/\t.png",
                          "101/\x7f.png",
                          " /etc/passwd",
                          "101/x.png\r",
                          "",
                          "101/ .. /x.png"})
        links.emplace_back(s);
    // These can't go in the list above, because a C string ends at its first NUL. With the NUL at
    // 9, code that reads a C string sees 101/x.png, while the std::string still holds all 13
    // characters.
    for (std::size_t at : {4u, 5u, 9u}) {
        std::string nul = "101/x.png.png";
        nul[at] = '\0';
        links.push_back(nul);
    }
    // Even the shortest of these names is longer than the 255 bytes that common file systems allow
    // for one name.
    for (std::size_t n : {300u, 513u, 2000u, 70000u}) links.push_back("101/" + std::string(n, 'a') + ".png");
    links.push_back("101/" + std::string(300, 'a') + "/../../../x.png");
    while (links.size() < 100) links.push_back("101/" + std::string(links.size() % 7 + 1, '.') + "/" + "../x.png");
    return links;
}

// Every file under `dir` (links not followed) with its bytes.
std::map<fs::path, std::string> snapshot(const fs::path& dir) {
    // The iterator doesn't enter linked folders by default, but is_regular_file does follow a
    // link, so the loop also has to rule out linked files such as lnk.png.
    std::map<fs::path, std::string> files;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file() && !it->is_symlink()) files[it->path()] = bytesOf(it->path());
    return files;
}

TEST_F(PelworthAdsCacheTest, NoHostileCreativeLinkWritesOutsideItsTitlesFolder) {
    const std::vector<std::string> links = hostileLinks();
    ASSERT_EQ(links.size(), 100u);
    const fs::path outside = root() / "outside";
    write(outside / "target.png", "outside the cache");
    fs::create_directories(data() / "101");
    // Two traps inside the title's own folder: a linked folder and a linked file. A link through
    // either looks harmless as text and leaves the folder only once it is resolved.
    fs::create_directory_symlink(outside, data() / "101" / "out");
    fs::create_symlink(outside / "target.png", data() / "101" / "lnk.png");

    // Each link alone: refused, or inside the folder once resolved.
    const fs::path folder = fs::canonical(data() / "101");
    for (const std::string& link : links) {
        std::string why;
        std::optional<fs::path> p = PelworthCache::Resolve(data(), 101, link, &why);
        // A refusal must come with a reason. Not every link has to be refused, but an accepted one
        // must resolve to a path inside the folder.
        if (!p) {
            EXPECT_FALSE(why.empty());
            continue;
        }
        EXPECT_TRUE(PelworthCache::IsInside(folder, *p)) << link;
    }

    // And end to end: a server that answers every creative GET with bytes, whatever the path.
    CannedServer canned;
    nlohmann::json rows = nlohmann::json::array();
    // One ordinary icon row comes first; the rows under test all use the other ad type, and each
    // carries one link.
    rows.push_back(
        {{"Name", "V"}, {"Project", 101}, {"AdType", 1}, {"FileLink", "101/icon.png"}, {"DownloadLink", "https://x.example/v"}});
    for (const std::string& link : links)
        rows.push_back(
            {{"Name", "V"}, {"Project", 101}, {"AdType", 2}, {"FileLink", link}, {"DownloadLink", "https://x.example/v"}});
    canned.answer("/utilities/fetchBaseURLs.php", canned.base());
    canned.answer("/pelworthads/scripts/fetchcpproject.php", R"({"Data":[{"Id":101}]})"
                                                             "\n"
                                                             R"({"Data":[{"Project":101,"PromoMessage":"Go"}]})");
    // JSON escapes control characters, so a NUL or newline in a link reaches the component intact.
    // The replace handler makes dump substitute invalid UTF-8 instead of throwing.
    canned.answer("/pelworthads/scripts/fetchcpadurl.php",
                  nlohmann::json{{"Data", rows}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    canned.anyCreative("creative bytes");
    PBSettings::SetServerBaseURL(canned.base());
    for (AdTypes k : kAllKinds) host_->enabled[k] = k == AdTypes::INTERSTITIAL;

    // Taken after the traps and the target file are in place and before the component starts, so
    // every later difference comes from the run itself.
    const auto before = snapshot(root());
    engine::LogCapture quiet;
    PelworthAds& ads = makeAds();
    ads.Initialize();
    ASSERT_TRUE(runUntil([&] { return ads.isInitialized; }));
    // Asks 102 times, two more than there are links, with two frames after each request for the
    // work to move on.
    for (std::size_t i = 0; i < links.size() + 2; ++i) {
        ads.RequestInterstitialAd();
        run(0.1);
    }
    run(1);
    EXPECT_GT(canned.creativeHits(), 0) << "some links were fetched, so the cache's own checks were the guard";
    for (const auto& [path, bytes] : snapshot(root())) {
        auto old = before.find(path);
        // Files with unchanged bytes are passed over. A new file, or an old one with other
        // contents, must lie in the title's folder.
        if (old != before.end() && old->second == bytes) continue;
        EXPECT_TRUE(PelworthCache::IsInside(folder, path)) << "written outside the title's folder: " << path;
    }
    EXPECT_EQ(bytesOf(outside / "target.png"), "outside the cache");
    // The target file is still the only one there, so nothing was added through the linked folder
    // either.
    EXPECT_EQ(snapshot(outside).size(), 1u);
}

} // namespace
} // namespace crosspromo::test
