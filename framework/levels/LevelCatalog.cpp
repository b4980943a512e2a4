/*
 * Reads the level and character texts into one LevelCatalog. Load fetches both assets and hands
 * their text to Parse, which accepts each only as a JSON object and reads its fields through a
 * Reader; faults from both texts collect in one list, which Load then writes to the log. The two
 * texts are read independently, so one that cannot be read leaves the part filled from the other
 * intact. A catalogue starts from its default values, and an absent field keeps its default
 * without an error. LevelNumber and Label look things up in the finished catalogue.
 */
#include "framework/levels/LevelCatalog.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/storage/JsonRecord.h"

using nlohmann::json;

namespace {

// Checked access to JSON fields. The error list is borrowed and may be null: faults then go
// unrecorded, but the fallbacks work the same. `where` is the place in the file that starts each
// error line.
struct Reader {
    std::vector<std::string>* errors;
    void fail(const std::string& where, const std::string& what) const {
        if (errors) errors->push_back(where + ": " + what);
    }
    // An absent key is no fault and gives the fallback quietly. A key that is present with another
    // type, null included, is reported and also gives the fallback.
    std::string str(const json& j, const char* key, const std::string& where, std::string fallback = {}) const {
        if (!j.contains(key)) return fallback;
        if (!j[key].is_string()) {
            fail(where, std::string("\"") + key + "\" must be text");
            return fallback;
        }
        return j[key].get<std::string>();
    }
    // The limits are compared as double before the value is converted to T, so a number too large
    // for T is turned away before the narrowing. With limits 0 and 59, a Seconds of 59 is kept,
    // while 60 is reported and the fallback 0 is used.
    template <class T> T num(const json& j, const char* key, const std::string& where, T fallback, T lo, T hi) const {
        if (!j.contains(key)) return fallback;
        if (!j[key].is_number() || !std::isfinite(j[key].get<double>()) || j[key].get<double>() < double(lo) ||
            j[key].get<double>() > double(hi)) {
            fail(where, std::string("\"") + key + "\" must be a number from " + std::to_string(lo) + " to " + std::to_string(hi));
            return fallback;
        }
        return j[key].get<T>();
    }
    bool flag(const json& j, const char* key, const std::string& where, bool fallback) const {
        if (!j.contains(key)) return fallback;
        if (!j[key].is_boolean()) {
            fail(where, std::string("\"") + key + "\" must be true or false");
            return fallback;
        }
        return j[key].get<bool>();
    }
    // Enum values are written as names in the file. Text that EnumFromName does not know and a
    // value that is not text both end at the same error and fallback.
    template <class E> E enumValue(const json& j, const char* key, const std::string& where, E fallback) const {
        if (!j.contains(key)) return fallback;
        if (j[key].is_string())
            if (auto v = EnumFromName<E>(j[key].get<std::string>())) return *v;
        fail(where, std::string("\"") + key + "\" is not a known value");
        return fallback;
    }

