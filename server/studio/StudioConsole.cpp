/*
 * Serves the browser console under /studio/. The constructor registers the routes, bind() must
 * come before start(), and start() runs the server on its own thread until stop(). Signed-in GET
 * pages go through page() and their forms through change(); both resolve the session cookie with
 * signedIn(), pass a Context to the handler and turn a thrown BadInput into a 400 page. A change
 * handler checks its fields, writes to storage, adds an audit entry, and then redirects or draws a
 * page. Templates insert values unescaped, so text is escaped while the HTML is put together.
 */
#include "server/studio/StudioConsole.h"

#include "engine/storage/Sha256.h"
#include "server/FormParser.h"
#include "server/ProductServer.h"
#include "server/Validation.h"
#include "server/studio/PasswordHash.h"
#include "server/studio/StudioAssets.h"
#include "server/studio/StudioCharts.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace server::studio {

namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

constexpr unsigned long long kMaxFormBytes = 64 * 1024; // every form but an upload

// Removal confirmations and the like: fixed texts chosen by code, so no client text is echoed.
const std::map<std::string, std::string>& notices() {
    // A redirect carries just the key, as in "notice=saved". An unknown or absent key finds
    // nothing here, and the page then shows no message.
    static const std::map<std::string, std::string> m = {
        {"saved", "Saved."},          {"created", "Project created."},
        {"removed", "Removed."},      {"uploaded", "Creative uploaded."},
        {"signedout", "Signed out."},
    };
    return m;
}

// Takes plain text and returns finished HTML, so callers must not escape the message first. Empty
// text gives no paragraph at all. The element id is "error" or "notice" according to the flag.
std::string flashHtml(const std::string& text, bool error) {
    if (text.empty()) return "";
    return std::string("<p class=\"flash ") + (error ? "error" : "ok") + "\" id=\"" + (error ? "error" : "notice") + "\">" +
           htmlEscape(text) + "</p>";
}

// Splits at commas, trims spaces and drops empty items: " a, ,b " gives "a" and "b". It reads
// lists typed into a form as well as the ones Validation returns, so both may have a space after
// the comma.
std::vector<std::string> splitNames(const std::string& list) {
    std::vector<std::string> out;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) {
        // For an item of spaces alone, find_first_not_of() returns npos and the whole item is
        // erased. The next line then gets npos + 1, which wraps to 0, and erases an empty string,
        // which is allowed.
        item.erase(0, item.find_first_not_of(' '));
        item.erase(item.find_last_not_of(' ') + 1);
        if (!item.empty()) out.push_back(item);
    }
    return out;
}

// Builds the choices of a select element. With an empty `selected` no choice is marked unless a
// name is itself empty, so the browser falls back to its own default, the first one.
std::string options(const std::vector<std::string>& names, const std::string& selected) {
    std::string out;
    for (const std::string& n : names)
        out += "<option value=\"" + htmlEscape(n) + "\"" + (n == selected ? " selected" : "") + ">" + htmlEscape(n) + "</option>";
    return out;
}

// The names offered in a form come from the same validator that checkName() applies to the answer,
// so a value added to the validator appears in both places at once.
std::vector<std::string> namesOf(bool (*valid)(std::string_view)) { return splitNames(Validation::namesOf(valid)); }

// One kind of creative: the number stored with it, the name shown for it, and whether it takes a
// video or an image. The flag drives both the hint in the upload form and the check in
// uploadCreative().
struct AdTypeName {
    int32_t value;
    const char* name;
    bool video;
};
// The values run from 1 to 8 without a gap. The "adType" range checks in the upload and delete
// handlers depend on that, so a new entry must extend those ranges too.
constexpr AdTypeName kAdTypes[] = {
    {1, "ICON", false},   {2, "INTERSTITIAL", false}, {3, "NATIVE", false},           {4, "VIDEO", true},
    {5, "BANNER", false}, {6, "REWARDED", true},      {7, "INTERSTITIALVIDEO", true}, {8, "NATIVEVIDEO", true}};

// Returns a pointer into the constant table, valid for the whole run, or null for a value the
// table lacks. Stored rows can be shown with such a value, so projectPage() tests the result.
const AdTypeName* adTypeOf(int64_t value) {
    for (const AdTypeName& t : kAdTypes)
        if (t.value == value) return &t;
    return nullptr;
}

// A change refused for a reason the user can act on; becomes a 400 page with the message.
struct BadInput {
    // Plain text, not HTML. It reaches the page through fail() and flashHtml(), which escapes it,
    // so a message may quote what the user typed.
    std::string message;
};

// Throws when the field is absent; a field that was sent empty is returned as it is, and the
// caller's own check decides about it. The first entry wins when a name occurs twice. The
// reference points into `fields`, so it holds only as long as that vector is left unchanged.
const std::string& field(const std::vector<std::pair<std::string, std::string>>& fields, const std::string& name) {
    for (const auto& [k, v] : fields)
        if (k == name) return v;
    throw BadInput{"The form is missing its \"" + name + "\" field."};
}

// Makes no difference between an absent field and an empty one. That suits checkboxes, which a
// browser leaves out of the form when they are not ticked, and links that may be left blank.
std::string optionalField(const std::vector<std::pair<std::string, std::string>>& fields, const std::string& name) {
    for (const auto& [k, v] : fields)
        if (k == name) return v;
    return "";
}

// Twelve characters are too few to overflow a long long, so strtoll() needs no errno check. The
// whole text must be used: "12x" stops at "x" and is refused. The range includes both ends, and
// callers rely on it when they cast the result to int32_t.
int64_t number(const std::string& text, const std::string& what, int64_t lo, int64_t hi) {
    if (text.empty() || text.size() > 12)
        throw BadInput{what + " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + "."};
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || v < lo || v > hi)
        throw BadInput{what + " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + "."};
    return v;
}

// The range test is written as a negated "inside" so that NaN is refused: strtod() accepts "nan",
// and a plain `v < lo || v > hi` would be false for it and let it pass. An infinity fails against
// the finite bounds.
double decimal(const std::string& text, const std::string& what, double lo, double hi) {
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(v >= lo && v <= hi)) {
        std::ostringstream m;
        m << what << " must be a number from " << lo << " to " << hi << ".";
        throw BadInput{m.str()};
    }
    return v;
}

// The limit counts bytes, not letters, so a letter that takes two bytes in UTF-8 counts twice.
// Reading the bytes as unsigned char matters: as signed values, the bytes of such letters would be
// negative, fall below 0x20 and be refused as control characters.
std::string text(const std::string& value, const std::string& what, std::size_t maxBytes, bool allowEmpty = false) {
    if (value.empty() && !allowEmpty) throw BadInput{what + " cannot be empty."};
    if (value.size() > maxBytes) throw BadInput{what + " is longer than " + std::to_string(maxBytes) + " bytes."};
    for (unsigned char c : value)
        if (c < 0x20 || c == 0x7f) throw BadInput{what + " cannot hold control characters."};
    return value;
}

std::string webAddress(const std::string& value, const std::string& what, bool allowEmpty) {
    if (value.empty() && allowEmpty) return value;
    text(value, what, 500);
    if (value.rfind("https://", 0) != 0 && value.rfind("http://", 0) != 0)
        throw BadInput{what + " must start with https:// or http://."};
    return value;
}

// The validator serves twice: as the test, and as the key by which Validation::namesOf() lists the
// accepted names for the message.
std::string checkName(const std::string& value, bool (*valid)(std::string_view), const std::string& what) {
    if (!valid(value)) throw BadInput{what + " must be one of: " + Validation::namesOf(valid) + "."};
    return value;
}

std::string sha256Hex(std::string_view data) { return engine::Sha256::hex(data); }

std::string utcDay(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    char s[16];
    std::strftime(s, sizeof s, "%Y-%m-%d", &tm);
    return s;
}

// Walks a header such as "a=1; b=2" part by part and returns the first match, or "" when there is
// none. The character after the name must be "=", so a cookie whose name merely begins with `name`
// is not taken for it.
std::string cookieValue(const httplib::Request& req, const std::string& name) {
    const std::string header = req.get_header_value("Cookie");
    std::size_t at = 0;
    while (at < header.size()) {
        std::size_t end = header.find(';', at);
        if (end == std::string::npos) end = header.size();
        std::string part = header.substr(at, end - at);
        part.erase(0, part.find_first_not_of(' '));
        if (part.size() > name.size() && part.compare(0, name.size(), name) == 0 && part[name.size()] == '=')
            return part.substr(name.size() + 1);
        at = end + 1;
    }
    return "";
}

