/*
 * Runs the admin subcommands and the seed file against the storage. run strips the JSON switch,
 * dispatches on the first word, and checks the arguments before it saves anything; list, show and
 * remove take the same argument vector with the subcommand still at index 0. seed walks its
 * accounts twice through seedAccount, first only checking, then writing. Checks throw, and run and
 * seed turn the exception into one line on the error stream and exit code 1.
 */
#include "server/AdminTool.h"

#include "server/ProductServer.h"
#include "server/Validation.h"

#include "engine/storage/Files.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include <cctype>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace server {

namespace {

using json = nlohmann::json;

constexpr std::size_t kMaxCreativeBytes = std::size_t{64} << 20; // what the server serves at most

// The range check is left to Validation::projectId, so the command line and the seed file accept
// the same ids.
int64_t parseId(const std::string& text, const char* what) {
    auto id = Validation::projectId(text);
    if (!id) throw std::invalid_argument(std::string(what) + " must be a decimal id from 1 to 2147483647: " + text);
    return *id;
}

// Accepts the text only if the conversion consumed all of it: "12x" stops after 2 of 3 characters
// and is refused. The bounds passed in must fit in 32 bits, as the result is narrowed after the
// range check.
int32_t parseInt(const std::string& text, const char* what, int64_t lo, int64_t hi) {
    std::size_t used = 0;
    long long v = 0;
    try {
        v = std::stoll(text, &used);
    } catch (...) {
        // Text that is not a number or overflows long long ends up as zero characters used, which
        // fails the length test below for any non-empty text.
        used = 0;
    }
    // Empty text needs its own test, since zero characters used would equal its size of zero.
    if (used != text.size() || text.empty() || v < lo || v > hi)
        throw std::invalid_argument(std::string(what) + " must be a whole number from " + std::to_string(lo) + " to " +
                                    std::to_string(hi) + ": " + text);
    return static_cast<int32_t>(v);
}

double parseReal(const std::string& text, const char* what) {
    std::size_t used = 0;
    double v = 0;
    try {
        v = std::stod(text, &used);
    } catch (...) {
        used = 0;
    }
    // The range is written as a negated "inside" test so that NaN, which compares false with
    // everything, is refused too.
    if (used != text.size() || text.empty() || !(v >= 0 && v <= 86400))
        throw std::invalid_argument(std::string(what) + " must be a number of seconds from 0 to 86400: " + text);
    return v;
}

bool parseBool(const std::string& text, const char* what) {
    if (text == "1" || text == "true") return true;
    if (text == "0" || text == "false") return false;
    throw std::invalid_argument(std::string(what) + " must be 0, 1, true or false: " + text);
}

// The message is built by the caller even when the check passes, so composing it must not rely on
// the condition being true.
void check(bool ok, const std::string& message) {
    if (!ok) throw std::invalid_argument(message);
}

// The predicate is also the key by which Validation::namesOf finds the allowed names, so the error
// text lists the names for the very check that failed.
void checkName(bool (*valid)(std::string_view), const std::string& value, const char* what) {
    check(valid(value), std::string("unknown ") + what + " \"" + value + "\"; allowed: " + Validation::namesOf(valid));
}

// The limit counts bytes, so text outside ASCII reaches it with fewer characters.
void checkText(const std::string& value, const char* what, std::size_t max = 2048) {
    check(value.size() <= max, std::string(what) + " is longer than " + std::to_string(max) + " bytes");
}

// Values of a JSON object read with the same checks as the command line.
std::string str(const json& j, const char* key, const std::string& fallback = {}) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    // Only a missing key gets the fallback; a key that is present with null is refused.
    check(it->is_string(), std::string(key) + " must be text");
    return it->get<std::string>();
}
int64_t num(const json& j, const char* key, int64_t fallback = 0) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    // A number written with a fraction, such as 5.0, is refused rather than rounded.
    check(it->is_number_integer(), std::string(key) + " must be a whole number");
    return it->get<int64_t>();
}
bool flag(const json& j, const char* key, bool fallback) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    // Unlike parseBool, this takes no 0 or 1: the seed file must use JSON true or false.
    check(it->is_boolean(), std::string(key) + " must be true or false");
    return it->get<bool>();
}

} // namespace

// The storage and both streams belong to the caller and must outlive the tool. An empty
// creativeDir is allowed and means there is no store: copying a creative then fails, and list
// reports each file as missing.
AdminTool::AdminTool(Storage& storage, std::filesystem::path creativeDir, std::ostream& out, std::ostream& err)
    : storage_(storage), creativeDir_(std::move(creativeDir)), out_(out), err_(err) {}

