#pragma once
// The JSON text of a record list (a member of the save record, so one level deep), rebuilt from
// the text of each element kept since the last save. An element whose field values are bit for
// bit those of the last save is copied instead of written again; most saves change one rig.
// The text is exactly what JsonWriter writes for the list: the brackets, separators and
// indentation are taken from the writer itself.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/storage/JsonRecord.h"
#include "engine/storage/JsonWriter.h"

template <class T> class ListTextCache {
public:
    /// Text of `list` as the value of a top-level member; a null element reads as a default record.
    const std::string& text(const std::vector<std::shared_ptr<T>>& list) {
        const Framing& f = framing();
        out_.clear();
        if (list.empty()) {
            out_ = f.empty;
            entries_.clear();
            return out_;
        }
        entries_.resize(list.size());
        out_ += f.open;
        const T fallback{};
        for (std::size_t i = 0; i < list.size(); ++i) {
            const T& element = list[i] ? *list[i] : fallback;
            key_.clear();
            appendKey(key_, element);
            Entry& entry = entries_[i];
            if (entry.key != key_ || entry.text.empty()) {
                entry.key = key_;
                entry.text = elementText(element);
            }
            out_ += i == 0 ? f.firstLead : f.nextLead;
            out_ += entry.text;
        }
        out_ += f.close;
        return out_;
    }

private:
    struct Entry {
        std::string key;  // raw bytes of every field value
        std::string text; // the element as the writer writes it inside the list
    };

    // The writer's list framing one level deep: "[", what precedes the first and the later
    // elements, the closing and the empty list.
    struct Framing {
        std::string open, firstLead, nextLead, close, empty;
    };

    static const Framing& framing() {
        static const Framing f = [] {
            Framing r;
            std::string s;
            engine::JsonWriter w(s, true);
            w.beginObject();
            w.key("k");
            std::size_t a = s.size();
            w.beginArray();
            std::size_t b = s.size();
            w.value(int32_t{0});
            std::size_t c = s.size();
            w.value(int32_t{0});
            std::size_t d = s.size();
            w.endArray();
            std::size_t e = s.size();
            r.open = s.substr(a, b - a);
            r.firstLead = s.substr(b, c - b - 1); // without the "0"
            r.nextLead = s.substr(c, d - c - 1);
            r.close = s.substr(d, e - d);
            std::string empty;
            engine::JsonWriter we(empty, true);
            we.beginObject();
            we.key("k");
            std::size_t start = empty.size();
            we.beginArray();
            we.endArray();
            r.empty = empty.substr(start);
            return r;
        }();
        return f;
    }

    // The element written as the first of a list one level deep, without its lead.
    std::string elementText(const T& element) {
        scratch_.clear();
        engine::JsonWriter w(scratch_, true);
        w.beginObject();
        w.key("k");
        w.beginArray();
        std::size_t start = scratch_.size() + framing().firstLead.size();
        engine::writeJson(w, element);
        return scratch_.substr(start);
    }

    // Field values as raw bytes, so -0.0 and 0.0 (written differently) never match.
    template <class V> static void appendKey(std::string& key, const V& v) {
        if constexpr (std::is_same_v<V, std::string>) {
            std::size_t n = v.size();
            key.append(reinterpret_cast<const char*>(&n), sizeof n);
            key.append(v);
        } else if constexpr (std::is_arithmetic_v<V> || std::is_enum_v<V>) {
            key.append(reinterpret_cast<const char*>(&v), sizeof v);
        } else {
            static_assert(engine::JsonRecordType<V>, "list elements hold scalars, strings and records");
            const_cast<V&>(v).fields([&key](std::string_view, auto& field) { appendKey(key, field); });
        }
    }

    std::vector<Entry> entries_;
    std::string out_;
    std::string key_;
    std::string scratch_;
};
