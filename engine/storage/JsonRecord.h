#pragma once
// Records to and from JSON, field by field in declared order.
//
// Convention: a record lists its fields once, in a NON-CONST member template
//
//     template <class F> void fields(F&& f) { f("StockId", StockId); f("Pos", Pos); }
//
// Readers call it to fill the fields; writers call it too, on a const_cast of the record, and only
// read through the references they get (a const overload, where one exists, is not needed).
//
// Field types: bool, integers, enums (written as their integer), float, double, std::string,
// Decimal (as its exact text), std::vector<T>, std::map<std::string, T>, std::optional<T>
// (null when empty), std::shared_ptr<T> (records shared with the world; an empty one is written as
// a default value), nested records, engine::Vec3 and anything else with fields().
//
// Reading is forgiving so that an old or hand-edited file loses nothing: present keys replace their
// fields, missing keys keep the current values, unknown keys are ignored, and a value of the wrong
// type keeps the field and logs a warning naming it (one line per list field, however many of its
// elements are wrong). Lists are replaced whole; each element starts from a default-constructed value.

#include "engine/core/Log.h"
#include "engine/storage/Decimal.h"
#include "engine/storage/JsonWriter.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

/// Parses JSON text; refuses text nested deeper than `maxDepth` before the parser sees it.
/// Nothing on error, with the reason in `error`.
std::optional<nlohmann::json> parseJson(std::string_view text, std::string* error = nullptr, int maxDepth = 512);

namespace json_detail {

struct FieldProbe {
    template <class V> void operator()(std::string_view, V&) const {}
};

template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T> struct IsStringMap : std::false_type {};
template <class T, class C, class A> struct IsStringMap<std::map<std::string, T, C, A>> : std::true_type {};
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
template <class T> struct IsSharedPtr : std::false_type {};
template <class T> struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

// Where a value sits, for warnings: built into text only when one is logged.
struct Path {
    const Path* parent = nullptr;
    std::string_view key;
    long index = -1;

    std::string text() const {
        std::string s = parent ? parent->text() : std::string();
        if (index >= 0) s += "[" + std::to_string(index) + "]";
        else {
            if (!s.empty()) s += '.';
            s += key;
        }
        return s;
    }
};

/// Logs a wrong-typed value; the field keeps its value. Inside a ListWarnings only counts it.
void warnWrongType(const Path& path, std::string_view expected, const nlohmann::json& found);

/// While the outermost list of a field is read, gathers the wrong-typed values inside it so the
/// field costs one log line (how many, and the first) rather than one per element.
class ListWarnings {
public:
    explicit ListWarnings(const Path& path);
    ~ListWarnings();
    ListWarnings(const ListWarnings&) = delete;
    ListWarnings& operator=(const ListWarnings&) = delete;

    /// Counts one wrong-typed value; false when no list is gathering (log it directly).
    static bool note(const Path& path, std::string_view expected, const nlohmann::json& found);

private:
    const Path& path_;
    bool outermost_;
    std::size_t count_ = 0;
    std::string first_;
};

} // namespace json_detail

/// True for types that list their fields.
template <class T>
concept JsonRecordType = requires(T& t) {
    t.fields(json_detail::FieldProbe{});
};

template <class T> void writeJsonValue(JsonWriter& w, const T& v);
template <class T> bool readJsonValue(const nlohmann::json& j, T& v, const json_detail::Path& path = {});

/// Writes a record as one JSON object, fields in declared order.
template <class T> void writeJson(JsonWriter& w, const T& record) {
    w.beginObject();
    const_cast<T&>(record).fields([&w](std::string_view key, auto& value) {
        w.key(key);
        writeJsonValue(w, value);
    });
    w.endObject();
}

/// Appends the record's JSON text to `out`; reusing one buffer across saves avoids regrowing it.
template <class T> void appendJson(std::string& out, const T& record, bool pretty = true) {
    JsonWriter w(out, pretty);
    writeJson(w, record);
}

/// The record as JSON text.
template <class T> std::string toJson(const T& record, bool pretty = true) {
    std::string out;
    out.reserve(4096);
    appendJson(out, record, pretty);
    return out;
}

