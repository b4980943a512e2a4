/*
 * Exercises the console's password hashing, sign-in limits, web pages and user command, first as
 * plain calls and then through a running console over HTTP. The PasswordHash and SignInLimiter
 * tests need no server, while the rest share the StudioFixture, which supplies the HTTP client,
 * the storage, the audit store and the game-side server. A typical console test signs in to get a
 * session cookie and a form token, posts a form with both, then checks the status and what was
 * stored. Several go on to call the game's own handler, so a change counts as done once the game's
 * answer shows it.
 */
#include "server/studio/ConsoleUserCommand.h"
#include "server/studio/PasswordHash.h"
#include "server/studio/SignInLimiter.h"

#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "StudioFixture.h"

namespace server::studio::test {
namespace {

// Two hashes of one password differ because each carries its own salt, yet both verify, since
// verify reads the salt and the iteration count back out of the stored string.
TEST(PasswordHash, MatchesOnlyItsOwnPasswordAndSaltsEachHash) {
    const std::string a = PasswordHash::make("correct horse battery", 2000);
    const std::string b = PasswordHash::make("correct horse battery", 2000);
    EXPECT_NE(a, b) << "the same password must not give the same hash";
    // rfind with start position 0 is a prefix test: it can match at index 0 and nowhere else. The
    // iteration count is part of the text, so older hashes keep verifying after the default
    // changes.
    EXPECT_EQ(a.rfind("pbkdf2-sha256$2000$", 0), 0u) << a;
    EXPECT_TRUE(PasswordHash::verify("correct horse battery", a));
    EXPECT_TRUE(PasswordHash::verify("correct horse battery", b));
    // The near misses differ in case, by a trailing space, or by being a prefix, so verify must
    // neither trim, fold case nor compare a shortened text.
    for (const char* wrong : {"correct horse batterY", "correct horse battery ", "", "correct horse"})
        EXPECT_FALSE(PasswordHash::verify(wrong, a)) << wrong;
    // The position equals the length of the scheme name, 13, which proves that the count follows
    // it directly. It also pins kIterations to 600000, so changing the constant means changing
    // this line.
    EXPECT_EQ(PasswordHash::make("x", PasswordHash::kIterations).find("$600000$"), std::string("pbkdf2-sha256").size());
}

// Each stored text breaks one part of a good hash, and the password given is the right one, so a
// false result can come from nothing but the damage. Verify has to return false here, not throw.
TEST(PasswordHash, RefusesDamagedOrWeakStoredHashes) {
    const std::string good = PasswordHash::make("correct horse battery", 2000);
    // The offsets follow from the layout. "pbkdf2-sha256$2000$" is 13 + 1 + 4 + 1 = 19 characters,
    // the salt is 32 hex digits at 19 to 50, a "$" sits at 51 and the digest starts at 52. A count
    // with another number of digits would shift all of these.
    const std::string salt = good.substr(19, 32), hash = good.substr(52);
    struct Case {
        const char* why;
        std::string stored;
    } cases[] = {
        {"empty", ""},
        {"other scheme", "sha1$2000$" + salt + "$" + hash},
        {"too few iterations", "pbkdf2-sha256$10$" + salt + "$" + hash},
        {"iterations not a number", "pbkdf2-sha256$2k$" + salt + "$" + hash},
        {"salt not hex", "pbkdf2-sha256$2000$zz" + salt.substr(2) + "$" + hash},
        {"short digest", "pbkdf2-sha256$2000$" + salt + "$" + hash.substr(0, 8)},
        {"missing part", "pbkdf2-sha256$2000$" + salt},
        {"extra part", good + "$00"},
    };
    for (const Case& c : cases) EXPECT_FALSE(PasswordHash::verify("correct horse battery", c.stored)) << c.why;
}

// An empty text means the password is acceptable; otherwise the text gives the reason for the
// refusal.
TEST(PasswordHash, NamesWhyAPasswordIsRefused) {
    EXPECT_NE(PasswordHash::weakness("short").find("at least 12"), std::string::npos);
    // This text has 14 characters, enough to pass the minimum of 12, so the newline is what gets
    // it refused.
    EXPECT_NE(PasswordHash::weakness("twelve chars\nx").find("control"), std::string::npos);
    EXPECT_NE(PasswordHash::weakness(std::string(300, 'a')).find("at most"), std::string::npos);
    EXPECT_EQ(PasswordHash::weakness("correct horse battery"), "");
}

// The time is passed in rather than read inside the limiter, which lets the test jump a whole
// window ahead without sleeping. A wait of zero means that an attempt is allowed.
TEST(SignInLimiter, LocksAnAddressOrANameAfterRepeatedFailuresUntilTheyAgeOut) {
    SignInLimiter limiter;
    const auto t0 = SignInLimiter::Clock::now();
    // The wait is checked before each failure is recorded, so the lock must not start until
    // kMaxFailures failures are in. One fewer still gives zero.
    for (std::size_t i = 0; i < SignInLimiter::kMaxFailures; ++i) {
        EXPECT_EQ(limiter.wait("10.0.0.1", "alice", t0).count(), 0) << i;
        limiter.failed("10.0.0.1", "alice", t0);
    }
    EXPECT_GT(limiter.wait("10.0.0.1", "alice", t0).count(), 0);
    EXPECT_GT(limiter.wait("10.0.0.1", "bob", t0).count(), 0) << "the address is locked for every name";
    EXPECT_GT(limiter.wait("10.0.0.2", "alice", t0).count(), 0) << "the name is locked from every address";
    // A fresh address with a fresh name stays open, which shows that the lock belongs to the two
    // keys and is not global.
    EXPECT_EQ(limiter.wait("10.0.0.2", "bob", t0).count(), 0);

    limiter.succeeded("alice");
    EXPECT_EQ(limiter.wait("10.0.0.2", "alice", t0).count(), 0) << "a good password clears the name";
    EXPECT_GT(limiter.wait("10.0.0.1", "carol", t0).count(), 0) << "but not the address";
    // The boundary is exact: a failure recorded at t0 no longer counts at t0 + kWindow.
    EXPECT_EQ(limiter.wait("10.0.0.1", "carol", t0 + SignInLimiter::kWindow).count(), 0) << "failures age out";
}

using Console = StudioFixture;

TEST_F(Console, SignsInWithTheRightPasswordIntoAStrictHttpOnlyCookie) {
    auto c = console();
    auto form = c.Get("/studio/signin");
    ASSERT_TRUE(form);
    // The sign-in form hands out a cookie and a hidden token, and the post sends back both from
    // the same response. A token taken from another fetch of the form would not belong to this
    // cookie.
    auto res = c.Post("/studio/signin", {{"Cookie", cookieOf(form, StudioConsole::kSignInCookie)}},
                      encode({{"csrf", csrfIn(form->body)}, {"user", kUser}, {"password", kPassword}}),
                      "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 303);
    const std::string line = setCookieLine(res, StudioConsole::kSessionCookie);
    for (const char* attribute : {"HttpOnly", "SameSite=Strict", "Path=/studio/"})
        EXPECT_NE(line.find(attribute), std::string::npos) << line;
    EXPECT_EQ(line.find("Secure"), std::string::npos) << "Secure only when set: this console speaks plain HTTP";
    // The session cookie is copied over by hand, so this request shows that the cookie alone opens
    // the page.
    auto page = c.Get("/studio/projects", {{"Cookie", cookieOf(res, StudioConsole::kSessionCookie)}});
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("Hashroom"), std::string::npos);
    EXPECT_NE(page->get_header_value("Content-Security-Policy").find("script-src 'self'"), std::string::npos);
}

// A wrong password and an unknown name give the same 401, so the status does not reveal which
// names exist.
TEST_F(Console, RefusesWrongPasswordsUnknownNamesAndFormsWithoutTheirToken) {
    int status = 0;
    EXPECT_EQ(signIn(kUser, "correct horse batterY", &status).first, "");
    EXPECT_EQ(status, 401);
    EXPECT_EQ(signIn("mallory", kPassword, &status).first, "");
    EXPECT_EQ(status, 401);

    auto c = console();
    // The name and password are right here, so the 403 can come only from the absent token and
    // cookie, and no session may be handed out.
    auto noToken = c.Post("/studio/signin", encode({{"user", kUser}, {"password", kPassword}}),
                          "application/x-www-form-urlencoded");
    EXPECT_EQ(noToken->status, 403);
    EXPECT_EQ(cookieOf(noToken, StudioConsole::kSessionCookie), "");
}

TEST_F(Console, LocksSignInAfterRepeatedFailuresEvenForTheRightPassword) {
    int status = 0;
    // The failures go through the real sign-in route, so they count against both the name and the
    // client address. After that the correct password is answered with 429 rather than a session.
    for (std::size_t i = 0; i < SignInLimiter::kMaxFailures; ++i) signIn(kUser, "wrong password!!", &status);
    EXPECT_EQ(signIn(kUser, kPassword, &status).first, "");
    EXPECT_EQ(status, 429);
}

TEST_F(Console, PagesNeedALiveSession) {
    auto [session, csrf] = signIn();
    ASSERT_FALSE(session.empty());
    auto c = console();
    // The first value stands for a visitor with no cookie, the second for a session cookie with a
    // 64-character value that no sign-in issued. Both must be treated alike.
    for (const std::string& cookie : {std::string(""), std::string(StudioConsole::kSessionCookie) + "=" + std::string(64, 'a')}) {
        for (const char* path :
             {"/studio/projects", "/studio/project?id=37", "/studio/accounts", "/studio/analytics", "/studio/audit"}) {
            auto res = c.Get(path, {{"Cookie", cookie}});
            ASSERT_TRUE(res) << path;
            // The client does not follow redirects, so the 303 and its target can be checked
            // directly.
            EXPECT_EQ(res->status, 303) << path;
            EXPECT_EQ(res->get_header_value("Location"), "/studio/signin") << path;
        }
    }
    auto out = postForm(session, "/studio/signout", {{"csrf", csrf}});
    EXPECT_EQ(out->status, 303);
    // The old cookie is sent again on purpose. Clearing it in the browser would not be enough to
    // pass: the server itself has to forget the session.
    EXPECT_EQ(c.Get("/studio/projects", {{"Cookie", session}})->status, 303) << "a signed-out cookie must not work again";
}

// The session cookie is valid throughout, so each refusal rests on the form token alone. A new
// form that changes something belongs in this table.
TEST_F(Console, RefusesEveryChangeWithoutTheSessionsFormToken) {
    auto [session, csrf] = signIn();
    ASSERT_FALSE(csrf.empty());
    struct Case {
        const char* path;
        Form form;
    } cases[] = {
        {"/studio/projects",
         {{"id", "41"}, {"name", "New"}, {"account", "studio"}, {"brand", "Amberfield"}, {"category", "Action"}}},
        {"/studio/project/placement",
         {{"id", "37"}, {"platform", "Google"}, {"placement", "MainMenu"}, {"type", "Both"}, {"use", "1"}}},
        {"/studio/project/promotext", {{"id", "37"}, {"message", "Play now"}}},
        {"/studio/accounts", {{"name", "other"}}},
        {"/studio/accounts/rotate", {{"name", "studio"}}},
        {"/studio/signout", {}},
    };
    for (const Case& c : cases) {
        for (const std::string& token : {std::string(""), std::string(64, '0')}) {
            Form form = c.form;
            // An empty token leaves the field out altogether, so the two rounds cover a missing
            // field and a wrong value of 64 zeros.
            if (!token.empty()) form.emplace_back("csrf", token);
            auto res = postForm(session, c.path, form);
            ASSERT_TRUE(res) << c.path;
            EXPECT_EQ(res->status, 403) << c.path << " token \"" << token << "\"";
            EXPECT_NE(res->body.find("security token"), std::string::npos) << c.path;
        }
    }
    // A 403 is not proof enough, since a handler could store first and refuse afterwards. These
    // checks look at the storage for traces of each refused form.
    EXPECT_FALSE(storage->projectAnyOwner(41));
    EXPECT_TRUE(storage->placements(37, "Google").empty());
    EXPECT_TRUE(storage->promoTexts(37).empty());
    EXPECT_FALSE(storage->accountByName("other"));
    EXPECT_EQ(storage->accountByName("studio")->digest, ProductServer::digestOf(signature)) << "signature kept";
    // The table also held a sign-out without a good token, and it must not have ended the session.
    EXPECT_EQ(console().Get("/studio/projects", {{"Cookie", session}})->status, 200) << "still signed in";
}

TEST_F(Console, ChangesReachTheGameAndTheAuditLog) {
    auto [session, csrf] = signIn();
    auto res = postForm(
        session, "/studio/project/placement",
        {{"csrf", csrf}, {"id", "37"}, {"platform", "Google"}, {"placement", "MainMenu"}, {"type", "Both"}, {"use", "1"}});
    ASSERT_EQ(res->status, 303) << res->body;
    // The game's handler is called directly, without HTTP, and answers from the same storage that
    // the console has just written.
    auto game = srv->handlePost("pb/fetchadplacements.php",
                                encode({{"Signature", signature}, {"ProjectId", "37"}, {"Platform", "Google"}}));
    EXPECT_NE(game.body.find("\"Placement\":\"MainMenu\""), std::string::npos) << game.body;

    auto bad = postForm(
        session, "/studio/project/placement",
        {{"csrf", csrf}, {"id", "37"}, {"platform", "Google"}, {"placement", "NoSuchPlace"}, {"type", "Both"}, {"use", "1"}});
    EXPECT_EQ(bad->status, 400);
    EXPECT_NE(bad->body.find("The placement must be one of"), std::string::npos);

    // The log comes newest first. With the save at index 0 and the sign-in right behind it, the
    // refused placement has left no entry between or above them.
    auto log = service->store().auditLog(10);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0].action, "save placement");
    EXPECT_EQ(log[0].user, kUser);
    EXPECT_NE(log[0].detail.find("MainMenu"), std::string::npos);
    EXPECT_EQ(log[1].action, "sign in");
}