    // Reads one level, numbered or survival. An entry that is not an object still yields a default
    // LevelData, so the levels after it keep their numbers.
    LevelData level(const json& j, const std::string& where) const {
        LevelData l;
        if (!j.is_object()) {
            fail(where, "a level must be an object");
            return l;
        }
        l.LevelName = str(j, "LevelName", where);
        l.LevelBrief = str(j, "LevelBrief", where);
        // The file holds a bare 0-based index here. It is limited by 100 and not by the number of
        // characters, since those come from the other text, which is read later. SpawnPoint is
        // left empty.
        l.PrimaryPlayer.PlayerIndex = num<int32_t>(j, "PrimaryPlayer", where, 0, 0, 100);
        l.EnableTimer = flag(j, "EnableTimer", where, false);
        l.Minutes = num<int32_t>(j, "Minutes", where, 0, 0, 600);
        l.Seconds = num<int32_t>(j, "Seconds", where, 0, 0, 59);
        l.EnableRewards = flag(j, "EnableRewards", where, false);
        // An absent list is replaced by an empty one, so the error below is only for a value that
        // is present and is not a list.
        const json objectives = j.value("Objectives", json::array());
        if (!objectives.is_array()) fail(where, "\"Objectives\" must be a list");
        else
            for (std::size_t i = 0; i < objectives.size(); ++i) {
                // Places are counted from 1 for the reader of the log: index 0 in the second level
                // is reported as "level 2 objective 1".
                const std::string at = where + " objective " + std::to_string(i + 1);
                const json& o = objectives[i];
                if (!o.is_object()) {
                    // The entry is dropped and later objectives move up, while error lines keep
                    // counting positions in the file. If the first of two is bad, the second is
                    // stored at index 0 but still reported as objective 2.
                    fail(at, "an objective must be an object");
                    continue;
                }
                ObjectivesInfo info;
                info.Instruction = str(o, "Instruction", at);
                // The kind is carried as written and not compared with a list of known kinds.
                // Without one it stays empty, which leaves the objective to a direct report.
                info.Goal.Kind = str(o, "Goal", at);
                info.Goal.Target = str(o, "Target", at);
                info.Goal.Amount = num<float>(o, "Amount", at, 0, 0, 1e9f);
                l.Objectives.push_back(std::move(info));
            }
        const json rewards = j.value("LevelRewards", json::array());
        if (!rewards.is_array()) fail(where, "\"LevelRewards\" must be a list");
        else
            for (std::size_t i = 0; i < rewards.size(); ++i) {
                const std::string at = where + " reward " + std::to_string(i + 1);
                const json& r = rewards[i];
                if (!r.is_object()) {
                    fail(at, "a reward must be an object");
                    continue;
                }
                RewardData data;
                data.RewardType = enumValue<CurrencyTypes>(r, "RewardType", at, CurrencyTypes::Coins);
                // A reward without conditions is still stored, with an empty condition list.
                const json conds = r.value("RewardConditions", json::array());
                for (std::size_t k = 0; conds.is_array() && k < conds.size(); ++k) {
                    const json& c = conds[k];
                    const std::string cat = at + " condition " + std::to_string(k + 1);
                    // The order of these tests matters: `c` is const, so a key must be known to
                    // exist before it is indexed, and the value must be known to be a list of two
                    // before its elements are read.
                    if (!c.is_object() || !c.contains("MinMaxTime") || !c["MinMaxTime"].is_array() ||
                        c["MinMaxTime"].size() != 2 || !c["MinMaxTime"][0].is_number() || !c["MinMaxTime"][1].is_number()) {
                        fail(cat, "needs \"MinMaxTime\": [lowest %, highest %]");
                        continue;
                    }
                    RewardInfo info;
                    // The pair is taken in the order written: [50, 100] means from 50 to 100
                    // percent of the level time left.
                    info.MinMaxTime = {c["MinMaxTime"][0].get<float>(), c["MinMaxTime"][1].get<float>()};
                    info.RewardAmount = num<int32_t>(c, "RewardAmount", cat, 0, 0, 1000000000);
                    data.RewardConditions.push_back(info);
                }
                l.LevelRewards.push_back(std::move(data));
            }
        return l;
    }
};

// A valid JSON text whose top level is a list or a plain value is refused too, because the callers
// look up fields by key.
std::optional<json> parse(std::string_view text, const char* what, std::vector<std::string>* errors) {
    std::optional<json> j = engine::parseJson(std::string(text));
    if (!j || !j->is_object()) {
        if (errors) errors->push_back(std::string(what) + ": not a JSON object");
        return std::nullopt;
    }
    return j;
}

} // namespace

