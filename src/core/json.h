#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.h"
#include "core/json_reader.h"
#include "core/json_scan.h"
#include "core/utf8.h"

namespace tavro {

// Objects are std::map-backed: keys always come out in ascending byte order.
using Json = nlohmann::json;

// Deepest nesting accepted from outside; deeper documents count as unreadable.
inline constexpr int kMaxJsonDepth = 128;

// How the JSON writer spells, inside a string, a byte that cannot stand there as it is (a
// quotation mark, a backslash or a control character below 0x20): a short escape where
// JSON has one, else "\u00xx" in lower case. Writes it into `out`; returns its length.
inline std::size_t json_escape(unsigned char c, char (&out)[6]) {
    static constexpr char kShort[] = {'b', 't', 'n', 0, 'f', 'r'};  // for 0x08..0x0d
    out[0] = '\\';
    if (c == '"' || c == '\\') {
        out[1] = static_cast<char>(c);
        return 2;
    }
    if (c >= 0x08 && c <= 0x0d && kShort[c - 0x08] != 0) {
        out[1] = kShort[c - 0x08];
        return 2;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    out[1] = 'u';
    out[2] = '0';
    out[3] = '0';
    out[4] = kHex[(c >> 4) & 0xf];
    out[5] = kHex[c & 0xf];
    return 6;
}

// Empties every array and object of `value` from its leaves upwards, so that each is freed
// once it holds nothing, and makes it null: unlike the library's own freeing, this takes no
// memory (see JsonDocument). The depth is that of a document read here, so bounded.
void release_json(Json& value) noexcept;

// A JSON document read from outside, or anything that holds a part of one. The library
// frees an array or object by first moving its elements into a list of its own, a block as
// large as the container: freeing a large document needs memory, and when there is none
// the process ends (an exception cannot leave a destructor). A document held here is
// emptied from its leaves upwards instead, which takes none. So a document never lives in
// a plain Json: a part moved out of one, or a value built around one (the data of a result
// envelope), is held in a JsonDocument too. Read it through * and ->, or where a
// `const Json&` is taken.
class JsonDocument {
  public:
    JsonDocument() noexcept = default;
    explicit JsonDocument(Json&& value) noexcept : value_(std::move(value)) {}
    JsonDocument(JsonDocument&& other) noexcept : value_(std::move(other.value_)) {}
    JsonDocument& operator=(JsonDocument&& other) noexcept {
        if (this != &other) {
            release_json(value_);
            value_ = std::move(other.value_);
        }
        return *this;
    }
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;
    ~JsonDocument() { release_json(value_); }

    Json& operator*() noexcept { return value_; }
    const Json& operator*() const noexcept { return value_; }
    Json* operator->() noexcept { return &value_; }
    const Json* operator->() const noexcept { return &value_; }
    operator const Json&() const noexcept { return value_; }

  private:
    Json value_;
};

// Hands the JSON text of the string `s` to `write(data, size)` in pieces, quotation marks
// included: byte for byte what dump_compact writes for it, each invalid UTF-8 sequence
// replaced as there by U+FFFD. Runs of bytes that need no escape go out as they stand.
template <class Write>
void write_json_string(std::string_view s, Write&& write) {
    write("\"", 1);
    const char* const end = s.data() + s.size();
    const char* run = s.data();  // the bytes from here on are not written yet
    for (const char* p = run;;) {
        p = skip_plain_string_bytes(p, end);
        if (p == end) break;
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x80) {
            const Utf8Sequence seq =
                utf8_sequence(std::string_view(p, static_cast<std::size_t>(end - p)));
            if (!seq.valid) {
                if (p > run) write(run, static_cast<std::size_t>(p - run));
                write(kReplacementCharacter.data(), kReplacementCharacter.size());
                run = p + seq.size;
            }
            p += seq.size;
            continue;
        }
        if (p > run) write(run, static_cast<std::size_t>(p - run));
        char e[6];
        write(e, json_escape(c, e));
        run = ++p;
    }
    if (end > run) write(run, static_cast<std::size_t>(end - run));
    write("\"", 1);
}

// Compact form (no blanks); invalid UTF-8 is replaced, never thrown.
std::string dump_compact(const Json& value);
// Pretty form, two blanks per level.
std::string dump_pretty(const Json& value);

// The memory a document read from outside may take once parsed: far beyond any real
// reply (100,000 deployment records take about 140 MiB), and the same whatever the shape
// of the text, whose worst ([{},{},...]) costs about 27 times its size.
inline constexpr std::size_t kMaxJsonDocumentBytes = std::size_t{256} << 20;
// Why a document is not read beyond its budget: "document too large to hold in memory
// (more than {budget} bytes)".
std::string too_large_to_hold(std::size_t budget);

// How a document is read from outside.
struct JsonReading {
    // The memory its values may take.
    std::size_t budget = kMaxJsonDocumentBytes;
    // A text that is not valid UTF-8 is refused where the reader meets a bad byte, or read
    // as utf8_lossy would make it, without making that text.
    InvalidUtf8 invalid = InvalidUtf8::Refuse;
    // For documents kept together (a listing gathered from several replies), the memory
    // those read before took of the same budget: the document may take only what is left,
    // and once it is read, its own memory is added here.
    std::size_t* spent = nullptr;
};

// Parses one JSON document; on failure, the reader's description (kind with line and
// column), which quotes no string of the input, since a body may carry tokens (only a
// number too large for a double is quoted). Every byte counts: a NUL byte anywhere makes
// the text invalid (the reader alone would stop there). Documents nested deeper than
// kMaxJsonDepth fail as well, and so do documents whose values would take more than the
// budget: the reading stops there, before the memory is taken ("document too large to
// hold in memory (more than N bytes)", N the whole budget). Should memory run out all the same,
// std::bad_alloc is thrown once the part already built has been freed.
Expected<JsonDocument, std::string> parse_json(std::string_view text, JsonReading how = {});

// The string values of the members `names` of the outermost object of `text`, in the order
// of `names` (of the last member of each name, as parse_json would keep it), read by the same
// rules as parse_json without keeping anything else. Nothing for a name whose member is
// missing or not a string, and nothing for any name when the text is not one valid
// document, its outermost value is not an object, or the strings kept would take more than
// the document budget together.
std::vector<std::optional<std::string>> json_member_strings(
    std::string_view text, std::initializer_list<std::string_view> names,
    InvalidUtf8 invalid = InvalidUtf8::Refuse);
// The same for one member.
std::optional<std::string> json_member_string(std::string_view text, std::string_view name,
                                              InvalidUtf8 invalid = InvalidUtf8::Refuse);

// Reads `text` by the same rules as parse_json without keeping any of it, calling `on_key`
// with each object member's key and the depth of its object (1 for the outermost value).
// Fails as parse_json would when the text is not one valid document.
Expected<void, std::string> each_json_key(
    std::string_view text, const std::function<void(int depth, std::string_view key)>& on_key);

// A place in a text: line from 1, column counting bytes from 1.
struct TextPosition {
    std::size_t line = 1;
    std::size_t column = 1;
};

// The first number in the valid JSON `text` that dump_compact/dump_pretty would not
// write back byte for byte: an integer beyond 64 bits (read as a double), "-0" (read
// as 0), a float spelt otherwise than its shortest form ("1.10", "1e5", "1E+2"), and
// the like. Nothing when every number comes back as written.
std::optional<TextPosition> first_unkept_number(std::string_view text);

// The first number of `text` beyond the range of a double ("1e400"), when that is all that
// keeps `text` from being read: the text is one valid JSON document once each such number
// is taken for an ordinary one. Nothing otherwise (no such number, or other faults).
std::optional<TextPosition> first_number_out_of_range(std::string_view text);

// Lenient readers of API replies through a JSON Pointer ("/spec/name"):
// a value counts only when it has the right type.
const Json* json_at(const Json& doc, std::string_view pointer);
// The same in a document that may be changed (a part may be moved out rather than copied).
Json* json_at(Json& doc, std::string_view pointer);
std::optional<std::string> json_string(const Json& doc, std::string_view pointer);
// The same string viewed where it stands in `doc`, not copied (a reply's text may be long).
std::optional<std::string_view> json_text(const Json& doc, std::string_view pointer);
// An integer that fits a signed 64-bit number.
std::optional<std::int64_t> json_i64(const Json& doc, std::string_view pointer);
std::optional<bool> json_bool(const Json& doc, std::string_view pointer);

// True for an integer JSON number within the signed 64-bit range.
bool fits_i64(const Json& value);

}  // namespace tavro
