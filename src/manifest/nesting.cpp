#include "manifest/nesting.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "core/utf8.h"

namespace tavro::manifest {

namespace {

// One open container: the document's current table (the root, or the table of the last
// header), an array, or an inline table.
struct Frame {
    enum class Kind { Table, Array, Inline } kind;
    std::uint32_t level;          // the container's own depth
    bool in_key = true;           // tables: reading a key (else its value)
    std::uint32_t key_parts = 1;  // tables: parts of the key read so far; the value of a
                                  // key of n parts sits at level + n
};

// The key paths that headers [[...]] made arrays of tables, part by part. Only the last
// element of an array can be extended, so opening a new element forgets what was below.
struct ArrayPaths {
    bool array = false;
    std::map<std::string, std::unique_ptr<ArrayPaths>, std::less<>> below;

    ArrayPaths* find(const std::string& part) const {
        auto it = below.find(part);
        return it == below.end() ? nullptr : it->second.get();
    }
    ArrayPaths& make(const std::string& part) {
        auto& slot = below[part];
        if (!slot) slot = std::make_unique<ArrayPaths>();
        return *slot;
    }
};

// The text of a basic string's body with its escapes resolved, so that every spelling of
// one key gives one text. An escape that is not valid stays as written: the reader
// refuses it anyway.
std::string unescape(std::string_view body) {
    std::string out;
    for (std::size_t k = 0; k < body.size(); ++k) {
        if (body[k] != '\\' || k + 1 == body.size()) {
            out.push_back(body[k]);
            continue;
        }
        const char e = body[k + 1];
        const std::size_t digits = e == 'u' ? 4 : e == 'U' ? 8 : 0;
        if (digits != 0 && k + 2 + digits <= body.size()) {
            std::uint32_t cp = 0;
            bool hex = true;
            for (std::size_t d = 0; d < digits && hex; ++d) {
                const int v = hex_value(body[k + 2 + d]);
                hex = v >= 0;
                cp = cp * 16 + static_cast<std::uint32_t>(v < 0 ? 0 : v);
            }
            if (hex && cp <= 0x10ffff) {
                append_utf8(out, cp);
                k += 1 + digits;
                continue;
            }
        }
        constexpr std::string_view kEscapes = "btnfr\"\\", kMeanings = "\b\t\n\f\r\"\\";
        if (const auto at = kEscapes.find(e); at != std::string_view::npos) {
            out.push_back(kMeanings[at]);
            ++k;
        } else {
            out.push_back(body[k]);
        }
    }
    return out;
}

class Scanner {
  public:
    explicit Scanner(std::string_view text) : text_(text) {}

    std::optional<TextPos> run() {
        std::vector<Frame> stack{{Frame::Kind::Table, 0}};
        while (i_ < text_.size()) {
            Frame& top = stack.back();
            const char c = text_[i_];
            if (c == '"' || c == '\'') {
                skip_string();
                continue;
            }
            if (c == '#') {
                while (i_ < text_.size() && text_[i_] != '\n') advance();
                continue;
            }
            if (c == '\n') {
                if (stack.size() == 1) top = {Frame::Kind::Table, top.level};  // the statement ends
                advance();
                continue;
            }
            const bool table = top.kind != Frame::Kind::Array;
            if (table && top.in_key) {
                if (c == '.') {
                    // The part before the dot names a table.
                    ++top.key_parts;
                    if (top.level + top.key_parts - 1 > kMaxNesting) return here();
                } else if (c == '=') {
                    top.in_key = false;
                } else if (c == '[' && stack.size() == 1) {
                    if (!header(top)) return here();
                    continue;
                } else if (c == '}' && top.kind == Frame::Kind::Inline) {
                    stack.pop_back();
                }
                advance();
                continue;
            }
            if (c == '[' || c == '{') {
                const std::uint32_t level = table ? top.level + top.key_parts : top.level + 1;
                if (level > kMaxNesting) return here();
                stack.push_back({c == '[' ? Frame::Kind::Array : Frame::Kind::Inline, level});
            } else if (c == ']' && top.kind == Frame::Kind::Array) {
                stack.pop_back();
            } else if (c == '}' && top.kind == Frame::Kind::Inline) {
                stack.pop_back();
            } else if (c == ',' && top.kind == Frame::Kind::Inline) {
                top.in_key = true;
                top.key_parts = 1;
            }
            advance();
        }
        return std::nullopt;
    }