/// Writes any supported value (record, list, number...).
template <class T> void writeJsonValue(JsonWriter& w, const T& v) {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, bool>) w.value(v);
    else if constexpr (std::is_enum_v<U>) w.value(static_cast<int64_t>(v));
    else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) w.value(static_cast<int64_t>(v));
    else if constexpr (std::is_integral_v<U>) w.value(static_cast<uint64_t>(v));
    else if constexpr (std::is_same_v<U, float> || std::is_same_v<U, double>) w.value(v);
    else if constexpr (std::is_same_v<U, std::string>) w.value(std::string_view(v));
    else if constexpr (std::is_same_v<U, Decimal>) w.value(std::string_view(v.toString()));
    else if constexpr (json_detail::IsVector<U>::value) {
        w.beginArray();
        for (const auto& e : v) writeJsonValue(w, e);
        w.endArray();
    } else if constexpr (json_detail::IsStringMap<U>::value) {
        w.beginObject();
        for (const auto& [k, e] : v) {
            w.key(k);
            writeJsonValue(w, e);
        }
        w.endObject();
    } else if constexpr (json_detail::IsOptional<U>::value) {
        if (v) writeJsonValue(w, *v);
        else w.null();
    } else if constexpr (json_detail::IsSharedPtr<U>::value) {
        if (v) writeJsonValue(w, *v);
        else writeJsonValue(w, typename U::element_type{});
    } else if constexpr (JsonRecordType<U>) writeJson(w, v);
    else static_assert(sizeof(U) == 0, "type cannot be written as JSON: give it fields()");
}

/// Fills a record from a JSON object: present keys replace fields, missing keys keep them,
/// unknown keys are ignored, wrong-typed values keep the field and log a warning.
template <class T> void readJson(const nlohmann::json& j, T& record) { readJsonValue(j, record); }