// Covers the edit forms together with refused variants of some. The table runs from top to bottom
// on one storage, so later rows rely on values saved by earlier ones.
TEST_F(Console, EveryEditFormReachesTheStorageTheGameReads) {
    auto [session, csrf] = signIn();
    ProjectRecord other;
    other.id = 38;
    other.accountId = storage->accountByName("studio")->id;
    other.name = "Crate Cascade";
    storage->saveProject(other);
    ASSERT_TRUE(storage->createAccount("rival", ProductServer::digestOf("x")));
    // The copy differs from project 38 in id and owner. It gives the cross-promotion rows a
    // project that exists but belongs to another account.
    ProjectRecord foreign = other;
    foreign.id = 900;
    foreign.accountId = storage->accountByName("rival")->id;
    storage->saveProject(foreign);

    struct Case {
        const char* path;
        Form form;
        int status;
        // Runs after the request and reads the storage afresh. For a row that expects 400 it
        // confirms that the earlier value is still there, for example that the interval is still
        // 45 after -1 was sent.
        std::function<bool()> stored;
    } cases[] = {
        {"/studio/project/settings",
         {{"id", "37"},
          {"name", "Hashroom 2"},
          {"brand", "Glintmoor"},
          {"category", "Simulation"},
          {"download", "https://store.example/h"},
          {"showCrossPromo", "on"},
          {"campaignType", "2"},
          {"campaignOverride", "1"}},
         303,
         [&] {
             // Browsers leave unticked checkboxes out of a form, so the absent showAds field must
             // be stored as false and not as "unchanged".
             auto p = storage->project(other.accountId, 37);
             return p->name == "Hashroom 2" && p->brand == "Glintmoor" && p->showCrossPromo && !p->showAds &&
                    p->campaignType == 2;
         }},
        {"/studio/project/interval",
         {{"id", "37"}, {"platform", "Apple"}, {"interval", "45"}, {"threshold", "3"}, {"after", "90"}},
         303,
         [&] {
             auto c = storage->intervalConfig(37, "Apple");
             return c && c->interval == 45 && c->impressionThreshold == 3 && c->intervalAfterThreshold == 90;
         }},
        {"/studio/project/banner",
         {{"id", "37"}, {"platform", "Google"}, {"size", "1"}, {"position", "2"}, {"timer", "12.5"}},
         303,
         [&] {
             auto r = storage->bannerRows(37);
             return r.size() == 1 && r[0].bannerPosition == 2 && r[0].adTimer == 12.5;
         }},
        {"/studio/project/adid",
         {{"id", "37"}, {"platform", "Google"}, {"network", "ISKey"}, {"key", "abc123"}},
         303,
         [&] {
             auto r = storage->adIds(37);
             return r.size() == 1 && r[0].adKey == "abc123";
         }},
        {"/studio/project/crosspromo",
         {{"id", "37"}, {"promoted", "38, 38"}},
         303,
         [&] { return storage->crossPromoted(37) == std::vector<int64_t>{38}; }},
        {"/studio/project/crosspromo",
         {{"id", "37"}, {"promoted", "900"}},
         400,
         [&] { return storage->crossPromoted(37) == std::vector<int64_t>{38}; }},
        {"/studio/project/crosspromo",
         {{"id", "37"}, {"promoted", "37"}},
         400,
         [&] { return storage->crossPromoted(37) == std::vector<int64_t>{38}; }},
        {"/studio/privacy",
         {{"account", "studio"}, {"brand", "Amberfield"}, {"privacy", "https://p.example/"}, {"tos", "https://t.example/"}},
         303,
         [&] {
             auto u = storage->privacyUrls(other.accountId, "Amberfield");
             return u && u->tos == "https://t.example/";
         }},
        {"/studio/privacy",
         {{"account", "studio"}, {"brand", "Amberfield"}, {"privacy", "javascript:alert(1)"}, {"tos", "https://t.example/"}},
         400,
         [&] { return storage->privacyUrls(other.accountId, "Amberfield")->privacyPolicy == "https://p.example/"; }},
        {"/studio/projects",
         {{"id", "37"}, {"name", "Clash"}, {"account", "studio"}, {"brand", "Amberfield"}, {"category", "Action"}},
         400,
         [&] { return storage->projectAnyOwner(37)->name == "Hashroom 2"; }},
        {"/studio/project/interval",
         {{"id", "37"}, {"platform", "Apple"}, {"interval", "-1"}, {"threshold", "3"}, {"after", "90"}},
         400,
         [&] { return storage->intervalConfig(37, "Apple")->interval == 45; }},
    };
    // Order matters here. The promoted list "38, 38" is stored as the single id 38, and the next
    // two rows, naming 900 and then project 37 itself, must leave that list as it was. The clash
    // on id 37 likewise expects the name saved by the first row.
    for (const Case& c : cases) {
        Form form = c.form;
        form.emplace_back("csrf", csrf);
        auto res = postForm(session, c.path, form);
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, c.status) << c.path << ": " << res->body;
        EXPECT_TRUE(c.stored()) << c.path << " " << c.form.back().second;
    }
    // The flag was set by the first row, so this also shows that the later rows did not undo it.
    auto game = srv->handlePost("pb/fetchproject.php",
                                encode({{"Signature", signature}, {"ProjectId", "37"}, {"Platform", "Google"}}));
    EXPECT_NE(game.body.find("\"ShowCrossPromo\":true"), std::string::npos) << game.body;
}