// The empty test comes first because a missing cookie and a missing field both arrive as "", and
// two absent tokens must not count as a match. The sizes must be equal before CRYPTO_memcmp(),
// which reads a.size() bytes from both buffers.
bool sameToken(const std::string& a, const std::string& b) {
    return !a.empty() && a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// What a creative's bytes are, from their first bytes; the name's extension must agree.
struct MediaKind {
    const char* extension;
    const char* contentType;
    bool video;
};

// Returns the kind whose leading bytes match, or nullopt. An MP4 file begins with a four-byte box
// size, so its "ftyp" mark is looked for at offset 4. Data shorter than a mark fails the size test
// in starts() and is not read past its end.
std::optional<MediaKind> sniff(const std::string& data) {
    auto starts = [&](std::string_view magic, std::size_t offset = 0) {
        return data.size() >= offset + magic.size() && std::string_view(data).substr(offset, magic.size()) == magic;
    };
    if (starts("\x89PNG\r\n\x1a\n")) return MediaKind{".png", "image/png", false};
    if (starts("\xff\xd8\xff")) return MediaKind{".jpg", "image/jpeg", false};
    if (starts("ftyp", 4)) return MediaKind{".mp4", "video/mp4", true};
    if (starts("\x1a\x45\xdf\xa3")) return MediaKind{".webm", "video/webm", true};
    return std::nullopt;
}

// Gives the extension in the form sniff() uses, so the two can be compared directly: "Photo.JPEG"
// gives ".jpg". A name without a dot gives "", which equals none of the extensions sniff()
// returns.
std::string lowerExtension(const std::string& name) {
    auto dot = name.rfind('.');
    if (dot == std::string::npos) return "";
    std::string ext = name.substr(dot);
    // std::tolower() is undefined for negative values other than EOF, and a plain char above 0x7f
    // can be negative, hence the cast to unsigned char first.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".jpeg") ext = ".jpg";
    return ext;
}

// Whole mebibytes are shown as MiB, anything else in KiB rounded down: 8388608 gives "8 MiB",
// while 1572864 gives "1536 KiB".
std::string sizeText(std::size_t bytes) {
    if (bytes >= (std::size_t{1} << 20) && bytes % (std::size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes / 1024) + " KiB";
}

// The content policy admits scripts and styles from this server alone, so inline script or style
// added to a template would not run; it belongs in studio.js or studio.css. "blob:" lets a page
// show images and videos it holds in memory. Answers are not cached unless the handler has set
// Cache-Control already, as the static files and creatives do.
void securityHeaders(httplib::Response& res) {
    res.set_header("Content-Security-Policy", "default-src 'self'; img-src 'self' blob:; media-src 'self' blob:; "
                                              "style-src 'self'; script-src 'self'; frame-ancestors 'none'; "
                                              "form-action 'self'; base-uri 'none'");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("X-Frame-Options", "DENY");
    res.set_header("Referrer-Policy", "same-origin");
    if (!res.has_header("Cache-Control")) res.set_header("Cache-Control", "no-store");
}

// Status 303 makes the browser fetch the target with GET, so reloading the page after a change
// does not send the form again.
void redirect(httplib::Response& res, const std::string& to) {
    res.status = 303;
    res.set_header("Location", to);
}

} // namespace

StudioConsole::StudioConsole(Storage& storage, StudioStore& store, std::filesystem::path creativeDir, StudioOptions options)
    : storage_(storage), store_(store), creativeDir_(std::move(creativeDir)), options_(std::move(options)) {
    // Routes are in place before bind() and start() can be called, so no request meets a server
    // without handlers.
    installRoutes();
}

// The handlers use `this`, and destroying a joinable std::thread ends the process, so the thread
// must be stopped and joined before the members go away.
StudioConsole::~StudioConsole() { stop(); }

int StudioConsole::bind(std::string* error) {
    port_ = http_.bindSocket(options_.host, options_.port, 64, error);
    return port_;
}

// Listening happens on the new thread, so this waits until the server reports that it runs. The
// wait ends after 1000 steps of 2 ms, about two seconds, and start() then returns whether or not
// the server is up; a caller that needs to know must check for itself.
void StudioConsole::start() {
    thread_ = std::thread([this] { http_.listen_after_bind(); });
    for (int i = 0; i < 1000 && !http_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// The joinable() test makes a second call, or a call without start(), do nothing, so the
// destructor may follow an explicit stop(). http_.stop() has to come before join(), because the
// thread stays in listen_after_bind() until then.
void StudioConsole::stop() {
    if (thread_.joinable()) {
        http_.stop();
        thread_.join();
    }
}

// Name and value are inserted as they are, so they must hold no ";" or other special characters;
// the tokens used here are hex. A maxAge of 0 makes the browser drop the cookie, which is how
// sign-out clears it. The path limits the cookie to addresses below "/studio/".
std::string StudioConsole::cookie(const std::string& name, const std::string& value, std::chrono::seconds maxAge) const {
    return name + "=" + value + "; Path=/studio/; Max-Age=" + std::to_string(maxAge.count()) + "; HttpOnly; SameSite=Strict" +
           (options_.secureCookies ? "; Secure" : "");
}

// Maps the session cookie to a stored session. A token is 32 random bytes in hex, so a length
// other than 64 is turned away without hashing or a lookup. The store is asked by digest, since
// the token itself is not kept there. The returned Context has no form fields yet; change() fills
// them in.
std::optional<StudioConsole::Context> StudioConsole::signedIn(const httplib::Request& req) {
    const std::string token = cookieValue(req, kSessionCookie);
    if (token.size() != 64) return std::nullopt;
    const std::string digest = sha256Hex(token);
    auto session = store_.session(digest, static_cast<int64_t>(std::time(nullptr)));
    if (!session) return std::nullopt;
    return Context{*session, digest, {}};
}

// Wraps `body` in the common layout. The title is plain text and is escaped here, while `body` and
// `flash` must already be finished HTML. Without a Context the navigation is left out, as on the
// sign-in page and the error pages of the server itself.
void StudioConsole::render(httplib::Response& res, const std::string& title, const std::string& body, const Context* ctx,
                           const std::string& flash, int status) {
    std::string nav = ctx ? StudioAssets::fill("nav.html",
                                               {{"csrf", ctx->session.csrf}, {"user", htmlEscape(ctx->session.userName)}})
                          : "";
    res.status = status;
    res.set_content(
        StudioAssets::fill("layout.html", {{"title", htmlEscape(title)}, {"nav", nav}, {"flash", flash}, {"body", body}}),
        "text/html; charset=utf-8");
}

// Answers with an error page in the console's own layout. `ctx` may be null when nobody is signed
// in; the page then links to the sign-in form instead of the project list. The message is plain
// text, because flashHtml() escapes it.
void StudioConsole::fail(httplib::Response& res, const Context* ctx, int status, const std::string& message) {
    const std::string body = ctx ? "<p><a href=\"/studio/projects\">Back to the projects</a></p>"
                                 : "<p><a href=\"/studio/signin\">Sign in</a></p>";
    render(res, status == 403 ? "Refused" : "Not saved", body, ctx, flashHtml(message, true), status);
}

// Registers a GET page for signed-in users. Without a session the browser is sent to the sign-in
// form, since nothing is lost by that. The handler is copied into the lambda, so it outlives this
// call, and each request gets a Context of its own on the stack.
void StudioConsole::page(const std::string& path, Handler handler) {
    http_.Get(path, [this, handler](const httplib::Request& req, httplib::Response& res) {
        auto ctx = signedIn(req);
        if (!ctx) return redirect(res, "/studio/signin");
        try {
            handler(req, res, *ctx);
        } catch (const BadInput& e) {
            fail(res, &*ctx, 400, e.message);
        } catch (const std::exception& e) {
            // The cause goes to the log and not to the page, because exception texts can name
            // paths on the host.
            std::fprintf(stderr, "hashroom-server: studio console: %s\n", e.what());
            fail(res, &*ctx, 500, "The page could not be shown (a server fault; the server log has the cause).");
        }
    });
}

// Registers a form target for signed-in users. The order matters: session first, then the fields,
// then the token comparison, and the handler last, so a handler can rely on ctx.fields being read
// and the form having come from a page of this session. Unlike page(), a lost session gives a 403
// instead of a redirect, which tells the user that the change was not made.
void StudioConsole::change(const std::string& path, Handler handler) {
    http_.Post(path, [this, handler](const httplib::Request& req, httplib::Response& res) {
        auto ctx = signedIn(req);
        if (!ctx) return fail(res, nullptr, 403, "Your session has ended; sign in again.");
        if (req.is_multipart_form_data()) {
            // Parts with a file name are left out of the fields, so an uploaded file is not copied
            // into them; uploadCreative() takes it from the request.
            for (const auto& [name, part] : req.files)
                if (part.filename.empty()) ctx->fields.emplace_back(name, part.content);
        } else if (auto parsed = FormParser::parse(req.body)) {
            ctx->fields = std::move(*parsed);
        } else {
            return fail(res, &*ctx, 400, "The form could not be read.");
        }
        // The expected value belongs to the session and is written into the console's forms. A
        // form without it compares "" with the session's value and is refused by sameToken().
        if (!sameToken(optionalField(ctx->fields, "csrf"), ctx->session.csrf))
            return fail(res, &*ctx, 403, "The form's security token is missing or out of date; reload the page and try again.");
        try {
            handler(req, res, *ctx);
        } catch (const BadInput& e) {
            fail(res, &*ctx, 400, e.message);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "hashroom-server: studio console: %s\n", e.what());
            fail(res, &*ctx, 500, "The change could not be saved (a server fault; the server log has the cause).");
        }
    });
}

void StudioConsole::installRoutes() {
    // httplib takes ownership of the queue returned here and deletes it when listening ends. Up to
    // four requests are handled at the same time, so handlers must expect to run in parallel.
    http_.new_task_queue = [] { return new httplib::ThreadPool(4); };
    http_.setLimits({std::chrono::milliseconds(30000), std::chrono::milliseconds(10000), std::chrono::milliseconds(5000), 100});
    http_.setOthersWaiting([] { return false; });
    http_.setRejecting([] { return false; });
    // Room for a refused upload to arrive whole, so it gets a readable answer.
    http_.set_payload_max_length(options_.maxUploadBytes * 4 + (std::size_t{1} << 20));
    // Before any body is read: only a signed-in upload may be large, so a stranger cannot make the
    // console read megabytes.
    http_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (req.method != "POST") return httplib::Server::HandlerResponse::Unhandled;
        const bool upload = req.path == "/studio/project/creative";
        const std::string length = req.get_header_value("Content-Length");
        // A header of more than 12 characters counts as the largest value instead of being parsed,
        // so such a length fails the form limit below.
        const unsigned long long bytes = length.size() > 12 ? ~0ull : std::strtoull(length.c_str(), nullptr, 10);
        // A form that announces 70000 bytes exceeds 64 * 1024 = 65536 and gets a 413. An upload is
        // not measured here but needs a session; with one, it is left to the payload limit and to
        // uploadCreative().
        if ((!upload && bytes > kMaxFormBytes) || (upload && !signedIn(req))) {
            // The body has not been read at this point. If the connection stayed open, its bytes
            // would be taken for the start of the next request, so the connection is closed after
            // the answer.
            BoundedHttpServer::closeAfterAnswer();
            res.set_header("Connection", "close");
            if (upload && !signedIn(req)) fail(res, nullptr, 403, "Your session has ended; sign in again.");
            else fail(res, nullptr, 413, "The form is larger than the console takes.");
            securityHeaders(res);
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http_.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) { securityHeaders(res); });
    // httplib calls this for error statuses, including the ones fail() has set. A body that is
    // already there must stay, or the specific message would be replaced by the general one below.
    http_.set_error_handler([this](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        std::string message = res.status == 413
                                  ? "The upload is larger than the console takes (" + sizeText(options_.maxUploadBytes) + ")."
                              : res.status == 404 ? "There is no such page."
                                                  : "The request could not be answered.";
        render(res, "Not found", "<p><a href=\"/studio/projects\">Projects</a></p>", nullptr, flashHtml(message, true),
               res.status);
        securityHeaders(res);
    });

    // The pattern admits two names, so nothing else from the compiled-in files can be fetched
    // here, the templates included. "no-cache" lets the browser keep a copy but makes it ask again
    // before using it.
    http_.Get("/studio/static/(studio\\.css|studio\\.js)", [](const httplib::Request& req, httplib::Response& res) {
        const std::string name = req.matches[1];
        const std::string_view* data = StudioAssets::find(name);
        if (!data) return;
        res.set_header("Cache-Control", "no-cache");
        res.set_content(std::string(*data),
                        name.ends_with(".css") ? "text/css; charset=utf-8" : "text/javascript; charset=utf-8");
    });
    // The session cookie's path is "/studio/", so a browser does not send it with "/studio". Going
    // to the form with the slash first lets the next route see whether the user is signed in.
    http_.Get("/studio", [](const httplib::Request&, httplib::Response& res) { redirect(res, "/studio/"); });
    http_.Get("/studio/", [this](const httplib::Request& req, httplib::Response& res) {
        redirect(res, signedIn(req) ? "/studio/projects" : "/studio/signin");
    });
    // The sign-in routes bypass page() and change(), because there is no session yet to take a
    // Context or a form token from. signIn() makes its own token check instead.
    http_.Get("/studio/signin", [this](const httplib::Request& req, httplib::Response& res) { signInPage(req, res); });
    http_.Post("/studio/signin", [this](const httplib::Request& req, httplib::Response& res) { signIn(req, res); });
    // Deleting the stored session is what ends it: a copy of the cookie kept elsewhere finds
    // nothing in signedIn() afterwards. Clearing the cookie tidies up the browser. The audit entry
    // can still be written, as ctx holds its own copy of the session.
    change("/studio/signout", [this](const httplib::Request&, httplib::Response& res, Context& ctx) {
        store_.deleteSession(ctx.tokenDigest);
        store_.audit(ctx.session.userName, "sign out", "");
        res.set_header("Set-Cookie", cookie(kSessionCookie, "", std::chrono::seconds(0)));
        redirect(res, "/studio/signin?notice=signedout");
    });

    page("/studio/projects",
         [this](const httplib::Request& req, httplib::Response& res, Context& ctx) { projectsPage(req, res, ctx); });
    page("/studio/project", [this](const httplib::Request& req, httplib::Response& res, Context& ctx) {
        std::string flash;
        if (auto n = notices().find(req.get_param_value("notice")); n != notices().end()) flash = flashHtml(n->second, false);
        // 2147483647 is the largest signed 32-bit number. A missing or unreadable id makes
        // number() throw BadInput, which page() turns into a 400 page, so projectPage() gets an id
        // in range.
        projectPage(res, ctx, number(req.get_param_value("id"), "The project id", 1, 2147483647), flash);
    });
    page("/studio/accounts", [this](const httplib::Request& req, httplib::Response& res, Context& ctx) {
        std::string flash;
        if (auto n = notices().find(req.get_param_value("notice")); n != notices().end()) flash = flashHtml(n->second, false);
        accountsPage(res, ctx, "", flash);
    });
    page("/studio/analytics",
         [this](const httplib::Request& req, httplib::Response& res, Context& ctx) { analyticsPage(req, res, ctx); });
    page("/studio/audit", [this](const httplib::Request&, httplib::Response& res, Context& ctx) { auditPage(res, ctx); });
    // The group takes slashes as well, since a creative's link has the project id as its folder,
    // as in "7/studio-....png". serveCreative() checks the captured path itself.
    page("/studio/creative/(.+)",
         [this](const httplib::Request& req, httplib::Response& res, Context&) { serveCreative(req, res); });

    // Creates a project for an account that exists already. Fields the form does not carry, such
    // as the ad switches, keep the initial values of ProjectRecord until they are set on the
    // project's own page.
    change("/studio/projects", [this](const httplib::Request&, httplib::Response& res, Context& ctx) {
        ProjectRecord p;
        p.id = number(field(ctx.fields, "id"), "The project id", 1, 2147483647);
        p.name = text(field(ctx.fields, "name"), "The name", 100);
        const std::string accountName = field(ctx.fields, "account");
        auto account = storage_.accountByName(accountName);
        if (!account) throw BadInput{"There is no account \"" + accountName + "\"; create it on the Accounts page first."};
        p.accountId = account->id;
        p.brand = checkName(field(ctx.fields, "brand"), Validation::brand, "The brand");
        p.category = checkName(field(ctx.fields, "category"), Validation::category, "The category");
        p.downloadLink = webAddress(optionalField(ctx.fields, "download"), "The store link", true);
        // saveProject() also stores changes to existing projects in the settings handler below.
        // Without this test, a form with an id in use would go on to save over another project
        // instead of being refused.
        if (storage_.projectAnyOwner(p.id)) throw BadInput{"Project " + std::to_string(p.id) + " exists already."};
        // The audit entry follows the save, here and in the other handlers. A save that throws
        // leaves no entry about a change that was not made.
        storage_.saveProject(p);
        store_.audit(ctx.session.userName, "create project", std::to_string(p.id) + " \"" + p.name + "\" of " + accountName);
        redirect(res, "/studio/project?id=" + std::to_string(p.id) + "&notice=created");
    });

    // Shared first step of the project forms: it reads the id and loads the stored project, so a
    // stale or altered id ends in a BadInput before anything is written. The caller gets a copy
    // and must save it for changes to last.
    auto projectOf = [this](Context& ctx) {
        int64_t id = number(field(ctx.fields, "id"), "The project id", 1, 2147483647);
        auto p = storage_.projectAnyOwner(id);
        if (!p) throw BadInput{"There is no project " + std::to_string(id) + "."};
        return *p;
    };
    auto backTo = [](httplib::Response& res, int64_t id, const char* notice) {
        redirect(res, "/studio/project?id=" + std::to_string(id) + "&notice=" + notice);
    };

    // Starts from the stored record and overwrites just the fields of this form, so the id, the
    // account and whatever else the record holds are kept. The checks throw before saveProject(),
    // so one bad field leaves the whole project as it was. An unticked box is absent from the form
    // and therefore reads as false.
    change("/studio/project/settings", [=, this](const httplib::Request&, httplib::Response& res, Context& ctx) {
        ProjectRecord p = projectOf(ctx);
        p.name = text(field(ctx.fields, "name"), "The name", 100);
        p.brand = checkName(field(ctx.fields, "brand"), Validation::brand, "The brand");
        p.category = checkName(field(ctx.fields, "category"), Validation::category, "The category");
        p.downloadLink = webAddress(optionalField(ctx.fields, "download"), "The store link", true);
        p.showAds = optionalField(ctx.fields, "showAds") == "on";
        p.testAds = optionalField(ctx.fields, "testAds") == "on";
        p.showCrossPromo = optionalField(ctx.fields, "showCrossPromo") == "on";
        p.enableLog = optionalField(ctx.fields, "enableLog") == "on";
        // The range 0 to 3 must agree with the choices that projectPage() builds; it also makes
        // the cast to 32 bits lossless.
        p.campaignType = static_cast<int32_t>(number(field(ctx.fields, "campaignType"), "The campaign", 0, 3));
        p.campaignOverride = static_cast<int32_t>(
            number(field(ctx.fields, "campaignOverride"), "The campaign override", -1000000, 1000000));
        storage_.saveProject(p);
        store_.audit(ctx.session.userName, "project settings",
                     std::to_string(p.id) + (p.showAds ? " ads on" : " ads off") +
                         (p.showCrossPromo ? ", house ads on" : ", house ads off"));
        backTo(res, p.id, "saved");
    });
    // The row is filled from checked values and saved in one call at the end, so a bad platform,
    // name, type or number leaves the stored placements alone.
    change("/studio/project/placement", [=, this](const httplib::Request&, httplib::Response& res, Context& ctx) {
        ProjectRecord p = projectOf(ctx);
        const std::string platform = checkName(field(ctx.fields, "platform"), Validation::platform, "The platform");
        PlacementRow row;
        row.placement = checkName(field(ctx.fields, "placement"), Validation::placementName, "The placement");
        row.placementType = checkName(field(ctx.fields, "type"), Validation::placementType, "The placement type");
        row.use = static_cast<int32_t>(number(field(ctx.fields, "use"), "Use", 0, 1000000));
        storage_.savePlacement(p.id, platform, row);
        store_.audit(ctx.session.userName, "save placement",
                     std::to_string(p.id) + " " + platform + " " + row.placement + " " + row.placementType + " use " +
                         std::to_string(row.use));
        backTo(res, p.id, "saved");
    });
    change("/studio/project/placement/delete", [=, this](const httplib::Request&, httplib::Response& res, Context& ctx) {
        ProjectRecord p = projectOf(ctx);
        const std::string platform = checkName(field(ctx.fields, "platform"), Validation::platform, "The platform");
        const std::string placement = checkName(field(ctx.fields, "placement"), Validation::placementName, "The placement");
        // False from storage means that no row matched, for example when the page was out of date
        // and the placement had gone already. Throwing here also skips the audit entry.
        if (!storage_.deletePlacement(p.id, platform, placement)) throw BadInput{"There was no such placement."};
        store_.audit(ctx.session.userName, "remove placement", std::to_string(p.id) + " " + platform + " " + placement);
        backTo(res, p.id, "removed");
    });
    // The audit entry holds the three numbers in form order: an interval of 60, a threshold of 10
    // and a later interval of 120 are logged as "60/10/120".
    change("/studio/project/interval", [=, this](const httplib::Request&, httplib::Response& res, Context& ctx) {
        ProjectRecord p = projectOf(ctx);
        const std::string platform = checkName(field(ctx.fields, "platform"), Validation::platform, "The platform");
        IntervalConfig c;
        c.interval = static_cast<int32_t>(number(field(ctx.fields, "interval"), "The interval", 0, 86400));
        c.impressionThreshold = static_cast<int32_t>(number(field(ctx.fields, "threshold"), "The threshold", 0, 1000000));
        c.intervalAfterThreshold = static_cast<int32_t>(
            number(field(ctx.fields, "after"), "The interval after the threshold", 0, 86400));
        storage_.saveIntervalConfig(p.id, platform, c);
        store_.audit(ctx.session.userName, "interval ads",
                     std::to_string(p.id) + " " + platform + " " + std::to_string(c.interval) + "/" +
                         std::to_string(c.impressionThreshold) + "/" + std::to_string(c.intervalAfterThreshold));
        backTo(res, p.id, "saved");
    });
    change("/studio/project/banner", [=, this](const httplib::Request&, httplib::Response& res, Context& ctx) {
        ProjectRecord p = projectOf(ctx);
        BannerRow row;
        row.platform = checkName(field(ctx.fields, "platform"), Validation::platform, "The platform");
        row.bannerSize = static_cast<int32_t>(number(field(ctx.fields, "size"), "The banner size", 0, 100));
        row.bannerPosition = static_cast<int32_t>(number(field(ctx.fields, "position"), "The banner position", 0, 100));
        // Fractions are accepted here, so 2.5 is stored as typed, unlike size and position, which
        // must be whole numbers.
        row.adTimer = decimal(field(ctx.fields, "timer"), "The ad timer", 0, 86400);
        storage_.saveBannerRow(p.id, row);
        store_.audit(ctx.session.userName, "banner", std::to_string(p.id) + " " + row.platform);
        backTo(res, p.id, "saved");
    });
    change("/studio/project/adid", [=, this](const httplib::Request&, httplib::Response& res, Context& ctx) {
        ProjectRecord p = projectOf(ctx);
        AdIdRow row;
        row.platform = checkName(field(ctx.fields, "platform"), Validation::platform, "The platform");
        row.network = checkName(field(ctx.fields, "network"), Validation::adNetwork, "The network");
        row.adKey = text(field(ctx.fields, "key"), "The key", 200);
        storage_.saveAdId(p.id, row);
        // The key itself stays out of the log: some networks treat it as a credential.
        store_.audit(ctx.session.userName, "ad id", std::to_string(p.id) + " " + row.platform + " " + row.network);
        backTo(res, p.id, "saved");
    });
    change("/studio/project/adid/delete", [=, this](const httplib::Request&, httplib::Response& res, Context& ctx) {
        ProjectRecord p = projectOf(ctx);
        const std::string platform = checkName(field(ctx.fields, "platform"), Validation::platform, "The platform");
        const std::string network = checkName(field(ctx.fields, "network"), Validation::adNetwork, "The network");
        if (!storage_.deleteAdId(p.id, platform, network)) throw BadInput{"There was no such ad id."};
        store_.audit(ctx.session.userName, "remove ad id", std::to_string(p.id) + " " + platform + " " + network);
        backTo(res, p.id, "removed");
    });
    // Replaces the whole list of titles a project promotes. The loop checks the entries first and
    // the save comes after it, so a single bad entry leaves the old list in place. An empty field
    // gives an empty list and so removes the promotions.
    change("/studio/project/crosspromo", [=, this](const httplib::Request&, httplib::Response& res, Context& ctx) {
        ProjectRecord p = projectOf(ctx);
        std::vector<int64_t> ids;
        std::set<int64_t> seen;
        std::string list;
        for (const std::string& item : splitNames(field(ctx.fields, "promoted"))) {
            int64_t id = number(item, "Each promoted title", 1, 2147483647);
            if (id == p.id) throw BadInput{"A title cannot promote itself."};
            auto other = storage_.projectAnyOwner(id);
            if (!other) throw BadInput{"There is no project " + item + "."};
            // Promotion stays within one account: both projects must have the same accountId.
            if (other->accountId != p.accountId) throw BadInput{"Project " + item + " belongs to another account."};
            // A repeated id is skipped without an error. "12, 15, 12" gives 12 and 15 in the order
            // typed; the set detects repeats, and the vector keeps the order.
            if (!seen.insert(id).second) continue;
            ids.push_back(id);
            list += (list.empty() ? "" : ",") + item;
        }
        // Counted after repeats are dropped, so a longer text passes as long as it names no more
        // than 64 different projects.
        if (ids.size() > 64) throw BadInput{"At most 64 titles can be promoted."};
        storage_.saveCrossPromoted(p.id, ids);
        store_.audit(ctx.session.userName, "cross-promoted titles", std::to_string(p.id) + ": " + list);
        backTo(res, p.id, "saved");
    });
    change("/studio/project/promotext", [=, this](const httplib::Request&, httplib::Response& res, Context& ctx) {
        ProjectRecord p = projectOf(ctx);
        const std::string message = text(field(ctx.fields, "message"), "The promo text", 200);
        storage_.addPromoText(p.id, message);
        store_.audit(ctx.session.userName, "add promo text", std::to_string(p.id) + ": " + message);
        backTo(res, p.id, "saved");
    });
    change("/studio/project/promotext/delete", [=, this](const httplib::Request&, httplib::Response& res, Context& ctx) {
        ProjectRecord p = projectOf(ctx);
        auto rows = storage_.promoTexts(p.id);
        // With no texts the upper limit is 0 - 1 = -1, and number() then refuses any index. Past
        // this line the index is from 0 to size - 1, so reading rows[index] for the audit entry
        // stays in bounds.
        const int64_t index = number(field(ctx.fields, "index"), "The text's place", 0, static_cast<int64_t>(rows.size()) - 1);
        // Storage is given the complete new list: with texts A, B and C and index 1, A and C are
        // written back in their old order.
        std::vector<std::string> kept;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (static_cast<int64_t>(i) != index) kept.push_back(rows[i].message);
        storage_.replacePromoTexts(p.id, kept);
        store_.audit(ctx.session.userName, "remove promo text",
                     std::to_string(p.id) + ": " + rows[static_cast<std::size_t>(index)].message);
        backTo(res, p.id, "removed");
    });
    change("/studio/project/creative",
           [this](const httplib::Request& req, httplib::Response& res, Context& ctx) { uploadCreative(req, res, ctx); });
    // The link must have the form of a store path before storage is asked at all. This handler
    // does not delete a file itself. One file can serve several rows, because uploads are named by
    // their contents: the same image uploaded as ICON and as BANNER has a single link.
    change("/studio/project/creative/delete", [=, this](const httplib::Request&, httplib::Response& res, Context& ctx) {
        ProjectRecord p = projectOf(ctx);
        const int32_t adType = static_cast<int32_t>(number(field(ctx.fields, "adType"), "The kind", 1, 8));
        const std::string link = field(ctx.fields, "link");
        if (!Validation::storePath(link) || !storage_.deleteCreative(p.id, adType, link))
            throw BadInput{"There was no such creative."};
        store_.audit(ctx.session.userName, "remove creative", std::to_string(p.id) + " " + link);
        backTo(res, p.id, "removed");
    });

    // Storage receives just the digest of the new signature, so the text itself cannot be shown
    // again later. That is why this handler draws the page directly instead of redirecting like
    // the others: after a redirect the signature would be gone. The account name is escaped before
    // it goes into the HTML.
    change("/studio/accounts", [this](const httplib::Request&, httplib::Response& res, Context& ctx) {
        const std::string name = field(ctx.fields, "name");
        if (!Validation::token(name)) throw BadInput{"An account name is 1 to 32 of A-Z a-z 0-9 _ -."};
        const std::string signature = ProductServer::newSignature();
        if (!storage_.createAccount(name, ProductServer::digestOf(signature)))
            throw BadInput{"The account name \"" + name + "\" is taken."};
        store_.audit(ctx.session.userName, "create account", name);
        accountsPage(res, ctx,
                     "<section class=\"card secret\" id=\"secret\"><p>The signature of <b>" + htmlEscape(name) +
                         "</b>, shown only this once; put it into the game's settings now:</p><p><code id=\"signature\">" +
                         signature + "</code></p></section>");
    });
    // The new digest takes the place of the stored one, which is what ends the old signature. As
    // with a new account, the signature is shown in this answer alone. An unknown name changes
    // nothing and leaves no audit entry.
    change("/studio/accounts/rotate", [this](const httplib::Request&, httplib::Response& res, Context& ctx) {
        const std::string name = field(ctx.fields, "name");
        const std::string signature = ProductServer::newSignature();
        if (!Validation::token(name) || !storage_.setAccountDigest(name, ProductServer::digestOf(signature)))
            throw BadInput{"There is no account \"" + name + "\"."};
        store_.audit(ctx.session.userName, "rotate signature", name);
        accountsPage(res, ctx,
                     "<section class=\"card secret\" id=\"secret\"><p>The new signature of <b>" + htmlEscape(name) +
                         "</b>, shown only this once; the old one no longer works:</p><p><code id=\"signature\">" + signature +
                         "</code></p></section>");
    });
    // Saves the two links for one account and one brand. Both are required here, unlike a
    // project's store link, which may stay empty. The checks run before savePrivacyUrls(), so the
    // pair is stored together or not at all.
    change("/studio/privacy", [this](const httplib::Request&, httplib::Response& res, Context& ctx) {
        const std::string name = field(ctx.fields, "account");
        auto account = storage_.accountByName(name);
        if (!account) throw BadInput{"There is no account \"" + name + "\"."};
        const std::string brand = checkName(field(ctx.fields, "brand"), Validation::brand, "The brand");
        PrivacyUrls urls{webAddress(field(ctx.fields, "privacy"), "The privacy policy link", false),
                         webAddress(field(ctx.fields, "tos"), "The terms link", false)};
        storage_.savePrivacyUrls(account->id, brand, urls);
        store_.audit(ctx.session.userName, "privacy links", name + " " + brand + ": " + urls.privacyPolicy + " " + urls.tos);
        redirect(res, "/studio/accounts?notice=saved");
    });
}

void StudioConsole::signInPage(const httplib::Request& req, httplib::Response& res) {
    if (signedIn(req)) return redirect(res, "/studio/projects");
    // The sign-in form has its own token, tied to a short-lived cookie: a page elsewhere cannot
    // sign a browser in under someone else's name.
    const std::string token = PasswordHash::randomHex(32);
    // The same token goes into the cookie and into the form, and signIn() compares the two. After
    // 3600 seconds the browser drops the cookie; cookieValue() then returns "", which sameToken()
    // refuses, so an old form gets a 403 and a fresh token.
    res.set_header("Set-Cookie", cookie(kSignInCookie, token, std::chrono::seconds(3600)));
    std::string flash;
    if (auto n = notices().find(req.get_param_value("notice")); n != notices().end()) flash = flashHtml(n->second, false);
    render(res, "Sign in", StudioAssets::fill("signin.html", {{"csrf", token}}), nullptr, flash);
}

// Runs its checks from cheap to costly: form, token, limiter, and the password hash last. Each
// refusal goes through again(). On success a session is stored under the digest of a new token,
// and the token itself goes to the browser.
void StudioConsole::signIn(const httplib::Request& req, httplib::Response& res) {
    auto parsed = FormParser::parse(req.body);
    // Draws the form again with a message. The new token and its cookie are sent together, so the
    // next try starts with a matching pair whatever was wrong with the last one.
    auto again = [&](int status, const std::string& message) {
        const std::string token = PasswordHash::randomHex(32);
        res.set_header("Set-Cookie", cookie(kSignInCookie, token, std::chrono::seconds(3600)));
        render(res, "Sign in", StudioAssets::fill("signin.html", {{"csrf", token}}), nullptr, flashHtml(message, true), status);
    };
    if (!parsed) return again(400, "The form could not be read.");
    if (!sameToken(optionalField(*parsed, "csrf"), cookieValue(req, kSignInCookie)))
        return again(403, "The sign-in form is out of date; try again.");
    // Cut to 64 bytes, because the name becomes a key in the limiter's map and its length is
    // chosen by the client.
    const std::string user = optionalField(*parsed, "user").substr(0, 64);
    const std::string password = optionalField(*parsed, "password");
    const auto now = SignInLimiter::Clock::now();
    // The Retry-After header gives seconds, while the message rounds up to minutes: 60 seconds
    // give (60 + 59) / 60 = 1 and 61 give 2, so the text does not promise too short a wait.
    if (auto wait = limiter_.wait(req.remote_addr, user, now); wait.count() > 0) {
        res.set_header("Retry-After", std::to_string(wait.count()));
        return again(429, "Too many failed sign-ins; try again in " + std::to_string((wait.count() + 59) / 60) + " minutes.");
    }
    auto account = user.size() <= 64 ? store_.user(user) : std::nullopt;
    // An unknown name costs the same hashing as a known one, so timing does not tell them apart.
    static const std::string dummy = PasswordHash::make("not a password of anyone", PasswordHash::kIterations);
    // verify() must stand to the left of the account test. The other way round, `&&` would skip
    // the hashing for an unknown name. The test on the right is still needed, because a match with
    // the dummy hash must not sign anybody in.
    const bool good = PasswordHash::verify(password, account ? account->passwordHash : dummy) && account;
    if (!good) {
        // Counts against both the address and the name, including names that do not exist, so an
        // unknown name is slowed down like a known one.
        limiter_.failed(req.remote_addr, user, now);
        std::fprintf(stderr, "hashroom-server: studio console: failed sign-in from %s\n", req.remote_addr.c_str());
        return again(401, "Wrong user name or password.");
    }
    limiter_.succeeded(user);
    // A new token is drawn at each sign-in. The cookie carries it in the clear while the store
    // gets its SHA-256 digest, so reading the stored sessions does not yield a usable cookie.
    const std::string token = PasswordHash::randomHex(32);
    // Seconds since the epoch, the same clock from which signedIn() passes the current time when
    // it looks a session up. The cookie's own age comes from the same option, so both sides end
    // together.
    const auto expires = static_cast<int64_t>(std::time(nullptr)) + options_.sessionLifetime.count();
    store_.createSession(sha256Hex(token), account->id, PasswordHash::randomHex(32), expires);
    store_.audit(account->name, "sign in", "from " + req.remote_addr);
    res.set_header("Set-Cookie", cookie(kSessionCookie, token, options_.sessionLifetime));
    redirect(res, "/studio/projects");
}

// Lists the projects and offers the form for a new one. A message passed in by the caller takes
// precedence; otherwise the "notice" in the address chooses one.
void StudioConsole::projectsPage(const httplib::Request& req, httplib::Response& res, Context& ctx, const std::string& flash) {
    std::map<int64_t, std::string> accountNames;
    std::vector<std::string> names;
    for (const Account& a : storage_.accounts()) {
        // The table below looks names up with operator[], so a project whose account is not in
        // this list shows an empty cell instead of failing.
        accountNames[a.id] = a.name;
        names.push_back(a.name);
    }
    std::string rows;
    for (const ProjectRecord& p : storage_.projects()) {
        std::string platforms;
        // Storage is asked once per project and platform: 50 projects and 3 platforms mean 150
        // lookups for one page. A platform is listed as soon as it has a placement.
        for (const std::string& platform : namesOf(Validation::platform))
            if (!storage_.placements(p.id, platform).empty()) platforms += (platforms.empty() ? "" : ", ") + platform;
        rows += "<tr><td>" + std::to_string(p.id) + "</td><td><a href=\"/studio/project?id=" + std::to_string(p.id) + "\">" +
                htmlEscape(p.name) + "</a></td><td>" + htmlEscape(accountNames[p.accountId]) + "</td><td>" + htmlEscape(p.brand) +
                "</td><td>" + htmlEscape(p.category) + "</td><td>" + htmlEscape(platforms.empty() ? "none yet" : platforms) +
                "</td></tr>";
    }
    if (rows.empty()) rows = "<tr><td colspan=\"6\">No projects yet.</td></tr>";
    std::string f = flash;
    if (auto n = notices().find(req.get_param_value("notice")); f.empty() && n != notices().end())
        f = flashHtml(n->second, false);
    render(res, "Projects",
           StudioAssets::fill(
               "projects.html",
               {{"csrf", ctx.session.csrf},
                {"rows", rows},
                {"accounts", names.empty() ? "<option value=\"\">(create an account first)</option>" : options(names, "")},
                {"brands", options(namesOf(Validation::brand), "")},
                {"categories", options(namesOf(Validation::category), "")}}),
           &ctx, f);
}

// Builds the tables and lists of one project as HTML pieces and hands them to the template
// together. fill() does not escape, so stored text passes through htmlEscape() here. An unknown id
// throws BadInput, which page() turns into a 400 page.
void StudioConsole::projectPage(httplib::Response& res, Context& ctx, int64_t id, const std::string& flash, int status) {
    auto p = storage_.projectAnyOwner(id);
    if (!p) throw BadInput{"There is no project " + std::to_string(id) + "."};
    const std::string ids = std::to_string(p->id);
    const std::string csrf = htmlEscape(ctx.session.csrf);
    // Each Remove button is a small form of its own and needs these two fields: change() refuses a
    // form without "csrf", and projectOf() one without "id". The values are escaped but the names
    // are not, so `v` must use fixed names.
    auto hidden = [&](const Values& v) {
        std::string out = "<input type=\"hidden\" name=\"csrf\" value=\"" + csrf +
                          "\"><input type=\"hidden\" name=\"id\" value=\"" + ids + "\">";
        for (const auto& [k, val] : v) out += "<input type=\"hidden\" name=\"" + k + "\" value=\"" + htmlEscape(val) + "\">";
        return out;
    };
    std::string placements, intervals;
    for (const std::string& platform : namesOf(Validation::platform)) {
        for (const PlacementRow& r : storage_.placements(p->id, platform))
            placements += "<tr><td>" + htmlEscape(platform) + "</td><td>" + htmlEscape(r.placement) + "</td><td>" +
                          htmlEscape(r.placementType) + "</td><td>" + std::to_string(r.use) +
                          "</td><td><form method=\"post\" action=\"/studio/project/placement/delete\" data-confirm=\"Remove this "
                          "placement?\">" +
                          hidden({{"platform", platform}, {"placement", r.placement}}) +
                          "<button class=\"danger\" type=\"submit\">Remove</button></form></td></tr>";
        // Platforms without an interval setting give no row, so the table shows just what has been
        // saved.
        if (auto c = storage_.intervalConfig(p->id, platform))
            intervals += "<tr><td>" + htmlEscape(platform) + "</td><td>" + std::to_string(c->interval) + "</td><td>" +
                         std::to_string(c->impressionThreshold) + "</td><td>" + std::to_string(c->intervalAfterThreshold) +
                         "</td></tr>";
    }
    std::string adIds, banners;
    for (const AdIdRow& r : storage_.adIds(p->id))
        adIds += "<tr><td>" + htmlEscape(r.platform) + "</td><td>" + htmlEscape(r.network) + "</td><td>" + htmlEscape(r.adKey) +
                 "</td><td><form method=\"post\" action=\"/studio/project/adid/delete\" data-confirm=\"Remove this ad id?\">" +
                 hidden({{"platform", r.platform}, {"network", r.network}}) +
                 "<button class=\"danger\" type=\"submit\">Remove</button></form></td></tr>";
    for (const BannerRow& r : storage_.bannerRows(p->id)) {
        // A stream prints 2.5 as "2.5", where std::to_string() would give "2.500000".
        std::ostringstream timer;
        timer << r.adTimer;
        banners += "<tr><td>" + htmlEscape(r.platform) + "</td><td>" + std::to_string(r.bannerSize) + "</td><td>" +
                   std::to_string(r.bannerPosition) + "</td><td>" + timer.str() + "</td></tr>";
    }
    std::string promoted;
    // Written as "12, 15", which splitNames() reads back to the same ids, so saving the form
    // unchanged keeps the list.
    for (int64_t other : storage_.crossPromoted(p->id)) promoted += (promoted.empty() ? "" : ", ") + std::to_string(other);
    std::string texts;
    auto promoRows = storage_.promoTexts(p->id);
    // The position in the list is the only handle a text has here. The delete handler counts in
    // the order promoTexts() returns, so this loop must neither sort nor filter.
    for (std::size_t i = 0; i < promoRows.size(); ++i)
        texts += "<li>" + htmlEscape(promoRows[i].message) +
                 " <form class=\"inline\" method=\"post\" action=\"/studio/project/promotext/delete\" data-confirm=\"Remove this "
                 "text?\">" +
                 hidden({{"index", std::to_string(i)}}) + "<button class=\"danger\" type=\"submit\">Remove</button></form></li>";
    std::string creatives;
    for (const CreativeRow& c : storage_.creatives(p->id)) {
        // Null when the stored kind is not in the table. The creative is then still shown,
        // labelled "?", so that it can be removed.
        const AdTypeName* t = adTypeOf(c.adType);
        const std::string url = "/studio/creative/" + htmlEscape(c.fileLink);
        // The element follows the file's extension and not the stored kind. uploadCreative() takes
        // that extension from the contents, so it fits uploaded files even where the kind is
        // unknown.
        const bool video = c.fileLink.ends_with(".mp4") || c.fileLink.ends_with(".webm");
        creatives += "<figure>" +
                     (video ? "<video src=\"" + url + "\" controls muted preload=\"metadata\"></video>"
                            : "<img src=\"" + url + "\" alt=\"" + htmlEscape(t ? t->name : "") + " creative\">") +
                     "<figcaption>" + htmlEscape(t ? t->name : "?") + " · " + htmlEscape(c.fileLink) +
                     "</figcaption><form method=\"post\" action=\"/studio/project/creative/delete\" data-confirm=\"Remove this "
                     "creative?\">" +
                     hidden({{"adType", std::to_string(c.adType)}, {"link", c.fileLink}}) +
                     "<button class=\"danger\" type=\"submit\">Remove</button></form></figure>";
    }
    std::string adTypes;
    for (const AdTypeName& t : kAdTypes)
        adTypes += "<option value=\"" + std::to_string(t.value) + "\">" + t.name + (t.video ? " (video)" : " (image)") +
                   "</option>";
    std::string campaigns;
    // These choices must match the range that the settings handler accepts for "campaignType". A
    // stored value outside 0 to 3 would leave no choice marked.
    for (int i = 0; i <= 3; ++i)
        campaigns += "<option value=\"" + std::to_string(i) + "\"" + (p->campaignType == i ? " selected" : "") + ">" +
                     std::to_string(i) + "</option>";
    auto checked = [](bool b) { return std::string(b ? "checked" : ""); };
    // The title is passed unescaped because render() escapes it, while the "name" slot goes
    // straight into the template and is escaped here. Doing both to one text would show "&amp;" in
    // place of "&".
    render(res, p->name + " (" + ids + ")",
           StudioAssets::fill(
               "project.html",
               {{"csrf", csrf},
                {"id", ids},
                {"name", htmlEscape(p->name)},
                {"download", htmlEscape(p->downloadLink)},
                {"brands", options(namesOf(Validation::brand), p->brand)},
                {"categories", options(namesOf(Validation::category), p->category)},
                {"showAds", checked(p->showAds)},
                {"testAds", checked(p->testAds)},
                {"showCrossPromo", checked(p->showCrossPromo)},
                {"enableLog", checked(p->enableLog)},
                {"campaigns", campaigns},
                {"campaignOverride", std::to_string(p->campaignOverride)},
                {"placements", placements.empty() ? "<tr><td colspan=\"5\">No placements yet.</td></tr>" : placements},
                {"intervals", intervals},
                {"adIds", adIds},
                {"banners", banners},
                {"platforms", options(namesOf(Validation::platform), "")},
                {"placementNames", options(namesOf(Validation::placementName), "")},
                {"placementTypes", options(namesOf(Validation::placementType), "")},
                {"networks", options(namesOf(Validation::adNetwork), "")},
                {"promoted", htmlEscape(promoted)},
                {"promoTexts", texts},
                {"creatives", creatives.empty() ? "<p>No creatives yet.</p>" : creatives},
                {"adTypes", adTypes},
                {"maxUpload", sizeText(options_.maxUploadBytes)},
                {"maxUploadBytes", std::to_string(options_.maxUploadBytes)}}),
           &ctx, flash, status);
}

// Checks an uploaded creative, writes it below creativeDir_ and records it. The tests come before
// the first write, so a refused file leaves nothing on disk. After that the file is written under
// a temporary name, renamed, and only then recorded in storage and the audit log, so a row is not
// added for a file that failed to be written.
void StudioConsole::uploadCreative(const httplib::Request& req, httplib::Response& res, Context& ctx) {
    const int64_t id = number(field(ctx.fields, "id"), "The project id", 1, 2147483647);
    auto p = storage_.projectAnyOwner(id);
    if (!p) throw BadInput{"There is no project " + std::to_string(id) + "."};
    // Not null: number() limits the value to 1 to 8, and kAdTypes has an entry for each of these.
    const AdTypeName* kind = adTypeOf(number(field(ctx.fields, "adType"), "The kind", 1, 8));
    if (!req.has_file("file")) throw BadInput{"Choose a file to upload."};
    const httplib::MultipartFormData file = req.get_file_value("file");
    if (file.filename.empty() || file.content.empty()) throw BadInput{"Choose a file to upload; the one sent was empty."};
    // The server accepts bodies well above this limit, so the real limit for a file is enforced
    // here, where the message can name both sizes.
    if (file.content.size() > options_.maxUploadBytes)
        throw BadInput{"The file is " + sizeText(file.content.size()) + "; creatives can be at most " +
                       sizeText(options_.maxUploadBytes) + "."};
    auto media = sniff(file.content);
    if (!media) throw BadInput{"The file is not a PNG, JPEG, MP4 or WebM file (its contents say otherwise, whatever its name)."};
    // Contents and name must agree: an MP4 called "clip.png" is refused, while "Photo.JPEG" passes
    // because lowerExtension() folds it to ".jpg".
    if (lowerExtension(file.filename) != media->extension)
        throw BadInput{"The file's name does not match its contents, which are " + std::string(media->contentType) + "."};
    // Matches the kind chosen in the form with what the bytes are, so an image cannot be stored as
    // REWARDED or a video as ICON.
    if (media->video != kind->video)
        throw BadInput{std::string(kind->name) + " creatives are " +
                       (kind->video ? "videos (MP4 or WebM)." : "images (PNG or JPEG).")};

    // A name chosen here, from the contents: the uploader's file name never reaches the disk.
    const std::string link = std::to_string(p->id) + "/studio-" + sha256Hex(file.content).substr(0, 16) + media->extension;
    // For project 7 the link is "7/studio-", 16 hex digits of the content's digest and the
    // extension. The same bytes give the same name, so a repeated upload replaces the file with
    // equal contents instead of adding another.
    const std::filesystem::path target = creativeDir_ / link;
    std::error_code ec;
    // An error is not tested here: if the folder cannot be made, opening the file below fails, and
    // that is reported.
    std::filesystem::create_directories(target.parent_path(), ec);
    // The temporary file lies in the same folder as the target, so the rename stays within one
    // file system. Until then the final name does not point to a half-written file that
    // serveCreative() could send.
    const std::filesystem::path partial = target.string() + ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(file.content.data(), static_cast<std::streamsize>(file.content.size()));
        // Closing flushes the buffer, and a full disk may show up only then, so the stream is
        // tested after close(). The same test also catches a file that could not be opened.
        out.close();
        if (!out) {
            std::filesystem::remove(partial, ec);
            throw std::runtime_error("cannot write " + partial.string());
        }
    }
    std::filesystem::rename(partial, target, ec);
    if (ec) throw std::runtime_error("cannot move the upload to " + target.string() + ": " + ec.message());
    storage_.addCreative({p->id, kind->value, link});
    store_.audit(ctx.session.userName, "upload creative",
                 std::to_string(p->id) + " " + kind->name + " " + link + " (" + std::to_string(file.content.size()) + " bytes)");
    redirect(res, "/studio/project?id=" + std::to_string(p->id) + "&notice=uploaded");
}

