#include "core/json.h"

#include <fmt/format.h>

#include <limits>

#include "core/json_builder.h"
#include "core/json_number.h"
#include "core/json_scan.h"
#include "core/utf8.h"

namespace tavro {

namespace {

// Empties the arrays and objects of `value`, a container, from the leaves upwards: the
// library frees an empty one without taking memory.
void empty_containers(Json& value) noexcept {
    if (value.is_array()) {
        auto& items = value.get_ref<Json::array_t&>();
        for (Json& item : items) {
            if (item.is_structured()) empty_containers(item);
        }
        items.clear();
    } else {
        auto& members = value.get_ref<Json::object_t&>();
        for (auto& member : members) {
            if (member.second.is_structured()) empty_containers(member.second);
        }
        members.clear();
    }
}

}  // namespace

void release_json(Json& value) noexcept {
    if (value.is_structured()) empty_containers(value);
    value = nullptr;
}

std::string dump_compact(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string dump_pretty(const Json& value) {
    return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

namespace {

constexpr const char* kTooDeep = "document nested too deeply";

// Nesting depth of a JSON text, counted outside strings; stops early past `limit`.
bool nests_deeper_than(std::string_view text, int limit) {
    int depth = 0;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char c = *p++;
        if (c == '"') {
            // To the closing quote, over runs of plain bytes at once; a backslash takes the
            // byte after it along.
            for (;;) {
                p = skip_plain_string_bytes(p, end);
                if (p == end) return false;
                if (*p == '"') break;
                p += *p == '\\' && end - p > 1 ? 2 : 1;
            }
            ++p;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// The reader stops at a NUL byte as if the text ended there, so whatever follows one
// would go unseen. JSON allows no raw NUL anywhere (not even inside a string): the
// first one makes the text invalid. Its position is given as the reader gives its own
// (line from 1, column counting bytes from 1, of the text as it is read).
std::optional<std::string> nul_byte_error(std::string_view text, InvalidUtf8 invalid) {
    std::size_t at = text.find('\0');
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < at; ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    std::string_view before = text.substr(line_start, at - line_start);
    const std::size_t column =
        (invalid == InvalidUtf8::Replace ? utf8_lossy_size(before) : before.size()) + 1;
    return fmt::format("parse error at line {}, column {}: syntax error - invalid character NUL",
                       line, column);
}

// What stops a text before it is parsed: a NUL byte, or a nesting deeper than the bound.
std::optional<std::string> refused_unread(std::string_view text, InvalidUtf8 invalid) {
    if (auto nul = nul_byte_error(text, invalid)) return nul;
    if (nests_deeper_than(text, kMaxJsonDepth)) return std::string(kTooDeep);
    return std::nullopt;
}

// The reader's events of a text whose values are not kept: only its depth is followed.
class Skimmer : public JsonEvents {
  public:
    bool wants_text(bool) override { return false; }
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(std::int64_t) override { return true; }
    bool number_unsigned(std::uint64_t) override { return true; }
    bool number_float(double) override { return true; }
    bool string(std::string&) override { return true; }
    bool key(std::string&) override { return true; }
    bool start_object() override { return open(); }
    bool end_object() override { return close(); }
    bool start_array() override { return open(); }
    bool end_array() override { return close(); }
    void syntax_error(std::string message) override { error = std::move(message); }

    std::string error;

  protected:
    int depth() const { return depth_; }

  private:
    bool open() {
        if (depth_ == kMaxJsonDepth) {
            error = kTooDeep;
            return false;
        }
        ++depth_;
        return true;
    }
    bool close() {
        --depth_;
        return true;
    }

    int depth_ = 0;
};

// Hands on each member's key with the depth of its object.
class KeyReader final : public Skimmer {
  public:
    explicit KeyReader(const std::function<void(int, std::string_view)>& on_key)
        : on_key_(on_key) {}

    bool wants_text(bool key) override { return key; }
    bool key(std::string& text) override {
        on_key_(depth(), text);
        return true;
    }

  private:
    const std::function<void(int, std::string_view)>& on_key_;
};

// Keeps the string values of some members of the outermost object (the last one of each
// name counts, as in a document), within the document budget, and nothing else.
class MemberReader final : public Skimmer {
  public:
    explicit MemberReader(std::initializer_list<std::string_view> names)
        : values(names.size()), names_(names) {}

    std::vector<std::optional<std::string>> values;  // in the order of the names

    bool wants_text(bool key) override { return depth() == 1 && (key || member_ >= 0); }
    bool make_room(std::size_t bytes) override { return bytes <= kMaxJsonDocumentBytes - held_; }
    bool key(std::string& text) override {
        member_ = -1;
        if (depth() != 1) return true;
        for (std::size_t i = 0; i < names_.size(); ++i) {
            if (text != names_.begin()[i]) continue;
            member_ = static_cast<int>(i);
            // A later member of the name replaces the earlier one.
            if (auto& earlier = values[i]) held_ -= earlier->size();
            values[i].reset();
            break;
        }
        return true;
    }
    bool string(std::string& text) override {
        if (member_ >= 0 && depth() == 1) {
            held_ += text.size();
            values[static_cast<std::size_t>(member_)] = std::move(text);
        }
        return true;
    }
    // Only an outermost object holds members: an outermost array is not read on.
    bool start_array() override { return depth() > 0 && Skimmer::start_array(); }

  private:
    std::initializer_list<std::string_view> names_;
    int member_ = -1;       // the index of the name whose member's value comes next, or -1
    std::size_t held_ = 0;  // the bytes of the values kept
};

}  // namespace

Expected<JsonDocument, std::string> parse_json(std::string_view text, JsonReading how) {
    if (auto refused = refused_unread(text, how.invalid)) return Unexpected(std::move(*refused));
    JsonBuilder builder(how.budget, how.spent != nullptr ? *how.spent : 0);
    if (!read_json(text, how.invalid, builder)) return Unexpected(std::move(builder).error());
    if (how.spent != nullptr) *how.spent = builder.cost();
    return std::move(builder).document();
}

Expected<void, std::string> each_json_key(
    std::string_view text, const std::function<void(int depth, std::string_view key)>& on_key) {
    if (auto refused = refused_unread(text, InvalidUtf8::Refuse))
        return Unexpected(std::move(*refused));
    KeyReader reader(on_key);
    if (!read_json(text, InvalidUtf8::Refuse, reader)) return Unexpected(std::move(reader.error));
    return {};
}

std::vector<std::optional<std::string>> json_member_strings(
    std::string_view text, std::initializer_list<std::string_view> names, InvalidUtf8 invalid) {
    if (refused_unread(text, invalid)) return std::vector<std::optional<std::string>>(names.size());
    MemberReader reader(names);
    if (!read_json(text, invalid, reader))
        return std::vector<std::optional<std::string>>(names.size());
    return std::move(reader.values);
}

std::optional<std::string> json_member_string(std::string_view text, std::string_view name,
                                              InvalidUtf8 invalid) {
    return std::move(json_member_strings(text, {name}, invalid).front());
}

namespace {

// Hands each number of the valid JSON `text` to `stop(source, offset)` in order, until
// it returns true; the place of that number, or nothing. Strings are passed over: valid
// JSON strings hold no raw line feed, so lines are counted outside them only.
template <class Stop>
std::optional<TextPosition> find_number(std::string_view text, Stop&& stop) {
    auto in_number = [](char c) {
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
    };
    TextPosition at;
    std::size_t line_start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\') ++i;
            }
            ++i;
        } else if (c == '\n') {
            ++at.line;
            line_start = ++i;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            std::size_t start = i;
            while (i < text.size() && in_number(text[i])) ++i;
            if (stop(text.substr(start, i - start), start)) {
                at.column = start - line_start + 1;
                return at;
            }
        } else {
            ++i;
        }
    }
    return std::nullopt;
}

// True when `s` is a number by the grammar of JSON: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool json_number_spelling(std::string_view s) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        return i > from;
    };
    if (i < s.size() && s[i] == '-') ++i;
    if (i < s.size() && s[i] == '0') {
        ++i;
    } else if (!digits()) {
        return false;
    }
    if (i < s.size() && s[i] == '.' && (++i, !digits())) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == s.size();
}

}  // namespace

