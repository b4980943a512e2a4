#pragma once
// Streaming JSON writer that appends to a caller's string. Saves run through it every few seconds,
// so it makes no allocation per value beyond the growth of the output string.
//
// Pretty form: 4-space indent, `"key": value`, one member or element a line, empty containers as
// [] and {}. Floats and doubles are written in the shortest text that reads back to the same value;
// NaN and infinities, which JSON cannot hold, are written as the strings "NaN", "Infinity" and
// "-Infinity" (the record reader accepts those for float fields). Negative zero is "-0.0" so that it
// stays a float when read back. Strings are escaped per JSON; valid UTF-8 passes through as is and
// each invalid byte becomes U+FFFD so the file always parses again.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class JsonWriter {
public:
    /// Appends to `out` (which it does not clear).
    explicit JsonWriter(std::string& out, bool pretty = true);

    /// Starts an object as the next value.
    void beginObject();
    /// Ends the innermost object.
    void endObject();
    /// Starts an array as the next value.
    void beginArray();
    /// Ends the innermost array.
    void endArray();
    /// Names the next member of the current object.
    void key(std::string_view name);

    /// Writes one value: the next array element, the member named by key(), or the whole document.
    void value(bool v);
    void value(int32_t v);
    void value(int64_t v);
    void value(uint32_t v);
    void value(uint64_t v);
    void value(float v);
    void value(double v);
    void value(std::string_view v);
    /// Without this a string literal would pick value(bool).
    void value(const char* v) { value(std::string_view(v)); }
    /// Writes null.
    void null();

private:
    void beforeValue();
    void newline();
    void open(char bracket);
    void close(char bracket);
    void writeString(std::string_view s);
    template <class F> void writeFloating(F v);
    template <class I> void writeInteger(I v);

    std::string& out_;
    bool pretty_;
    bool afterKey_ = false;
    std::vector<uint32_t> levels_; // values written so far in each open container
};

} // namespace engine
