#include "manifest/nesting.h"

#include <algorithm>
#include <vector>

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
    std::uint32_t arrays_of_tables_ = 0;  // [[...]] headers so far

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

    // A table header [a.b] or [[a.b]] at the start of a statement: the root frame takes
    // its depth. A part that names an array of tables stands for two levels (the array and
    // its last table); a header passes through at most as many of them as [[...]] headers
    // came so far. False when it goes too deep (at the current place).
    bool header(Frame& root) {
        advance();
        if (at("[")) {
            advance();
            ++arrays_of_tables_;
        }
        std::uint32_t parts = 1;
        auto level = [&] { return parts + std::min(parts, arrays_of_tables_); };
        if (level() > kMaxNesting) return false;
        while (i_ < text_.size() && text_[i_] != '\n' && text_[i_] != ']') {
            const char c = text_[i_];
            if (c == '"' || c == '\'') {
                skip_string();
                continue;
            }
            if (c == '.') {
                ++parts;
                if (level() > kMaxNesting) return false;
            }
            advance();
        }
        while (at("]")) advance();
        root = {Frame::Kind::Table, level()};
        return true;
    }
};

}  // namespace

std::optional<TextPos> too_deep(std::string_view text) {
    return Scanner(text).run();
}

}  // namespace tavro::manifest