// Written by hand, not derived from kSubcommands or the branches of run, so a new subcommand or
// option has to be added here as well.
std::string AdminTool::usage() {
    return "admin subcommands:\n"
           "  create-account NAME                     prints the new signature once\n"
           "  rotate-signature NAME                   prints a new signature; the old one stops working\n"
           "  project ID --account NAME [--name T] [--brand B] [--category C] [--download-link URL]\n"
           "          [--test-ads 0|1] [--show-ads 0|1] [--show-cross-promo 0|1] [--enable-log 0|1]\n"
           "          [--campaign-type N] [--campaign-override N]\n"
           "  placement PROJECT PLATFORM PLACEMENT TYPE USE\n"
           "  interval PROJECT PLATFORM INTERVAL THRESHOLD INTERVAL_AFTER\n"
           "  banner PROJECT PLATFORM SIZE POSITION AD_TIMER\n"
           "  ad-id PROJECT PLATFORM NETWORK KEY\n"
           "  privacy ACCOUNT BRAND PRIVACY_URL TOS_URL\n"
           "  base-url ACCOUNT URL_TYPE URL\n"
           "  cross-promo PROJECT [PROMOTED_ID ...]\n"
           "  promo-text PROJECT MESSAGE\n"
           "  creative PROJECT AD_TYPE FILE_LINK [SOURCE_FILE]\n"
           "  list accounts|projects|placements|creatives [PROJECT]\n"
           "  show PROJECT                            every answer the game receives for the project\n"
           "  delete account NAME                     (remove is the same; an account must have no projects)\n"
           "  delete project ID                       with all its rows and its place in cross-promotion\n"
           "  delete placement PROJECT PLATFORM PLACEMENT\n"
           "  delete interval|banner PROJECT PLATFORM\n"
           "  delete ad-id PROJECT PLATFORM NETWORK\n"
           "  delete privacy ACCOUNT BRAND\n"
           "  delete base-url ACCOUNT URL_TYPE\n"
           "  delete cross-promo|promo-texts PROJECT  clears the list\n"
           "  delete creative PROJECT AD_TYPE FILE_LINK  the row; the file stays in the store\n"
           "  --json (anywhere after admin)            list and show print JSON for scripts\n";
}

namespace {
// Feeds isSubcommand and the list in the error text only. The dispatch is the chain of branches in
// run, so a new name must be added in both places.
const char* const kSubcommands[] = {
    "create-account", "rotate-signature", "project",    "placement", "interval", "banner", "ad-id",  "privacy",
    "base-url",       "cross-promo",      "promo-text", "creative",  "list",     "show",   "delete", "remove"};
// list and show walk the platforms in this order; a row stored under any other platform name would
// appear in neither.
const char* const kPlatformNames[] = {"Google", "Apple", "Amazon", "UDP"};

// Encodes the pairs as a form body, keeping their order. Bytes other than letters, digits, '-',
// '_' and '.' are escaped, so {"Brand", "A&B"} becomes "Brand=A%26B" and the '&' cannot be taken
// for a separator.
std::string formEncode(const std::vector<std::pair<std::string, std::string>>& form) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const auto& [k, v] : form) {
        // An earlier pair leaves at least its '=' behind, so a non-empty output means that a
        // separator is due.
        if (!out.empty()) out += '&';
        for (const std::string* part : {&k, &v}) {
            // Taken as unsigned because isalnum is undefined for negative values and the shift
            // below must give an index from 0 to 15.
            for (unsigned char c : *part) {
                if (std::isalnum(c) || c == '-' || c == '_' || c == '.') out += static_cast<char>(c);
                else out += {'%', hex[c >> 4], hex[c & 15]};
            }
            // Compares addresses, not text, so a pair whose key equals its value still gets
            // exactly one '='.
            if (part == &k) out += '=';
        }
    }
    return out;
}
} // namespace

bool AdminTool::isSubcommand(const std::string& name) {
    return std::find(std::begin(kSubcommands), std::end(kSubcommands), name) != std::end(kSubcommands);
}

std::string AdminTool::subcommandList() {
    std::string out;
    for (const char* c : kSubcommands) out += (out.empty() ? "" : ", ") + std::string(c);
    return out;
}

// Throws for an unknown name, so callers can use the id without a test of their own.
int64_t AdminTool::accountId(const std::string& name) {
    auto a = storage_.accountByName(name);
    if (!a) throw std::invalid_argument("no account named " + name);
    return a->id;
}

// Reads the whole source into memory, up to the size cap, before it touches the store, so an
// unreadable or oversized source changes nothing there. The link must have passed
// Validation::storePath, as both callers ensure: joined to the folder, an absolute path would
// replace it.
void AdminTool::copyCreative(const std::filesystem::path& source, const std::string& link) {
    check(!creativeDir_.empty(), "no creative store folder");
    std::filesystem::path target = creativeDir_ / link;
    std::string error;
    auto data = engine::readFile(source, &error, kMaxCreativeBytes);
    check(data.has_value(), "cannot read the creative \"" + source.string() + "\": " + error);
    std::error_code ec;
    // Folders that exist already are not an error, so this runs for every copy, including one that
    // replaces a file.
    std::filesystem::create_directories(target.parent_path(), ec);
    check(!ec, "cannot create \"" + target.parent_path().string() + "\": " + ec.message());
    // A server may be serving the file right now: it must see the old bytes or the new ones,
    // never a truncated mix, and a failed copy must leave the old file as it was.
    check(engine::writeFileAtomic(target, *data, &error), "cannot store the creative as \"" + target.string() + "\": " + error);
}