  private:
    std::string_view text_;
    std::size_t i_ = 0;
    TextPos pos_{1, 1};
    ArrayPaths arrays_;  // the arrays of tables made so far, by key path

    TextPos here() const { return pos_; }

    bool at(std::string_view s) const { return text_.substr(i_, s.size()) == s; }

    // One byte on; columns count code points, so continuation bytes do not move them.
    void advance() {
        const auto c = static_cast<unsigned char>(text_[i_++]);
        if (c == '\n') {
            ++pos_.line;
            pos_.column = 1;
        } else if (!is_utf8_continuation(c)) {
            ++pos_.column;
        }
    }

    void advance(std::size_t n) {
        for (std::size_t k = 0; k < n && i_ < text_.size(); ++k) advance();
    }

    // A basic, literal or multi-line string from its opening quote; stops after the closing
    // quote, or at the line break that ends a one-line string (a syntax error).
    void skip_string() {
        const char q = text_[i_];
        const std::string_view triple = q == '"' ? "\"\"\"" : "'''";
        if (at(triple)) {
            advance(3);
            while (i_ < text_.size()) {
                if (q == '"' && text_[i_] == '\\') {
                    advance(2);
                } else if (at(triple)) {
                    // Up to two more quotes belong to the text: """a""""" ends after five.
                    std::size_t run = 3;
                    while (run < 5 && i_ + run < text_.size() && text_[i_ + run] == q) ++run;
                    advance(run);
                    return;
                } else {
                    advance();
                }
            }
            return;
        }
        advance();
        while (i_ < text_.size() && text_[i_] != '\n') {
            const char c = text_[i_];
            if (q == '"' && c == '\\') {
                advance(2);
                continue;
            }
            advance();
            if (c == q) return;
        }
    }

    void skip_blanks() {
        while (i_ < text_.size() && (text_[i_] == ' ' || text_[i_] == '\t')) advance();
    }

    // One part of a key, with the blanks around it, as its text: a bare key as written, a
    // quoted one without its quotes and escapes. Empty when there is no part here.
    std::string key_part() {
        skip_blanks();
        std::string part;
        if (i_ < text_.size() && (text_[i_] == '"' || text_[i_] == '\'')) {
            const char q = text_[i_];
            const std::size_t start = i_;
            skip_string();
            std::string_view raw = text_.substr(start, i_ - start);
            const bool closed = raw.size() >= 2 && raw.back() == q;
            raw = raw.substr(1, raw.size() - (closed ? 2 : 1));
            part = q == '"' ? unescape(raw) : std::string(raw);
        } else {
            const std::size_t start = i_;
            while (i_ < text_.size()) {
                const char c = text_[i_];
                if (c == ' ' || c == '\t' || c == '.' || c == ']' || c == '[' || c == '\n' ||
                    c == '\r' || c == '"' || c == '\'' || c == '#' || c == '=') {
                    break;
                }
                advance();
            }
            part = std::string(text_.substr(start, i_ - start));
        }
        skip_blanks();
        return part;
    }

    // A table header [a.b] or [[a.b]] at the start of a statement: the root frame takes
    // its depth. A part that names an array of tables stands for two levels (the array and
    // its last table): the last part of a [[...]] header, and each part that an earlier
    // [[...]] header made an array of tables. False when it goes too deep (at the dot or
    // the closing bracket that does).
    bool header(Frame& root) {
        advance();
        const bool opens_array = at("[");
        if (opens_array) advance();
        // Where the path stands among the known arrays of tables; nothing once it left them.
        ArrayPaths* node = &arrays_;
        std::uint32_t level = 1;
        for (;;) {
            const std::string part = key_part();
            ArrayPaths* next = nullptr;
            if (node) next = opens_array ? &node->make(part) : node->find(part);
            if (!at(".")) {
                if (opens_array) {
                    next->array = true;
                    next->below.clear();  // a new element holds nothing yet
                }
                if (next && next->array) ++level;
                if (level > kMaxNesting) return false;
                break;
            }
            if (next && next->array) ++level;
            ++level;  // the part after the dot
            if (level > kMaxNesting) return false;
            advance();
            node = next;
        }
        while (at("]")) advance();
        root = {Frame::Kind::Table, level};
        return true;
    }
};

}  // namespace

std::optional<TextPos> too_deep(std::string_view text) {
    return Scanner(text).run();
}

}  // namespace tavro::manifest
