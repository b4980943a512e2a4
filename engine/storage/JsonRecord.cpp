#include "engine/storage/JsonRecord.h"

#include <new>

namespace engine {

namespace {

// A parsed value costs far more memory than its text, and an allocation failure while the
// parser builds or frees its tree cannot be caught (the tree's destructor allocates too). So text
// with more values than any file of ours is refused before parsing.
constexpr std::size_t kMaxValues = std::size_t{16} << 20;

struct Shape {
    int deepest = 0;
    std::size_t values = 0; // at least the number of values, within one
};

// Deepest bracket nesting and number of values of the text, counting only brackets and commas
// outside strings. Stops early once past a limit, so a hostile file costs no more than one scan.
Shape shapeOf(std::string_view text, int depthLimit) {
    Shape shape;
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') {
            ++shape.values;
            if (++depth > shape.deepest) {
                shape.deepest = depth;
                if (shape.deepest > depthLimit) return shape;
            }
        } else if (c == ']' || c == '}') --depth;
        else if (c == ',' && ++shape.values > kMaxValues) return shape;
    }
    return shape;
}

} // namespace

std::optional<nlohmann::json> parseJson(std::string_view text, std::string* error, int maxDepth) {
    const Shape shape = shapeOf(text, maxDepth);
    if (shape.deepest > maxDepth) {
        if (error) *error = "JSON nested deeper than " + std::to_string(maxDepth) + " levels";
        return std::nullopt;
    }
    if (shape.values > kMaxValues) {
        if (error) *error = "JSON holds more than " + std::to_string(kMaxValues) + " values";
        return std::nullopt;
    }
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        if (error) *error = "out of memory parsing " + std::to_string(text.size()) + " bytes of JSON";
        return std::nullopt;
    }
}

namespace json_detail {

namespace {

// The list gathering wrong-typed values on this thread, if any.
thread_local ListWarnings* gathering = nullptr;

std::string wrongTypeText(const Path& path, std::string_view expected, const nlohmann::json& found) {
    std::string where = path.text();
    std::string shown;
    // Only the first bytes are shown: dumping a huge value just to cut it would cost its size.
    if (found.is_structured()) shown = found.is_array() ? "[...]" : "{...}";
    else if (found.is_string() && found.get_ref<const std::string&>().size() > 60)
        shown = nlohmann::json(found.get_ref<const std::string&>().substr(0, 60))
                    .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    else shown = found.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (shown.size() > 60) shown = shown.substr(0, 57) + "...";
    return "JSON value " + (where.empty() ? std::string("at the root") : "\"" + where + "\"") + " should be " +
           std::string(expected) + " but is " + found.type_name() + " " + shown;
}

} // namespace

void warnWrongType(const Path& path, std::string_view expected, const nlohmann::json& found) {
    if (ListWarnings::note(path, expected, found)) return;
    Log::warning(wrongTypeText(path, expected, found) + "; the old value is kept");
}

ListWarnings::ListWarnings(const Path& path) : path_(path), outermost_(gathering == nullptr) {
    if (outermost_) gathering = this;
}

ListWarnings::~ListWarnings() {
    if (!outermost_) return;
    gathering = nullptr;
    if (count_ == 0) return;
    std::string where = path_.text();
    Log::warning("JSON list " + (where.empty() ? std::string("at the root") : "\"" + where + "\"") + " has " +
                 std::to_string(count_) + (count_ == 1 ? " wrong-typed value" : " wrong-typed values") +
                 " (kept at their defaults); the first: " + first_);
}

bool ListWarnings::note(const Path& path, std::string_view expected, const nlohmann::json& found) {
    ListWarnings* list = gathering;
    if (!list) return false;
    if (list->count_++ == 0) list->first_ = wrongTypeText(path, expected, found);
    return true;
}

} // namespace json_detail

} // namespace engine