// Prints the same rows as JSON objects or as an aligned table. Each row needs one cell per column,
// and numeric needs one entry per column. A cell in a numeric column must hold a whole number,
// because the JSON branch converts it with stoll, which throws on other text.
void AdminTool::print(const std::vector<std::string>& columns, const std::vector<std::vector<std::string>>& rows,
                      const std::vector<bool>& numeric) {
    if (json_) {
        json out = json::array();
        for (const auto& row : rows) {
            json o = json::object();
            // A plain json object sorts its keys, so scripts must go by name and not by column
            // order.
            for (std::size_t i = 0; i < columns.size(); ++i) o[columns[i]] = numeric[i] ? json(std::stoll(row[i])) : json(row[i]);
            out.push_back(o);
        }
        // No rows give "[]" here, so scripts get a valid list; the "(none)" line belongs to the
        // table only.
        out_ << out.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
        return;
    }
    std::vector<std::size_t> width(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // A column is as wide as its longest cell, heading included: with the heading "name" and
        // the values "Ann" and "Robert" it is 6 wide.
        width[i] = columns[i].size();
        for (const auto& row : rows) width[i] = std::max(width[i], row[i].size());
    }
    auto line = [&](const std::vector<std::string>& cells) {
        std::string text;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            std::string cell = cells[i];
            // The last cell is not padded, which keeps trailing spaces out of the output.
            if (i + 1 < cells.size()) cell.resize(width[i], ' ');
            text += (i ? "  " : "") + cell;
        }
        out_ << text << "\n";
    };
    line(columns);
    for (const auto& row : rows) line(row);
    if (rows.empty()) out_ << "(none)\n";
}

// Builds text rows for one kind of record and leaves the layout to print. An optional project id
// narrows the project list first, so the branches for placements and creatives need no filter of
// their own.
void AdminTool::list(const std::vector<std::string>& a) {
    static const char* kKinds = "accounts, projects, placements, creatives";
    check(a.size() == 2 || a.size() == 3,
          std::string("list needs one of: ") + kKinds + " (and for placements and creatives an optional PROJECT)");
    const std::string& kind = a[1];
    std::vector<ProjectRecord> projects = storage_.projects();
    if (a.size() == 3) {
        check(kind == "placements" || kind == "creatives", "only placements and creatives are listed per project");
        int64_t id = parseId(a[2], "project");
        // Tells an unknown project apart from one that has no rows, which would otherwise both
        // print an empty list.
        check(storage_.projectAnyOwner(id).has_value(), "no project " + a[2]);
        std::erase_if(projects, [&](const ProjectRecord& p) { return p.id != id; });
    }
    // Keyed by id, so the accounts come out in id order whatever order the storage returns.
    std::map<int64_t, std::string> accountNames;
    std::map<int64_t, int> projectCount;
    for (const Account& acc : storage_.accounts()) accountNames[acc.id] = acc.name;
    for (const ProjectRecord& p : projects) ++projectCount[p.accountId];
    std::vector<std::vector<std::string>> rows;
    if (kind == "accounts") {
        // An account without projects has no entry in projectCount; the lookup creates one with
        // the value 0.
        for (const auto& [id, name] : accountNames) rows.push_back({std::to_string(id), name, std::to_string(projectCount[id])});
        print({"id", "name", "projects"}, rows, {true, false, true});
    } else if (kind == "projects") {
        for (const ProjectRecord& p : projects)
            rows.push_back({std::to_string(p.id), accountNames[p.accountId], p.name, p.brand, p.category,
                            std::to_string(p.showAds), std::to_string(p.showCrossPromo), std::to_string(p.testAds)});
        // The three switches are printed as 0 or 1 and marked numeric, so JSON gets numbers for
        // them, not booleans.
        print({"id", "account", "name", "brand", "category", "show_ads", "show_cross_promo", "test_ads"}, rows,
              {true, false, false, false, false, true, true, true});
    } else if (kind == "placements") {
        for (const ProjectRecord& p : projects)
            for (const char* platform : kPlatformNames)
                for (const PlacementRow& row : storage_.placements(p.id, platform))
                    rows.push_back({std::to_string(p.id), platform, row.placement, row.placementType, std::to_string(row.use)});
        print({"project", "platform", "placement", "type", "use"}, rows, {true, false, false, false, true});
    } else if (kind == "creatives") {
        for (const ProjectRecord& p : projects)
            for (const CreativeRow& row : storage_.creatives(p.id)) {
                std::error_code ec;
                // The -1 is only a filler for the case without a store folder and is not printed:
                // the bytes cell says "missing" then, as it does when the size cannot be read.
                auto size = creativeDir_.empty() ? std::uintmax_t(-1)
                                                 : std::filesystem::file_size(creativeDir_ / row.fileLink, ec);
                rows.push_back({std::to_string(p.id), std::to_string(row.adType), row.fileLink,
                                ec || creativeDir_.empty() ? "missing" : std::to_string(size)});
            }
        // The bytes column is not numeric because it can hold "missing", so JSON gives the size as
        // text.
        print({"project", "ad_type", "file_link", "bytes"}, rows, {true, true, false, false});
    } else {
        throw std::invalid_argument("cannot list \"" + kind + "\"; list needs one of: " + kKinds);
    }
}