// Neither request carries a session. The 1 MiB sign-in form is refused for its size with 413, the
// upload for its lack of a session with 403.
TEST_F(Console, ReadsNoLargeBodyFromStrangers) {
    auto c = console();
    const std::string big(1 << 20, 'a');
    auto signInFlood = c.Post("/studio/signin", "user=" + big, "application/x-www-form-urlencoded");
    ASSERT_TRUE(signInFlood);
    EXPECT_EQ(signInFlood->status, 413);
    httplib::MultipartFormDataItems items = {{"file", big, "a.png", "image/png"}};
    auto upload = console().Post("/studio/project/creative", items);
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->status, 403);
}

TEST_F(Console, RotatingASignatureShowsTheNewOneOnceAndStopsTheOld) {
    auto [session, csrf] = signIn();
    auto res = postForm(session, "/studio/accounts/rotate", {{"csrf", csrf}, {"name", "studio"}});
    // The answer is a page with status 200 rather than the usual redirect, because the new
    // signature is shown in this very response and a later page does not repeat it.
    ASSERT_EQ(res->status, 200);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(res->body, m, std::regex("id=\"signature\">([0-9a-f]{40})<"))) << res->body;
    // The match refers into the response body, so the signature is copied out for the later
    // requests.
    const std::string fresh = m[1];
    // Keeps browsers and proxies from storing a page that holds a live signature.
    EXPECT_EQ(res->get_header_value("Cache-Control"), "no-store");
    const std::string fetch = "pb/fetchproject.php";
    // The same request is sent with the old and the new signature, so the signature alone explains
    // the different answers. The old one stops working at once, with no overlap between them.
    EXPECT_EQ(srv->handlePost(fetch, encode({{"Signature", signature}, {"ProjectId", "37"}, {"Platform", "Google"}})).body,
              ProductServer::kErrorAnswer);
    EXPECT_NE(srv->handlePost(fetch, encode({{"Signature", fresh}, {"ProjectId", "37"}, {"Platform", "Google"}})).body,
              ProductServer::kErrorAnswer);
    auto page = console().Get("/studio/accounts", {{"Cookie", session}});
    EXPECT_EQ(page->body.find(fresh), std::string::npos) << "shown once";
    // The audit log must record the rotation without the secret, since it can be read long after
    // the page is gone.
    for (const AuditEntry& e : service->store().auditLog(10)) EXPECT_EQ(e.detail.find(fresh), std::string::npos);
}