// Sends one file from the creative folder to a signed-in user. The path is checked as text first
// and again after links are resolved. Whatever goes wrong gives the same 404, so the answer does
// not tell a refused path from a missing file.
void StudioConsole::serveCreative(const httplib::Request& req, httplib::Response& res) {
    const std::string relative = req.matches[1];
    auto notFound = [&] {
        res.status = 404;
        res.set_content("Not found", "text/plain");
    };
    if (!Validation::storePath(relative)) return notFound();
    std::error_code ec;
    const auto root = std::filesystem::canonical(creativeDir_, ec);
    if (ec) return notFound();
    // canonical() resolves symbolic links and "..", and fails for a path that does not exist. The
    // root was resolved in the same way, since otherwise a link in the root's own path would make
    // the comparison below fail.
    const auto resolved = std::filesystem::canonical(root / relative, ec);
    if (ec || !std::filesystem::is_regular_file(resolved, ec)) return notFound();
    // Compares whole path components: with the root "/data/c", the file "/data/c2/x" differs at
    // the second component and is refused, though a plain text prefix would match. Reaching the
    // end of `resolved` would mean the root itself.
    auto [rootEnd, fileIt] = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
    if (rootEnd != root.end() || fileIt == resolved.end()) return notFound();
    const auto size = std::filesystem::file_size(resolved, ec);
    // The file is read into memory whole, so anything above 64 * 1048576 = 67108864 bytes is
    // refused.
    if (ec || size > (std::uintmax_t{64} << 20)) return notFound();
    std::ifstream in(resolved, std::ios::binary);
    std::string data(static_cast<std::size_t>(size), '\0');
    // A file that became shorter after its size was taken makes the read fail, which gives a 404
    // instead of a body padded with zeros.
    if (!in.read(data.data(), static_cast<std::streamsize>(size))) return notFound();
    // The type comes from the contents again and not from the name. Data that matches no known
    // kind is sent as plain binary, and the "nosniff" header keeps the browser from guessing.
    auto media = sniff(data);
    res.set_header("Cache-Control", "private, max-age=60");
    res.set_content(std::move(data), media ? media->contentType : "application/octet-stream");
}