/// Reads one value into `v`; false (value kept, warning logged) when `j` has the wrong type.
template <class T> bool readJsonValue(const nlohmann::json& j, T& v, const json_detail::Path& path) {
    using namespace json_detail;
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, bool>) {
        if (!j.is_boolean()) return warnWrongType(path, "a boolean", j), false;
        v = j.get<bool>();
    } else if constexpr (std::is_integral_v<U> || std::is_enum_v<U>) {
        using I = typename std::conditional_t<std::is_enum_v<U>, std::underlying_type<U>, std::type_identity<U>>::type;
        bool ok = false;
        I out{};
        if (j.is_number_unsigned()) {
            auto n = j.get<uint64_t>();
            ok = n <= static_cast<uint64_t>(std::numeric_limits<I>::max());
            out = static_cast<I>(n);
        } else if (j.is_number_integer()) {
            auto n = j.get<int64_t>();
            ok = n >= static_cast<int64_t>(std::numeric_limits<I>::min()) &&
                 (n < 0 || static_cast<uint64_t>(n) <= static_cast<uint64_t>(std::numeric_limits<I>::max()));
            out = static_cast<I>(n);
        } else if (j.is_number_float()) {
            // Integral floats ("3.0") are accepted; fractions are not. The bound is 2^digits,
            // exclusive: a 64-bit maximum as a double is already 2^63 / 2^64, which does not fit.
            double d = j.get<double>();
            ok = std::floor(d) == d && d >= static_cast<double>(std::numeric_limits<I>::min()) &&
                 d < std::ldexp(1.0, std::numeric_limits<I>::digits);
            if (ok) out = static_cast<I>(d);
        }
        if (!ok) return warnWrongType(path, "an integer in range", j), false;
        v = static_cast<U>(out);
    } else if constexpr (std::is_same_v<U, float> || std::is_same_v<U, double>) {
        if (j.is_number_float()) {
            double d = j.get<double>();
            if constexpr (std::is_same_v<U, float>) {
                // Up to half a step above the largest float still reads as the largest float.
                constexpr double overflow = 340282356779733661637539395458142568448.0; // 2^128 - 2^103
                constexpr double largest = std::numeric_limits<float>::max();
                if (std::fabs(d) >= overflow) return warnWrongType(path, "a number in range", j), false;
                if (std::fabs(d) > largest) d = d < 0 ? -largest : largest;
            }
            v = static_cast<U>(d);
        } else if (j.is_number_unsigned()) v = static_cast<U>(j.get<uint64_t>());
        else if (j.is_number_integer()) v = static_cast<U>(j.get<int64_t>());
        else if (j.is_string() && j.get_ref<const std::string&>() == "NaN") v = std::numeric_limits<U>::quiet_NaN();
        else if (j.is_string() && j.get_ref<const std::string&>() == "Infinity") v = std::numeric_limits<U>::infinity();
        else if (j.is_string() && j.get_ref<const std::string&>() == "-Infinity") v = -std::numeric_limits<U>::infinity();
        else return warnWrongType(path, "a number", j), false;
    } else if constexpr (std::is_same_v<U, std::string>) {
        if (!j.is_string()) return warnWrongType(path, "a string", j), false;
        v = j.get<std::string>();
    } else if constexpr (std::is_same_v<U, Decimal>) {
        std::optional<Decimal> d;
        if (j.is_string()) d = Decimal::parse(j.get_ref<const std::string&>());
        else if (j.is_number_unsigned() && j.get<uint64_t>() <= static_cast<uint64_t>(INT64_MAX))
            d = Decimal::fromInt(static_cast<int64_t>(j.get<uint64_t>()));
        else if (j.is_number_integer() && !j.is_number_unsigned()) d = Decimal::fromInt(j.get<int64_t>());
        else if (j.is_number_float()) d = Decimal::fromDouble(j.get<double>());
        if (!d) return warnWrongType(path, "a decimal number", j), false;
        v = *d;
    } else if constexpr (IsVector<U>::value) {
        if (!j.is_array()) return warnWrongType(path, "a list", j), false;
        ListWarnings warnings(path);
        U list;
        list.reserve(j.size());
        long index = 0;
        for (const auto& e : j) {
            typename U::value_type item{};
            readJsonValue(e, item, Path{&path, {}, index++});
            list.push_back(std::move(item));
        }
        v = std::move(list);
    } else if constexpr (IsStringMap<U>::value) {
        if (!j.is_object()) return warnWrongType(path, "an object", j), false;
        U map;
        for (auto it = j.begin(); it != j.end(); ++it) readJsonValue(it.value(), map[it.key()], Path{&path, it.key()});
        v = std::move(map);
    } else if constexpr (IsOptional<U>::value) {
        if (j.is_null()) v.reset();
        else {
            typename U::value_type inner = v ? *v : typename U::value_type{};
            if (!readJsonValue(j, inner, path)) return false;
            v = std::move(inner);
        }
    } else if constexpr (IsSharedPtr<U>::value) {
        // Others may hold the current object: read into a copy and share the result.
        auto fresh = v ? std::make_shared<typename U::element_type>(*v) : std::make_shared<typename U::element_type>();
        bool ok = readJsonValue(j, *fresh, path);
        if (ok || !v) v = std::move(fresh);
        return ok;
    } else if constexpr (JsonRecordType<U>) {
        if (!j.is_object()) return warnWrongType(path, "an object", j), false;
        v.fields([&j, &path](std::string_view key, auto& field) {
            auto it = j.find(key);
            if (it != j.end()) readJsonValue(*it, field, Path{&path, key});
        });
    } else static_assert(sizeof(U) == 0, "type cannot be read from JSON: give it fields()");
    return true;
}

/// Reads a record from JSON text. False on a parse error, too deep a nesting or a root that is not
/// an object; the record is then untouched.
template <class T> bool fromJson(std::string_view text, T& record, std::string* error = nullptr) {
    auto j = parseJson(text, error);
    if (!j) return false;
    if (!j->is_object()) {
        if (error) *error = std::string("expected a JSON object, found ") + j->type_name();
        return false;
    }
    readJson(*j, record);
    return true;
}

} // namespace engine
