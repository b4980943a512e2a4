#pragma once
// Reads the product server's array replies, which come wrapped as {"Data": [ ... ]}.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "engine/storage/JsonRecord.h"

class JsonHelper {
public:
    /// The elements under "Data" read as T (records or plain values); empty (and a log line) when
    /// the text is not of that form.
    template <class T> static std::vector<T> FromJson(std::string_view json) {
        std::vector<T> items;
        std::string error;
        std::optional<nlohmann::json> parsed = engine::parseJson(json, &error);
        if (!parsed) {
            engine::Log::error("JsonHelper: reply is not JSON: " + error);
            return items;
        }
        auto data = parsed->is_object() ? parsed->find("Data") : parsed->end();
        if (!parsed->is_object() || data == parsed->end() || !data->is_array()) {
            engine::Log::error("JsonHelper: reply has no \"Data\" array");
            return items;
        }
        items.reserve(data->size());
        for (const nlohmann::json& element : *data) {
            T item{};
            engine::readJson(element, item); // a wrong-kind element stays default, with a warning
            items.push_back(std::move(item));
        }
        return items;
    }
};