// Lists accounts with their privacy links. `secret` is finished HTML that the create and rotate
// handlers pass in with a new signature; the plain page passes "".
void StudioConsole::accountsPage(httplib::Response& res, Context& ctx, const std::string& secret, const std::string& flash,
                                 int status) {
    std::map<int64_t, int> projectCount;
    // operator[] starts a count at 0, here and in the table below, so an account without projects
    // shows 0.
    for (const ProjectRecord& p : storage_.projects()) ++projectCount[p.accountId];
    std::string rows, privacy;
    std::vector<std::string> names;
    const auto brands = namesOf(Validation::brand);
    for (const Account& a : storage_.accounts()) {
        names.push_back(a.name);
        rows += "<tr><td>" + htmlEscape(a.name) + "</td><td>" + std::to_string(projectCount[a.id]) +
                "</td><td><form method=\"post\" action=\"/studio/accounts/rotate\" data-confirm=\"The old signature stops "
                "working at once. Rotate?\">"
                "<input type=\"hidden\" name=\"csrf\" value=\"" +
                htmlEscape(ctx.session.csrf) + "\"><input type=\"hidden\" name=\"name\" value=\"" + htmlEscape(a.name) +
                "\"><button type=\"submit\" class=\"danger\" id=\"rotate-" + htmlEscape(a.name) +
                "\">Rotate signature</button></form></td></tr>";
        for (const std::string& brand : brands)
            if (auto urls = storage_.privacyUrls(a.id, brand))
                privacy += "<tr><td>" + htmlEscape(a.name) + "</td><td>" + htmlEscape(brand) + "</td><td>" +
                           htmlEscape(urls->privacyPolicy) + "</td><td>" + htmlEscape(urls->tos) + "</td></tr>";
    }
    render(
        res, "Accounts",
        StudioAssets::fill("accounts.html", {{"csrf", htmlEscape(ctx.session.csrf)},
                                             {"secret", secret},
                                             {"rows", rows.empty() ? "<tr><td colspan=\"3\">No accounts yet.</td></tr>" : rows},
                                             {"privacy", privacy},
                                             {"accountOptions", options(names, "")},
                                             {"brands", options(brands, "")}}),
        &ctx, flash, status);
    // A page with a signature must not stay in a cache. securityHeaders() finds the header set and
    // leaves it as it is.
    if (!secret.empty()) res.set_header("Cache-Control", "no-store");
}