std::optional<TextPosition> first_unkept_number(std::string_view text) {
    return find_number(text, [](std::string_view source, std::size_t) {
        // Read the number alone exactly as it is read in place, then write it back.
        auto value = parse_json(source);
        return !value || dump_compact(*value) != source;
    });
}

std::optional<TextPosition> first_number_out_of_range(std::string_view text) {
    const auto out_of_range = [](std::string_view source, std::size_t) {
        return json_number_spelling(source) &&
               read_json_number(source).kind == JsonNumber::Kind::Overflow;
    };
    auto first = find_number(text, out_of_range);
    if (!first) return std::nullopt;
    // Each such number becomes a 0 padded with blanks, so that every other byte keeps its
    // place, and the text so mended is read as a whole.
    std::string mended(text);
    find_number(text, [&](std::string_view source, std::size_t offset) {
        if (out_of_range(source, offset)) {
            mended.replace(offset, source.size(), source.size(), ' ');
            mended[offset] = '0';
        }
        return false;
    });
    if (!each_json_key(mended, [](int, std::string_view) {})) return std::nullopt;
    return first;
}

const Json* json_at(const Json& doc, std::string_view pointer) {
    const Json* cur = &doc;
    std::size_t pos = 0;
    if (pointer.empty()) return cur;
    if (pointer[0] != '/') return nullptr;
    while (pos < pointer.size()) {
        std::size_t next = pointer.find('/', pos + 1);
        std::string token(pointer.substr(
            pos + 1, next == std::string_view::npos ? std::string_view::npos : next - pos - 1));
        // Unescape ~1 and ~0.
        for (std::size_t i = 0; (i = token.find('~', i)) != std::string::npos; ++i) {
            if (i + 1 < token.size() && token[i + 1] == '1')
                token.replace(i, 2, "/");
            else if (i + 1 < token.size() && token[i + 1] == '0')
                token.replace(i, 2, "~");
        }
        if (cur->is_object()) {
            auto it = cur->find(token);
            if (it == cur->end()) return nullptr;
            cur = &*it;
        } else if (cur->is_array()) {
            if (token.empty() || token.size() > 18) return nullptr;
            std::size_t idx = 0;
            for (char c : token) {
                if (c < '0' || c > '9') return nullptr;
                idx = idx * 10 + static_cast<std::size_t>(c - '0');
            }
            if (token.size() > 1 && token[0] == '0') return nullptr;
            if (idx >= cur->size()) return nullptr;
            cur = &(*cur)[idx];
        } else {
            return nullptr;
        }
        if (next == std::string_view::npos) break;
        pos = next;
    }
    return cur;
}

Json* json_at(Json& doc, std::string_view pointer) {
    return const_cast<Json*>(json_at(static_cast<const Json&>(doc), pointer));
}

std::optional<std::string> json_string(const Json& doc, std::string_view pointer) {
    const Json* v = json_at(doc, pointer);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::string too_large_to_hold(std::size_t budget) {
    return fmt::format("document too large to hold in memory (more than {} bytes)", budget);
}

std::optional<std::string_view> json_text(const Json& doc, std::string_view pointer) {
    const Json* v = json_at(doc, pointer);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get_ref<const std::string&>();
}

bool fits_i64(const Json& value) {
    if (value.is_number_unsigned()) {
        return value.get<std::uint64_t>() <=
               static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    }
    return value.is_number_integer();
}

std::optional<std::int64_t> json_i64(const Json& doc, std::string_view pointer) {
    const Json* v = json_at(doc, pointer);
    if (!v || !fits_i64(*v)) return std::nullopt;
    return v->get<std::int64_t>();
}

std::optional<bool> json_bool(const Json& doc, std::string_view pointer) {
    const Json* v = json_at(doc, pointer);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

}  // namespace tavro