LevelCatalog LevelCatalog::Parse(std::string_view levelsJson, std::string_view playersJson, std::vector<std::string>* errors) {
    LevelCatalog c;
    Reader r{errors};
    if (std::optional<json> j = parse(levelsJson, "levels", errors)) {
        const std::string where = "levels";
        // The catalogue's current value is passed as the fallback here and below, so the defaults
        // stay in one place, the member initialisers in the header.
        c.PreviousScene = r.enumValue<Scenes>(*j, "PreviousScene", where, c.PreviousScene);
        c.NextScene = r.enumValue<Scenes>(*j, "NextScene", where, c.NextScene);
        c.EnableLoadingScreen = r.flag(*j, "EnableLoadingScreen", where, c.EnableLoadingScreen);
        c.EnableBriefing = r.flag(*j, "EnableBriefing", where, c.EnableBriefing);
        c.EnableReason = r.flag(*j, "EnableReason", where, c.EnableReason);
        c.GameWinDelay = r.num<float>(*j, "GameWinDelay", where, c.GameWinDelay, 0, 60);
        c.GameLooseDelay = r.num<float>(*j, "GameLooseDelay", where, c.GameLooseDelay, 0, 60);
        // Both screens have the same fields, so one loop fills them through pointers into the
        // catalogue. The key serves both as the JSON name and as the place in error lines.
        for (auto [key, screen] :
             {std::pair{"LevelSelection", &c.LevelSelection}, std::pair{"PlayerSelection", &c.PlayerSelection}}) {
            // An absent screen is read as an empty object, so each of its fields falls back to the
            // default for that screen.
            const json o = j->value(key, json::object());
            if (!o.is_object()) {
                r.fail(key, "must be an object");
                continue;
            }
            screen->PreviousScene = r.enumValue<Scenes>(o, "PreviousScene", key, screen->PreviousScene);
            screen->NextScene = r.enumValue<Scenes>(o, "NextScene", key, screen->NextScene);
            screen->EnableLoadingScreen = r.flag(o, "EnableLoadingScreen", key, screen->EnableLoadingScreen);
            screen->EnableLevelInfo = r.flag(o, "EnableLevelInfo", key, screen->EnableLevelInfo);
            screen->HighlightOffset = r.num<float>(o, "HighlightOffset", key, screen->HighlightOffset, 0, 100);
        }
        // Entries that are not text are passed over without an error; Label then shows the
        // object's own name for them.
        const json labels = j->value("Labels", json::object());
        if (labels.is_object())
            for (const auto& [k, v] : labels.items())
                if (v.is_string()) c.Labels[k] = v.get<std::string>();
        // One entry is added for every element, malformed or not, so index i in Levels is always
        // level i + 1 of the file.
        const json levels = j->value("Levels", json::array());
        for (std::size_t i = 0; levels.is_array() && i < levels.size(); ++i)
            c.Levels.push_back(r.level(levels[i], "level " + std::to_string(i + 1)));
        if (j->contains("SurvivalLevel")) c.SurvivalLevel = r.level((*j)["SurvivalLevel"], "survival level");
        const json reasons = j->value("Reasons", json::array());
        for (std::size_t i = 0; reasons.is_array() && i < reasons.size(); ++i) {
            const std::string at = "reason " + std::to_string(i + 1);
            if (!reasons[i].is_object()) {
                r.fail(at, "a reason must be an object");
                continue;
            }
            c.Reasons.push_back({r.str(reasons[i], "Icon", at), r.str(reasons[i], "Reason", at)});
        }
    }
    // Runs whatever became of the levels text, so characters load even when the levels do not.
    if (std::optional<json> j = parse(playersJson, "players", errors)) {
        const json names = j->value("AttributeNames", json::array());
        for (std::size_t i = 0; names.is_array() && i < names.size(); ++i)
            if (names[i].is_string()) c.AttributeNames.push_back(names[i].get<std::string>());
        const json players = j->value("Players", json::array());
        for (std::size_t i = 0; players.is_array() && i < players.size(); ++i) {
            const std::string at = "player " + std::to_string(i + 1);
            const json& p = players[i];
            if (!p.is_object()) {
                r.fail(at, "a player must be an object");
                continue;
            }
            PlayerAttributes a;
            // A nameless character is called by its position in the file, so the third entry
            // becomes "Player 3" even if an earlier one was dropped.
            a.PlayerName = r.str(p, "PlayerName", at, "Player " + std::to_string(i + 1));
            a.PlayerInfo = r.str(p, "PlayerInfo", at);
            const json attrs = p.value("Attributes", json::array());
            for (std::size_t k = 0; attrs.is_array() && k < attrs.size(); ++k) {
                // Only JSON integers pass, so 50.0 is refused like 200. A refused value is left
                // out and the later ones move up: [10, 200, 30] is stored as 10, 30.
                if (!attrs[k].is_number_integer() || attrs[k].get<int>() < 0 || attrs[k].get<int>() > 100) {
                    r.fail(at, "attributes must be whole numbers from 0 to 100");
                    continue;
                }
                a.Attributes.push_back(attrs[k].get<int32_t>());
            }
            a.PurchaseType = r.enumValue<ItemPurchaseTypes>(p, "PurchaseType", at, ItemPurchaseTypes::None);
            a.VirtualItemPrice = r.num<int32_t>(p, "VirtualItemPrice", at, 0, 0, 1000000000);
            a.LevelRequired = r.num<int32_t>(p, "LevelRequired", at, 0, 0, 1000);
            a.PickTime = r.num<float>(p, "PickTime", at, 1, 0.1f, 10);
            a.BillDiscount = r.num<float>(p, "BillDiscount", at, 0, 0, 0.9f);
            // PlayerObject is not read from the file; the character screen creates it for its own
            // copy of the record.
            c.Players.push_back(std::move(a));
        }
    }
    return c;
}

LevelCatalog LevelCatalog::Load() {
    std::vector<std::string> errors;
    std::optional<std::string> levels = engine::Resources::loadText(LevelsAsset);
    std::optional<std::string> players = engine::Resources::loadText(PlayersAsset);
    if (!levels) engine::Log::error("Levels: no level catalogue at \"" + std::string(LevelsAsset) + "\"");
    if (!players) engine::Log::error("Levels: no characters at \"" + std::string(PlayersAsset) + "\"");
    // A missing asset is read as an empty object, which gives defaults and no second error beside
    // the one logged above. The temporary strings live until Parse returns, and the catalogue
    // keeps no view into them.
    LevelCatalog c = Parse(levels.value_or("{}"), players.value_or("{}"), &errors);
    for (const std::string& e : errors) engine::Log::error("Levels: " + e);
    return c;
}

// The comparison is exact, including case, and the first match wins when names repeat. The name of
// the third level gives 3, not its index 2.
std::optional<int> LevelCatalog::LevelNumber(std::string_view name) const {
    for (std::size_t i = 0; i < Levels.size(); ++i)
        if (Levels[i].LevelName == name) return int(i + 1);
    return std::nullopt;
}

std::string LevelCatalog::Label(const std::string& name) const {
    auto it = Labels.find(name);
    return it == Labels.end() ? name : it->second;
}