// Shows the daily charts of one project. Project and dates come from the address, with defaults
// for whatever is absent. A bad value throws BadInput before any counts are read.
void StudioConsole::analyticsPage(const httplib::Request& req, httplib::Response& res, Context& ctx) {
    const auto projects = storage_.projects();
    const std::time_t now = std::time(nullptr);
    // Both ends are included, so 13 days back gives 14 days: on the 20th the range starts at the
    // 7th. The days are UTC days, as in dayRange().
    std::string from = req.has_param("from") ? req.get_param_value("from") : utcDay(now - 13 * 86400);
    std::string to = req.has_param("to") ? req.get_param_value("to") : utcDay(now);
    // Without a parameter the first project is shown. 0 stands for "no projects at all" and cannot
    // come from the address, where the range starts at 1.
    int64_t projectId = req.has_param("project") ? number(req.get_param_value("project"), "The project", 1, 2147483647)
                                                 : (projects.empty() ? 0 : projects.front().id);
    constexpr std::size_t kMaxDays = 366;
    // One day more than allowed is requested, so a range that is too long can be told from one
    // that just fits: 366 days give 366 entries and pass, while 400 days give 367 and are refused
    // below.
    auto days = StudioCharts::dayRange(from, to, kMaxDays + 1);
    if (days.empty()) throw BadInput{"Choose a date range with From on or before To (YYYY-MM-DD)."};
    if (days.size() > kMaxDays) throw BadInput{"A date range covers at most " + std::to_string(kMaxDays) + " days."};
    std::string projectOptions;
    for (const ProjectRecord& p : projects)
        projectOptions += "<option value=\"" + std::to_string(p.id) + "\"" + (p.id == projectId ? " selected" : "") + ">" +
                          htmlEscape(p.name) + " (" + std::to_string(p.id) + ")</option>";
    std::string charts;
    if (projectId == 0) {
        charts = "<p>No projects yet.</p>";
    } else {
        // The counts are read once for the whole range, and the charts below pick their own number
        // out of them.
        auto counts = store_.dailyCounts(projectId, days.front(), days.back());
        // Draws one chart. `get` chooses the number from a day's counts. Days without an entry
        // become 0, so values and days have the same length and order, which barChart() needs to
        // place each value under its date.
        auto series = [&](const std::string& id, const std::string& title, auto get) {
            StudioCharts::Series s{id, title, {}};
            for (const std::string& d : days) {
                auto it = counts.find(d);
                s.values.push_back(it == counts.end() ? 0 : get(it->second));
            }
            return StudioCharts::barChart(s, days);
        };
        charts += series("players", "Daily players", [](const DayCounts& c) { return c.players; });
        charts += series("sessions", "Sessions", [](const DayCounts& c) { return c.sessions; });
        charts += series("starts", "Progression starts", [](const DayCounts& c) { return c.progressionStarts; });
        charts += series("completes", "Progression completions", [](const DayCounts& c) { return c.progressionCompletes; });
        // These names are used as lookup keys in impressionsByType, so their spelling and case
        // must match the stored ones; a name without a match draws a chart of zeros. They also
        // form the element ids, as in "chart-impressions-Banner".
        for (const char* type : {"Banner", "Interstitial", "RewardedVideo", "Video", "OfferWall", "Playable"})
            charts += series(std::string("impressions-") + type, std::string("Ad impressions: ") + type,
                             [type](const DayCounts& c) {
                                 auto it = c.impressionsByType.find(type);
                                 return it == c.impressionsByType.end() ? int64_t{0} : it->second;
                             });
        charts += series("rewarded", "Rewarded videos completed", [](const DayCounts& c) { return c.rewardedCompleted; });
        charts += series("promo-clicks", "Cross-promotion clicks", [](const DayCounts& c) { return c.promoClicks; });
        charts = "<div class=\"charts\">" + charts + "</div>";
    }
    render(res, "Analytics",
           StudioAssets::fill("analytics.html", {{"projects", projectOptions},
                                                 {"from", htmlEscape(days.front())},
                                                 {"to", htmlEscape(days.back())},
                                                 {"charts", charts}}),
           &ctx);
}

// Shows up to 500 entries, the number asked of the store. The columns are escaped here, because
// details can hold text typed by users, such as project names and promo texts.
void StudioConsole::auditPage(httplib::Response& res, Context& ctx) {
    std::string rows;
    for (const AuditEntry& e : store_.auditLog(500))
        rows += "<tr><td>" + htmlEscape(e.time) + "</td><td>" + htmlEscape(e.user) + "</td><td>" + htmlEscape(e.action) +
                "</td><td>" + htmlEscape(e.detail) + "</td></tr>";
    render(res, "Audit log", StudioAssets::fill("audit.html", {{"rows", rows}}), &ctx);
}

} // namespace server::studio