// Puts together the requests for one project and has a ProductServer answer them in this process,
// as the account that owns the project. The output therefore comes from the server's own answering
// code rather than from a second reading of the tables.
void AdminTool::show(const std::vector<std::string>& a) {
    check(a.size() == 2, "show PROJECT");
    const int64_t id = parseId(a[1], "project");
    auto project = storage_.projectAnyOwner(id);
    check(project.has_value(), "no project " + a[1]);
    // The project record holds only the account's id, while the answers need the whole account, so
    // the accounts are searched for it.
    std::optional<Account> account;
    for (const Account& acc : storage_.accounts())
        if (acc.id == project->accountId) account = acc;
    check(account.has_value(), "project " + a[1] + " has no account");

    using Form = std::vector<std::pair<std::string, std::string>>;
    // Requests are kept as path and form pairs; their order here is the order of the output.
    std::vector<std::pair<std::string, Form>> requests;
    const std::string pid = std::to_string(id);
    requests.push_back({"pb/fetchproject.php", {{"ProjectId", pid}, {"Platform", "Google"}}});
    for (const char* platform : kPlatformNames)
        requests.push_back({"pb/fetchadplacements.php", {{"ProjectId", pid}, {"Platform", platform}}});
    for (const char* platform : kPlatformNames)
        requests.push_back({"pelworthads/scripts/adconfig.php", {{"ProjectId", pid}, {"Platform", platform}}});
    requests.push_back({"ah/fetchServerAdIds.php", {{"ProjectId", pid}, {"Platform", "Google"}}});
    requests.push_back({"ah/fetchPrivacyURL.php", {{"Brand", project->brand}}});
    // Asked for only if the account has an address of this type stored, so the output has no such
    // entry for other accounts.
    if (storage_.baseUrl(account->id, std::string(ProductServer::kCreativeUrlType)))
        requests.push_back({"utilities/fetchBaseURLs.php", {{"UrlType", std::string(ProductServer::kCreativeUrlType)}}});
    requests.push_back(
        {"pelworthads/scripts/fetchcpproject.php",
         {{"ProjectId", pid}, {"Platform", "Google"}, {"Brand", project->brand}, {"Category", project->category}}});
    const std::vector<int64_t> promoted = storage_.crossPromoted(id);
    // The promoted projects are numbered from 1, followed by the platform and the count: for the
    // ids 7 and 9 the form is ProjectId1=7, ProjectId2=9, Platform=Google, Count=2. With none
    // promoted the request is left out.
    if (!promoted.empty()) {
        Form f;
        for (std::size_t i = 0; i < promoted.size(); ++i)
            f.push_back({"ProjectId" + std::to_string(i + 1), std::to_string(promoted[i])});
        f.push_back({"Platform", "Google"});
        f.push_back({"Count", std::to_string(promoted.size())});
        requests.push_back({"pelworthads/scripts/fetchcpadurl.php", f});
    }

    // These are not client requests, so the access log and the refusal lines are switched off.
    ServerOptions quiet;
    quiet.accessLog = false;
    quiet.logRefusals = false;
    ProductServer answers(storage_, quiet);
    using ojson = nlohmann::ordered_json; // the form fields in the order the game sends them
    ojson out{{"project", id}, {"account", account->name}, {"name", project->name}, {"answers", ojson::array()}};
    for (const auto& [path, form] : requests) {
        // A refused request is kept like any other answer and does not end the loop, so one bad
        // entry cannot hide the rest.
        ProductServer::Answer answer = answers.answerAs(*account, path, formEncode(form));
        ojson fields = ojson::object();
        for (const auto& [k, v] : form) fields[k] = v;
        out["answers"].push_back({{"path", path}, {"form", fields}, {"status", answer.status}, {"body", answer.body}});
    }
    // Both formats are made from the same object, but only JSON carries the status; the text form
    // shows the path, the form fields and the body.
    if (json_) {
        out_ << out.dump(2, ' ', false, ojson::error_handler_t::replace) << "\n";
        return;
    }
    out_ << "project " << id << " \"" << project->name << "\" of account " << account->name << "\n";
    for (const ojson& answer : out["answers"]) {
        std::string form;
        for (auto& [k, v] : answer["form"].items()) form += (form.empty() ? "" : " ") + k + "=" + v.get<std::string>();
        out_ << "\n== " << answer["path"].get<std::string>() << "  (" << form << ")\n"
             << answer["body"].get<std::string>() << "\n";
    }
}