TEST_F(Console, ChecksUploadsByTheirBytesNotTheirNames) {
    auto [session, csrf] = signIn();
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, '\0');
    // The length 12 is given because the text starts with zero bytes, and a plain C string would
    // end at the first one. The literal is split after \x18 because the "f" of "ftyp" is a hex
    // digit and would be read as part of the escape.
    const std::string mp4 = std::string("\0\0\0\x18"
                                        "ftypmp42",
                                        12) +
                            std::string(100, '\0');
    // The rows vary the kind, the name and the bytes separately, so each message points at one
    // mismatch. The oversized file is 108 + 70 * 1024 = 71788 bytes, above the 65536 of the 64 KiB
    // limit, and begins like a valid PNG so that its size is what fails.
    struct Case {
        const char* why;
        const char* adType;
        std::string filename;
        std::string content;
        int status;
        const char* message;
    } cases[] = {
        {"an icon image", "1", "icon.png", png, 303, ""},
        {"a video creative", "4", "clip.mp4", mp4, 303, ""},
        {"text named as an image", "1", "icon.png", "<svg onload=alert(1)>", 400, "not a PNG, JPEG, MP4 or WebM"},
        {"an image named as a video", "4", "clip.mp4", png, 400, "does not match its contents"},
        {"an image for a video kind", "4", "icon.png", png, 400, "are videos"},
        {"a video for an image kind", "1", "clip.mp4", mp4, 400, "are images"},
        {"over the size limit", "1", "big.png", png + std::string(70 * 1024, 'x'), 400, "at most 64 KiB"},
        {"empty", "1", "icon.png", "", 400, "empty"},
    };
    for (const Case& c : cases) {
        // The file part declares image/png in each row, even for the video that is accepted, so
        // the declared type cannot be what decides.
        httplib::MultipartFormDataItems items = {{"csrf", csrf, "", ""},
                                                 {"id", "37", "", ""},
                                                 {"adType", c.adType, "", ""},
                                                 {"file", c.content, c.filename, "image/png"}};
        auto res = console().Post("/studio/project/creative", {{"Cookie", session}}, items);
        ASSERT_TRUE(res) << c.why;
        EXPECT_EQ(res->status, c.status) << c.why << ": " << res->body;
        if (c.status != 303) {
            EXPECT_NE(res->body.find(c.message), std::string::npos) << c.why << ": " << res->body;
        }
    }
    auto rows = storage->creatives(37);
    // Exactly the two accepted rows may appear, which shows that the refused uploads left no
    // record behind.
    ASSERT_EQ(rows.size(), 2u);
    for (const CreativeRow& row : rows) {
        EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "creatives" / row.fileLink)) << row.fileLink;
        EXPECT_EQ(row.fileLink.rfind("37/studio-", 0), 0u) << "the name is the server's, not the uploader's";
        auto preview = console().Get(("/studio/creative/" + row.fileLink).c_str(), {{"Cookie", session}});
        EXPECT_EQ(preview->status, 200);
        // The video was uploaded as image/png but must come back as video/mp4, so the type served
        // cannot be the one the uploader declared.
        EXPECT_EQ(preview->get_header_value("Content-Type"), row.adType == 1 ? "image/png" : "video/mp4");
    }
    // The game fetches what was uploaded from the creative store.
    auto game = srv->handlePost("pelworthads/scripts/fetchcpadurl.php",
                                encode({{"Signature", signature}, {"Platform", "Google"}, {"Count", "1"}, {"ProjectId1", "37"}}));
    EXPECT_NE(game.body.find(rows[0].fileLink), std::string::npos) << game.body;
}