// Serves both "delete" and "remove"; a[0] holds the word that was typed, and the usage errors
// repeat it. The argument count, ids and names are checked before the storage call, and a delete
// that matches no row is reported as an error.
void AdminTool::remove(const std::vector<std::string>& a) {
    static const char* kKinds =
        "account, project, placement, interval, banner, ad-id, privacy, base-url, cross-promo, promo-texts, creative";
    check(a.size() >= 2, a[0] + " needs one of: " + kKinds);
    const std::string& kind = a[1];
    // n counts what follows the kind, hence the 2 for the subcommand and the kind: "delete banner
    // 12 Apple" has n = 2 and four words.
    auto need = [&](std::size_t n, const char* shape) { check(a.size() == n + 2, a[0] + " " + kind + " " + shape); };
    auto projectOf = [&](const std::string& text) {
        int64_t id = parseId(text, "project");
        check(storage_.projectAnyOwner(id).has_value(), "no project " + text);
        return id;
    };
    // The argument is the result of a delete that has already run; it only decides whether to
    // report that nothing matched.
    auto found = [&](bool removed, const std::string& what) { check(removed, "no " + what + " to delete"); };
    if (kind == "account") {
        need(1, "NAME");
        int64_t id = accountId(a[2]);
        std::string owned;
        for (const ProjectRecord& p : storage_.projects())
            if (p.accountId == id) owned += (owned.empty() ? "" : ", ") + std::to_string(p.id);
        // Deleting an account does not cascade to its projects; the error names them so that they
        // can be deleted one by one first.
        check(owned.empty(), "account " + a[2] + " still has projects " + owned + "; delete them first");
        found(storage_.deleteAccount(id), "account " + a[2]);
    } else if (kind == "project") {
        need(1, "ID");
        found(storage_.deleteProject(projectOf(a[2])), "project " + a[2]);
    } else if (kind == "placement") {
        need(3, "PROJECT PLATFORM PLACEMENT");
        int64_t p = projectOf(a[2]);
        checkName(Validation::platform, a[3], "platform");
        // The placement name is not held against the allowed names here; one that matches no row
        // simply ends in the "to delete" error.
        found(storage_.deletePlacement(p, a[3], a[4]), "placement " + a[4] + " on " + a[3]);
    } else if (kind == "interval" || kind == "banner") {
        need(2, "PROJECT PLATFORM");
        int64_t p = projectOf(a[2]);
        checkName(Validation::platform, a[3], "platform");
        // Both kinds are keyed by project and platform alone, so they share their checks and
        // differ only in the table.
        found(kind == "interval" ? storage_.deleteIntervalConfig(p, a[3]) : storage_.deleteBannerRow(p, a[3]),
              kind + " row on " + a[3]);
    } else if (kind == "ad-id") {
        need(3, "PROJECT PLATFORM NETWORK");
        int64_t p = projectOf(a[2]);
        checkName(Validation::platform, a[3], "platform");
        checkName(Validation::adNetwork, a[4], "network");
        found(storage_.deleteAdId(p, a[3], a[4]), a[4] + " id on " + a[3]);
    } else if (kind == "privacy") {
        need(2, "ACCOUNT BRAND");
        checkName(Validation::brand, a[3], "brand");
        found(storage_.deletePrivacyUrls(accountId(a[2]), a[3]), "privacy addresses for " + a[3]);
    } else if (kind == "base-url") {
        need(2, "ACCOUNT URL_TYPE");
        found(storage_.deleteBaseUrl(accountId(a[2]), a[3]), "base address " + a[3]);
    } else if (kind == "cross-promo") {
        need(1, "PROJECT");
        // Clearing is saving an empty list, and there is no found check: a list that is already
        // empty counts as success.
        storage_.saveCrossPromoted(projectOf(a[2]), {});
    } else if (kind == "promo-texts") {
        need(1, "PROJECT");
        storage_.replacePromoTexts(projectOf(a[2]), {});
    } else if (kind == "creative") {
        need(3, "PROJECT AD_TYPE FILE_LINK");
        int64_t p = projectOf(a[2]);
        // Deletes only the row, as the type and link given identify it; copyCreative's file is not
        // touched.
        found(storage_.deleteCreative(p, parseInt(a[3], "ad type", 1, 8), a[4]), "creative " + a[4]);
    } else {
        throw std::invalid_argument("cannot " + a[0] + " \"" + kind + "\"; " + a[0] + " needs one of: " + kKinds);
    }
}

// Returns 0 on success and 1 on any std::exception, after one line on the error stream, so the
// result can serve as an exit code.
int AdminTool::run(const std::vector<std::string>& all) {
    std::vector<std::string> a;
    // Reset on each call, so one tool can run several commands without inheriting the JSON mode of
    // the last.
    json_ = false;
    for (const std::string& arg : all) {
        // Taken out before any argument is counted, so the switch can stand anywhere without
        // shifting positions. It also means that no argument can have "--json" as its value.
        if (arg == "--json") json_ = true;
        else a.push_back(arg);
    }
    try {
        check(!a.empty(), "no admin subcommand");
        const std::string& cmd = a[0];
        // n excludes the subcommand itself, which is a[0].
        auto need = [&](std::size_t n) { check(a.size() == n + 1, cmd + ": expected " + std::to_string(n) + " arguments"); };
        auto projectOf = [&](const std::string& text) {
            int64_t id = parseId(text, "project");
            check(storage_.projectAnyOwner(id).has_value(), "no project " + text);
            return id;
        };
        if (cmd == "create-account" || cmd == "rotate-signature") {
            need(1);
            check(Validation::token(a[1]), "account names are 1 to 32 of A-Z a-z 0-9 _ -");
            // Only the digest goes to the storage, so the signature printed below cannot be read
            // back later.
            std::string signature = ProductServer::newSignature();
            bool ok = cmd == "create-account" ? storage_.createAccount(a[1], ProductServer::digestOf(signature))
                                              : storage_.setAccountDigest(a[1], ProductServer::digestOf(signature));
            // Checked before printing, so a signature that was not stored is never shown.
            check(ok, cmd == "create-account" ? "account " + a[1] + " exists already" : "no account named " + a[1]);
            out_ << signature << "\n";
        } else if (cmd == "project") {
            // The subcommand, the id and pairs of option and value always make an even count:
            // "project 12 --name Demo" has 4 words. An option without its value makes the count
            // odd and is refused.
            check(a.size() >= 2 && a.size() % 2 == 0, "project ID --option value ...");
            ProjectRecord r;
            r.id = parseId(a[1], "project");
            // Starting from the stored record keeps the options that are not given at their
            // present values; for a new id the defaults of ProjectRecord stand.
            if (auto existing = storage_.projectAnyOwner(r.id)) r = *existing;
            bool haveAccount = r.accountId != 0;
            for (std::size_t i = 2; i + 1 < a.size(); i += 2) {
                const std::string& k = a[i];
                const std::string& v = a[i + 1];
                // In these branches the comma runs the check or lookup first, and it throws before
                // the assignment when the value is bad. An option given twice takes its last
                // value.
                if (k == "--account") r.accountId = accountId(v), haveAccount = true;
                else if (k == "--name") checkText(v, "name", 200), r.name = v;
                else if (k == "--brand") checkName(Validation::brand, v, "brand"), r.brand = v;
                else if (k == "--category") checkName(Validation::category, v, "category"), r.category = v;
                else if (k == "--download-link") checkText(v, "download link"), r.downloadLink = v;
                else if (k == "--test-ads") r.testAds = parseBool(v, "test-ads");
                else if (k == "--show-ads") r.showAds = parseBool(v, "show-ads");
                else if (k == "--show-cross-promo") r.showCrossPromo = parseBool(v, "show-cross-promo");
                else if (k == "--enable-log") r.enableLog = parseBool(v, "enable-log");
                else if (k == "--campaign-type") r.campaignType = parseInt(v, "campaign type", 0, 3);
                else if (k == "--campaign-override") r.campaignOverride = parseInt(v, "campaign override", 0, 3);
                else throw std::invalid_argument("unknown option " + k);
            }
            check(haveAccount, "a new project needs --account");
            // Saved once, after all options have passed, so an error in the last one leaves the
            // stored project as it was.
            storage_.saveProject(r);
        } else if (cmd == "placement") {
            need(5);
            int64_t p = projectOf(a[1]);
            checkName(Validation::platform, a[2], "platform");
            checkName(Validation::placementName, a[3], "placement");
            checkName(Validation::placementType, a[4], "placement type");
            // The use value is parsed while the row is being built, so a bad one throws before
            // savePlacement is entered.
            storage_.savePlacement(p, a[2], {a[3], a[4], parseInt(a[5], "use", 0, 1)});
        } else if (cmd == "interval") {
            need(5);
            int64_t p = projectOf(a[1]);
            checkName(Validation::platform, a[2], "platform");
            // The threshold may be 0, but both intervals must be at least 1 second; 86400 seconds
            // is one day.
            storage_.saveIntervalConfig(p, a[2],
                                        {parseInt(a[3], "interval", 1, 86400), parseInt(a[4], "threshold", 0, 100000),
                                         parseInt(a[5], "interval after threshold", 1, 86400)});
        } else if (cmd == "banner") {
            need(5);
            int64_t p = projectOf(a[1]);
            checkName(Validation::platform, a[2], "platform");
            storage_.saveBannerRow(p, {a[2], parseInt(a[3], "banner size", 0, 4), parseInt(a[4], "banner position", 0, 6),
                                       parseReal(a[5], "ad timer")});
        } else if (cmd == "ad-id") {
            need(4);
            int64_t p = projectOf(a[1]);
            checkName(Validation::platform, a[2], "platform");
            checkName(Validation::adNetwork, a[3], "network");
            checkText(a[4], "key", 256);
            storage_.saveAdId(p, {a[2], a[3], a[4]});
        } else if (cmd == "privacy") {
            need(4);
            int64_t account = accountId(a[1]);
            checkName(Validation::brand, a[2], "brand");
            checkText(a[3], "privacy address");
            checkText(a[4], "terms address");
            storage_.savePrivacyUrls(account, a[2], {a[3], a[4]});
        } else if (cmd == "base-url") {
            need(3);
            int64_t account = accountId(a[1]);
            check(Validation::token(a[2]), "URL types are 1 to 32 of A-Z a-z 0-9 _ -");
            checkText(a[3], "address");
            storage_.saveBaseUrl(account, a[2], a[3]);
        } else if (cmd == "cross-promo") {
            check(a.size() >= 2, "cross-promo PROJECT [PROMOTED_ID ...]");
            int64_t p = projectOf(a[1]);
            // projectOf has just confirmed that the record exists, so the optional can be
            // dereferenced without another test.
            int64_t owner = storage_.projectAnyOwner(p)->accountId;
            std::vector<int64_t> ids;
            for (std::size_t i = 2; i < a.size(); ++i) {
                int64_t id = projectOf(a[i]);
                // A project can promote only projects of its own account; seedAccount holds the
                // seed file to the same rule.
                check(storage_.projectAnyOwner(id)->accountId == owner, "project " + a[i] + " belongs to another account");
                ids.push_back(id);
            }
            // Saves the whole list in one call after every id has passed. Without promoted ids the
            // list is empty, which clears the project's promotion.
            storage_.saveCrossPromoted(p, ids);
        } else if (cmd == "promo-text") {
            need(2);
            int64_t p = projectOf(a[1]);
            checkText(a[2], "message", 500);
            // Adds one message to those already there, while the seed file replaces the whole set.
            storage_.addPromoText(p, a[2]);
        } else if (cmd == "creative") {
            check(a.size() == 4 || a.size() == 5, "creative PROJECT AD_TYPE FILE_LINK [SOURCE_FILE]");
            int64_t p = projectOf(a[1]);
            int32_t type = parseInt(a[2], "ad type", 1, 8);
            check(Validation::storePath(a[3]), "file links are relative paths of A-Z a-z 0-9 . _ - and /");
            // The file goes in before the row, so a failed copy leaves no row that points to a
            // file which was never stored. Without a source only the row is written.
            if (a.size() == 5) copyCreative(a[4], a[3]);
            storage_.addCreative({p, type, a[3]});
        } else if (cmd == "list") {
            list(a);
        } else if (cmd == "show") {
            show(a);
        } else if (cmd == "delete" || cmd == "remove") {
            remove(a);
        } else {
            throw std::invalid_argument("unknown admin subcommand \"" + cmd + "\"; subcommands: " + subcommandList());
        }
        return 0;
    } catch (const std::exception& e) {
        err_ << "hashroom-server admin: " << e.what() << "\n";
        return 1;
    }
}