TEST_F(Console, MarksCookiesSecureWhenTheConsoleIsBehindTls) {
    StudioOptions options;
    // Port 0 lets the system pick a free port, so the console from the fixture and this one can
    // run side by side. The real number is known only after bind, which is why the client asks
    // port() for it.
    options.port = 0;
    options.secureCookies = true;
    StudioConsole tls(*storage, service->store(), dir.path() / "creatives", options);
    std::string error;
    ASSERT_GT(tls.bind(&error), 0) << error;
    tls.start();
    httplib::Client c("127.0.0.1", tls.port());
    auto form = c.Get("/studio/signin");
    ASSERT_TRUE(form);
    // The client still talks plain HTTP, so the attribute follows from the option and not from the
    // connection. The leading "; " makes sure that it is an attribute of its own and not part of
    // the cookie value.
    EXPECT_NE(setCookieLine(form, StudioConsole::kSignInCookie).find("; Secure"), std::string::npos);
    tls.stop();
}

TEST_F(Console, ConsoleUserCommandTakesThePasswordFromStandardInputOnly) {
    // Feeds the text as standard input and returns the exit code, handing back the error output
    // when asked. The database is the one the running console reads, so its effects can be checked
    // by signing in.
    auto run = [&](std::vector<std::string> args, const std::string& input, std::string* err = nullptr) {
        std::istringstream in(input);
        std::ostringstream out, errors;
        int rc = ConsoleUserCommand::run(dir.path() / "server.db", args, in, out, errors, 1000);
        if (err) *err = errors.str();
        return rc;
    };
    std::string err;
    // Exit code 2 stands for wrong arguments and 1 for an unusable password. A password given as
    // an option counts as an extra argument and is refused, which keeps it out of process lists
    // and shell history.
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int rc;
        const char* message;
    } refused[] = {
        {{"console-user"}, "correct horse battery\n", 2, "needs one NAME"},
        {{"console-user", "bob", "--password=correct horse battery"}, "", 2, "needs one NAME"},
        {{"console-user", "bob smith"}, "correct horse battery\n", 2, "1 to 32"},
        {{"console-user", "bob"}, "", 1, "no password"},
        {{"console-user", "bob"}, "short\n", 1, "at least 12"},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(run(c.args, c.input, &err), c.rc) << c.message;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    // None of the refused calls may have created the user, including those that failed after the
    // name was accepted.
    EXPECT_FALSE(service->store().user("bob"));

    EXPECT_EQ(run({"console-user", "bob"}, "correct horse battery\n"), 0);
    // Signing in without the newline works, so the line ending is not taken as part of the
    // password.
    auto [session, csrf] = signIn("bob", "correct horse battery");
    ASSERT_FALSE(session.empty());
    // Running the command again for an existing name replaces the password. The carriage return of
    // a Windows line ending is dropped too, or the sign-in with the plain text below would fail.
    EXPECT_EQ(run({"console-user", "bob"}, "another long password\r\n"), 0);
    EXPECT_EQ(console().Get("/studio/projects", {{"Cookie", session}})->status, 303) << "a new password ends the sessions";
    EXPECT_TRUE(signIn("bob", "another long password").first.size() > 0);
    EXPECT_TRUE(signIn("bob", "correct horse battery").first.empty());
}

} // namespace
} // namespace server::studio::test