// Checks one account of the seed file and, with apply set, writes it. accountJson must point to a
// json object, as the cast back is unchecked. In the checking pass the account may not exist yet,
// so its id stays 0 and ownership is compared through the name.
void AdminTool::seedAccount(const void* accountJson, const std::filesystem::path& base, bool apply) {
    const json& acc = *static_cast<const json*>(accountJson);
    check(acc.is_object(), "every account must be an object");
    const std::string name = str(acc, "name");
    check(Validation::token(name), "account names are 1 to 32 of A-Z a-z 0-9 _ -");
    int64_t account = 0;
    if (apply) {
        // An account that exists keeps its signature, so seeding again neither changes nor prints
        // it.
        if (!storage_.accountByName(name)) {
            std::string signature = ProductServer::newSignature();
            storage_.createAccount(name, ProductServer::digestOf(signature));
            out_ << name << " " << signature << "\n";
        }
        account = accountId(name);
    }
    // A missing list becomes an empty one, so each section of the file is optional.
    for (const json& pr : acc.value("privacy", json::array())) {
        std::string brand = str(pr, "Brand");
        checkName(Validation::brand, brand, "brand");
        PrivacyUrls urls{str(pr, "PrivacyPolicy"), str(pr, "TOS")};
        checkText(urls.privacyPolicy, "privacy address");
        checkText(urls.tos, "terms address");
        if (apply) storage_.savePrivacyUrls(account, brand, urls);
    }
    for (const json& bu : acc.value("baseUrls", json::array())) {
        std::string type = str(bu, "UrlType"), url = str(bu, "Url");
        check(Validation::token(type), "bad UrlType " + type);
        checkText(url, "address");
        if (apply) storage_.saveBaseUrl(account, type, url);
    }
    const json projects = acc.value("projects", json::array());
    check(projects.is_array(), "projects must be a list");
    // Holds the ids listed for this account; it finds duplicates here and later tells which
    // crossPromo targets come from the file.
    std::set<int64_t> ids;
    for (const json& pj : projects) {
        int64_t id = num(pj, "id");
        // A missing id reads as 0 and is refused here along with negative and too large ones.
        check(Validation::projectId(std::to_string(id)).has_value(), "project ids run from 1 to 2147483647");
        check(ids.insert(id).second, "project " + std::to_string(id) + " listed twice");
        // While applying, a project already under this account needs no more checking. In the
        // checking pass the id is still 0, so any existing project goes on to the comparison by
        // name; one that exists while the account does not is refused.
        if (auto existing = storage_.projectAnyOwner(id); existing && (!apply || existing->accountId != account)) {
            auto owner = storage_.accountByName(name);
            check(owner && owner->id == existing->accountId, "project " + std::to_string(id) + " belongs to another account");
        }
    }
    for (const json& pj : projects) {
        // Built from defaults, not from the stored record as the "project" subcommand does, so a
        // field left out of the file is saved with its default.
        ProjectRecord r;
        r.id = num(pj, "id");
        r.accountId = account;
        r.name = str(pj, "name");
        checkText(r.name, "name", 200);
        r.brand = str(pj, "brand", r.brand);
        checkName(Validation::brand, r.brand, "brand");
        r.category = str(pj, "category", r.category);
        checkName(Validation::category, r.category, "category");
        r.downloadLink = str(pj, "downloadLink");
        checkText(r.downloadLink, "download link");
        const json record = pj.value("record", json::object());
        r.testAds = flag(record, "TestAds", false);
        // The one switch that is on unless the file turns it off.
        r.showAds = flag(record, "ShowAds", true);
        r.showCrossPromo = flag(record, "ShowCrossPromo", false);
        r.enableLog = flag(record, "EnableLog", false);
        r.campaignType = static_cast<int32_t>(num(record, "CampaignType", 0));
        r.campaignOverride = static_cast<int32_t>(num(record, "CampaignOverride", 0));
        check(Validation::campaignType(r.campaignType) && Validation::campaignType(r.campaignOverride),
              "campaign values run from 0 to 3");
        // Saved ahead of the rows below, which all refer to it by id.
        if (apply) storage_.saveProject(r);

        // The copy needs a name: items() only refers to its object, and a temporary made in the
        // loop header could be destroyed before the loop runs.
        const json placements = pj.value("placements", json::object());
        for (auto& [platform, rows] : placements.items()) {
            checkName(Validation::platform, platform, "platform");
            for (const json& row : rows) {
                // A missing Use reads as 0, which passes the check below.
                PlacementRow p{str(row, "Placement"), str(row, "PlacementType"), static_cast<int32_t>(num(row, "Use"))};
                checkName(Validation::placementName, p.placement, "placement");
                checkName(Validation::placementType, p.placementType, "placement type");
                check(p.use == 0 || p.use == 1, "Use is 0 or 1");
                if (apply) storage_.savePlacement(r.id, platform, p);
            }
        }
        const json intervals = pj.value("interval", json::object());
        for (auto& [platform, c] : intervals.items()) {
            checkName(Validation::platform, platform, "platform");
            IntervalConfig config{static_cast<int32_t>(num(c, "Interval")), static_cast<int32_t>(num(c, "ImpressionThreshold")),
                                  static_cast<int32_t>(num(c, "IntervalAfterThreshold"))};
            // A missing interval reads as 0 and is refused, while a missing threshold reads as 0
            // and is accepted.
            check(config.interval > 0 && config.intervalAfterThreshold > 0 && config.impressionThreshold >= 0,
                  "interval values must be positive");
            if (apply) storage_.saveIntervalConfig(r.id, platform, config);
        }
        for (const json& b : pj.value("banners", json::array())) {
            BannerRow row{str(b, "Platform"), static_cast<int32_t>(num(b, "BannerSize")),
                          static_cast<int32_t>(num(b, "BannerPosition")), 0};
            auto t = b.find("AdTimer");
            // Read without num because a timer may have a fraction; when it is missing, the 0 set
            // above stays.
            if (t != b.end()) check(t->is_number(), "AdTimer must be a number"), row.adTimer = t->get<double>();
            checkName(Validation::platform, row.platform, "platform");
            if (apply) storage_.saveBannerRow(r.id, row);
        }
        for (const json& k : pj.value("adIds", json::array())) {
            AdIdRow row{str(k, "Platform"), str(k, "Network"), str(k, "AdKey")};
            checkName(Validation::platform, row.platform, "platform");
            checkName(Validation::adNetwork, row.network, "network");
            checkText(row.adKey, "key", 256);
            if (apply) storage_.saveAdId(r.id, row);
        }
        std::vector<std::string> texts;
        for (const json& t : pj.value("promoTexts", json::array())) {
            check(t.is_string(), "promo texts are text");
            texts.push_back(t.get<std::string>());
            checkText(texts.back(), "promo text", 500);
        }
        // Replacing the set, not adding to it, keeps a second seeding from doubling the messages.
        // A project without promoTexts has its stored ones cleared.
        if (apply) storage_.replacePromoTexts(r.id, texts);
        for (const json& c : pj.value("creatives", json::array())) {
            CreativeRow row{r.id, static_cast<int32_t>(num(c, "AdType")), str(c, "FileLink")};
            check(Validation::adType(row.adType), "AdType runs from 1 to 8");
            check(Validation::storePath(row.fileLink), "bad FileLink " + row.fileLink);
            std::string source = str(c, "Source");
            // Source is optional: without it only the row is recorded, and the file must reach the
            // store some other way.
            if (!source.empty()) {
                // Paths are relative to the seed file's folder. Testing for the file in the
                // checking pass reports a missing one before anything has been written.
                check(std::filesystem::is_regular_file(base / source), "missing creative file " + source);
                if (apply) copyCreative(base / source, row.fileLink);
            }
            if (apply) storage_.addCreative(row);
        }
    }
    // Cross-promotion last: it names projects of this account listed anywhere in the file.
    for (const json& pj : projects) {
        std::vector<int64_t> promoted;
        for (const json& id : pj.value("crossPromo", json::array())) {
            check(id.is_number_integer(), "crossPromo lists project ids");
            int64_t v = id.get<int64_t>();
            // A target is accepted if this file lists it for the account, even though it may not
            // be stored yet, or if the storage already has it under the same account.
            bool known = ids.count(v) > 0;
            if (!known) {
                auto existing = storage_.projectAnyOwner(v);
                auto owner = storage_.accountByName(name);
                known = existing && owner && existing->accountId == owner->id;
            }
            check(known, "crossPromo names project " + std::to_string(v) + ", not a project of account " + name);
            promoted.push_back(v);
        }
        // A project without crossPromo saves an empty list, so seeding removes promotions that are
        // no longer in the file.
        if (apply) storage_.saveCrossPromoted(num(pj, "id"), promoted);
    }
}

// Reads and parses the whole file before any account is looked at. Returns 0 or 1 like run, with
// the reason for a failure on the error stream.
int AdminTool::seed(const std::filesystem::path& file) {
    try {
        std::ifstream in(file);
        check(in.good(), "cannot read " + file.string());
        std::stringstream text;
        text << in.rdbuf();
        // With exceptions turned off, a syntax error gives a discarded value, which the next check
        // reports along with the file's name.
        json data = json::parse(text.str(), nullptr, false);
        check(!data.is_discarded() && data.is_object(), file.string() + " is not a JSON object");
        const json accounts = data.value("accounts", json::array());
        check(accounts.is_array(), "accounts must be a list");
        const std::filesystem::path base = file.parent_path();
        // The checking pass covers every account before the applying pass begins, so a mistake it
        // finds in the last account stops the run while the storage is still unchanged.
        for (bool apply : {false, true})
            for (const json& acc : accounts) seedAccount(&acc, base, apply);
        return 0;
    } catch (const std::exception& e) {
        err_ << "hashroom-server seed: " << e.what() << "\n";
        return 1;
    }
}

} // namespace server
