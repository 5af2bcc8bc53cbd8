#include "core/json_reader.h"

#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/utf8.h"

// The reader follows the JSON library's reader (nlohmann-json 3.11.2) step by step, so
// that both give the same values and the same error texts for the same input, positions
// included: a position counts the bytes read on the current line, the one that revealed
// the error included, and the end of the text counts as one more. The fuzz target
// json_document holds the two readers to that.

namespace tavro {

namespace {

constexpr int kEnd = -1;

// The bytes of a text one at a time: as they are, or as utf8_lossy would make them.
class Bytes {
  public:
    Bytes(std::string_view text, bool replace) : text_(text), replace_(replace) {}

    int next() {
        if (pending_ != 0) {
            const int b = kReplacement[pending_];
            pending_ = (pending_ + 1) % 3;
            return b;
        }
        if (at_ == text_.size()) return kEnd;
        const auto c = static_cast<unsigned char>(text_[at_]);
        if (continuations_ > 0) {
            --continuations_;
        } else if (c >= 0x80 && replace_) {
            const Utf8Sequence seq = utf8_sequence(text_.substr(at_));
            if (!seq.valid) {
                at_ += seq.size;
                pending_ = 1;
                return kReplacement[0];
            }
            continuations_ = seq.size - 1;
        }
        ++at_;
        return c;
    }
    // Where in the text the next byte comes from (for an ASCII byte just read: one past
    // it, whatever the mode).
    std::size_t offset() const { return at_; }

  private:
    static constexpr unsigned char kReplacement[3] = {0xef, 0xbf, 0xbd};

    std::string_view text_;
    bool replace_;
    std::size_t at_ = 0;
    std::size_t continuations_ = 0;  // of a valid sequence, still to come
    int pending_ = 0;                // the next byte of a replacement character, or 0
};

enum class Token {
    uninitialized,
    literal_true,
    literal_false,
    literal_null,
    value_string,
    value_unsigned,
    value_integer,
    value_float,
    begin_array,
    begin_object,
    end_array,
    end_object,
    name_separator,
    value_separator,
    parse_error,
    end_of_input,
    literal_or_value,
};

const char* token_name(Token t) {
    switch (t) {
        case Token::uninitialized:
            return "<uninitialized>";
        case Token::literal_true:
            return "true literal";
        case Token::literal_false:
            return "false literal";
        case Token::literal_null:
            return "null literal";
        case Token::value_string:
            return "string literal";
        case Token::value_unsigned:
        case Token::value_integer:
        case Token::value_float:
            return "number literal";
        case Token::begin_array:
            return "'['";
        case Token::begin_object:
            return "'{'";
        case Token::end_array:
            return "']'";
        case Token::end_object:
            return "'}'";
        case Token::name_separator:
            return "':'";
        case Token::value_separator:
            return "','";
        case Token::parse_error:
            return "<parse error>";
        case Token::end_of_input:
            return "end of input";
        case Token::literal_or_value:
            return "'[', '{', or a literal";
    }
    return "unknown token";
}

// The text of the library's error for a raw control character in a string.
std::string control_character_error(int c) {
    static constexpr const char* kNames[32] = {
        "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
        "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
        "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    const char* also = "";
    if (c == 0x08) also = " or \\b";
    if (c == 0x09) also = " or \\t";
    if (c == 0x0a) also = " or \\n";
    if (c == 0x0c) also = " or \\f";
    if (c == 0x0d) also = " or \\r";
    return fmt::format(
        "invalid string: control character U+{:04X} ({}) must be escaped to \\u{:04X}{}", c,
        kNames[c], c, also);
}

// Counts the bytes of a string's text, or writes them into a place made to that count.
struct CountBytes {
    std::size_t count = 0;
    void add(int) { ++count; }
};
struct WriteBytes {
    char* at;
    void add(int c) { *at++ = static_cast<char>(c); }
};

class Lexer {
  public:
    Lexer(std::string_view text, bool replace) : text_(text), s_{Bytes(text, replace)} {}

    Token scan() {
        if (s_.chars_read_total == 0 && !skip_bom()) {
            error_ = "invalid BOM; must be 0xEF 0xBB 0xBF if given";
            return Token::parse_error;
        }
        do {
            get();
        } while (s_.current == ' ' || s_.current == '\t' || s_.current == '\n' ||
                 s_.current == '\r');
        switch (s_.current) {
            case '[':
                return Token::begin_array;
            case ']':
                return Token::end_array;
            case '{':
                return Token::begin_object;
            case '}':
                return Token::end_object;
            case ':':
                return Token::name_separator;
            case ',':
                return Token::value_separator;
            case 't':
                return scan_literal("true", Token::literal_true);
            case 'f':
                return scan_literal("false", Token::literal_false);
            case 'n':
                return scan_literal("null", Token::literal_null);
            case '"':
                return scan_string();
            case '-':
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9':
                return scan_number();
            case '\0':
            case kEnd:
                return Token::end_of_input;
            default:
                error_ = "invalid literal";
                return Token::parse_error;
        }
    }

    std::size_t line() const { return s_.lines_read + 1; }
    std::size_t column() const { return s_.chars_read_current_line; }
    std::string error() const {
        return control_ >= 0 ? control_character_error(control_) : std::string(error_);
    }

    // The decoded length of the string just scanned, and its text written into `out`,
    // which holds that many bytes.
    std::size_t string_length() const { return string_length_; }
    void write_string(std::string& out) {
        const State after = s_;
        s_ = string_start_;
        WriteBytes w{out.data()};
        string_body(w);
        s_ = after;
    }

    // The text of the number just scanned (its bytes are ASCII, so they stand in the
    // text as they were read).
    std::string_view number_text() const { return text_.substr(number_start_, number_length_); }

  private:
    // Everything that moves as the text is read, copied to read a string a second time.
    struct State {
        Bytes in;
        int current = kEnd;
        bool next_unget = false;
        std::size_t chars_read_total = 0;
        std::size_t chars_read_current_line = 0;
        std::size_t lines_read = 0;
    };

    int get() {
        ++s_.chars_read_total;
        ++s_.chars_read_current_line;
        if (s_.next_unget) {
            s_.next_unget = false;
        } else {
            s_.current = s_.in.next();
        }
        if (s_.current == '\n') {
            ++s_.lines_read;
            s_.chars_read_current_line = 0;
        }
        return s_.current;
    }

    void unget() {
        s_.next_unget = true;
        --s_.chars_read_total;
        if (s_.chars_read_current_line == 0) {
            if (s_.lines_read > 0) --s_.lines_read;
        } else {
            --s_.chars_read_current_line;
        }
    }

    bool skip_bom() {
        if (get() == 0xef) return get() == 0xbb && get() == 0xbf;
        unget();
        return true;
    }

    Token scan_literal(std::string_view literal, Token token) {
        for (std::size_t i = 1; i < literal.size(); ++i) {
            if (static_cast<char>(get()) != literal[i]) {
                error_ = "invalid literal";
                return Token::parse_error;
            }
        }
        return token;
    }

    Token scan_string() {
        string_start_ = s_;
        CountBytes count;
        const Token t = string_body(count);
        string_length_ = count.count;
        return t;
    }

    // The four hexadecimal digits after "\u", or -1.
    int codepoint() {
        int cp = 0;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const int c = get();
            int digit = 0;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (c >= 'A' && c <= 'F') {
                digit = c - 'A' + 10;
            } else if (c >= 'a' && c <= 'f') {
                digit = c - 'a' + 10;
            } else {
                return -1;
            }
            cp += digit << shift;
        }
        return cp;
    }

    // Adds the current byte, then reads one more byte per range, each within its range.
    template <class Out>
    bool next_bytes_in(Out& out, std::initializer_list<int> ranges) {
        out.add(s_.current);
        for (auto r = ranges.begin(); r != ranges.end(); r += 2) {
            const int c = get();
            if (c < r[0] || c > r[1]) {
                error_ = "invalid string: ill-formed UTF-8 byte";
                return false;
            }
            out.add(c);
        }
        return true;
    }

    template <class Out>
    static void add_utf8(Out& out, int cp) {
        if (cp < 0x80) {
            out.add(cp);
        } else if (cp < 0x800) {
            out.add(0xc0 | (cp >> 6));
            out.add(0x80 | (cp & 0x3f));
        } else if (cp < 0x10000) {
            out.add(0xe0 | (cp >> 12));
            out.add(0x80 | ((cp >> 6) & 0x3f));
            out.add(0x80 | (cp & 0x3f));
        } else {
            out.add(0xf0 | (cp >> 18));
            out.add(0x80 | ((cp >> 12) & 0x3f));
            out.add(0x80 | ((cp >> 6) & 0x3f));
            out.add(0x80 | (cp & 0x3f));
        }
    }

    template <class Out>
    Token string_body(Out& out) {
        constexpr const char* kNotHex = "invalid string: '\\u' must be followed by 4 hex digits";
        constexpr const char* kNoLow =
            "invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF";
        for (;;) {
            const int c = get();
            if (c == kEnd) {
                error_ = "invalid string: missing closing quote";
                return Token::parse_error;
            }
            if (c == '"') return Token::value_string;
            if (c == '\\') {
                switch (get()) {
                    case '"':
                        out.add('"');
                        break;
                    case '\\':
                        out.add('\\');
                        break;
                    case '/':
                        out.add('/');
                        break;
                    case 'b':
                        out.add('\b');
                        break;
                    case 'f':
                        out.add('\f');
                        break;
                    case 'n':
                        out.add('\n');
                        break;
                    case 'r':
                        out.add('\r');
                        break;
                    case 't':
                        out.add('\t');
                        break;
                    case 'u': {
                        const int high = codepoint();
                        int cp = high;
                        if (high == -1) {
                            error_ = kNotHex;
                            return Token::parse_error;
                        }
                        if (high >= 0xd800 && high <= 0xdbff) {
                            if (get() != '\\' || get() != 'u') {
                                error_ = kNoLow;
                                return Token::parse_error;
                            }
                            const int low = codepoint();
                            if (low == -1) {
                                error_ = kNotHex;
                                return Token::parse_error;
                            }
                            if (low < 0xdc00 || low > 0xdfff) {
                                error_ = kNoLow;
                                return Token::parse_error;
                            }
                            cp = ((high - 0xd800) << 10) + (low - 0xdc00) + 0x10000;
                        } else if (high >= 0xdc00 && high <= 0xdfff) {
                            error_ =
                                "invalid string: surrogate U+DC00..U+DFFF must follow "
                                "U+D800..U+DBFF";
                            return Token::parse_error;
                        }
                        add_utf8(out, cp);
                        break;
                    }
                    default:
                        error_ = "invalid string: forbidden character after backslash";
                        return Token::parse_error;
                }
                continue;
            }
            if (c < 0x20) {
                control_ = c;
                return Token::parse_error;
            }
            if (c < 0x80) {
                out.add(c);
                continue;
            }
            bool ok = true;
            if (c >= 0xc2 && c <= 0xdf) {
                ok = next_bytes_in(out, {0x80, 0xbf});
            } else if (c == 0xe0) {
                ok = next_bytes_in(out, {0xa0, 0xbf, 0x80, 0xbf});
            } else if ((c >= 0xe1 && c <= 0xec) || c == 0xee || c == 0xef) {
                ok = next_bytes_in(out, {0x80, 0xbf, 0x80, 0xbf});
            } else if (c == 0xed) {
                ok = next_bytes_in(out, {0x80, 0x9f, 0x80, 0xbf});
            } else if (c == 0xf0) {
                ok = next_bytes_in(out, {0x90, 0xbf, 0x80, 0xbf, 0x80, 0xbf});
            } else if (c >= 0xf1 && c <= 0xf3) {
                ok = next_bytes_in(out, {0x80, 0xbf, 0x80, 0xbf, 0x80, 0xbf});
            } else if (c == 0xf4) {
                ok = next_bytes_in(out, {0x80, 0x8f, 0x80, 0xbf, 0x80, 0xbf});
            } else {
                error_ = "invalid string: ill-formed UTF-8 byte";
                ok = false;
            }
            if (!ok) return Token::parse_error;
        }
    }

    static bool digit(int c) { return c >= '0' && c <= '9'; }

    // A number by the grammar of JSON, read as the library reads it: each byte of it
    // counted, the byte after it read and given back. Its kind is the one its spelling
    // asks for; a value too large for that kind is found when it is converted.
    Token scan_number() {
        number_start_ = s_.in.offset() - 1;
        number_length_ = 1;
        Token kind = s_.current == '-' ? Token::value_integer : Token::value_unsigned;
        auto take = [&] {
            ++number_length_;
            return get();
        };
        int c = s_.current;
        if (c == '-') {
            c = get();
            if (!digit(c)) {
                error_ = "invalid number; expected digit after '-'";
                return Token::parse_error;
            }
            ++number_length_;
        }
        // After a leading zero only a fraction or an exponent may follow.
        c = c == '0' ? get() : take_digits(get());
        if (c == '.') {
            kind = Token::value_float;
            c = get();
            if (!digit(c)) {
                error_ = "invalid number; expected digit after '.'";
                return Token::parse_error;
            }
            ++number_length_;  // the point
            c = take_digits(c);
        }
        if (c == 'e' || c == 'E') {
            kind = Token::value_float;
            c = take();
            if (c == '+' || c == '-') {
                c = take();
                if (!digit(c)) {
                    error_ = "invalid number; expected digit after exponent sign";
                    return Token::parse_error;
                }
            } else if (!digit(c)) {
                error_ = "invalid number; expected '+', '-', or digit after exponent";
                return Token::parse_error;
            }
            c = take_digits(c);
        }
        unget();
        return kind;
    }

    // Counts the digits from `c` on; the first byte after them.
    int take_digits(int c) {
        while (digit(c)) {
            ++number_length_;
            c = get();
        }
        return c;
    }

    std::string_view text_;
    State s_;
    const char* error_ = "";
    int control_ = -1;  // the control character of the error, when it is one
    State string_start_ = s_;
    std::size_t string_length_ = 0;
    std::size_t number_start_ = 0;
    std::size_t number_length_ = 0;
};

class Parser {
  public:
    Parser(std::string_view text, InvalidUtf8 invalid, JsonEvents& events)
        : lexer_(text, invalid == InvalidUtf8::Replace), events_(events) {
        next();
    }

    bool parse() {
        if (!values()) return false;
        if (next() != Token::end_of_input) return fail(Token::end_of_input, "value");
        return true;
    }

  private:
    Token next() { return last_ = lexer_.scan(); }

    bool fail(Token expected, const char* context) {
        std::string detail;
        if (last_ == Token::parse_error) {
            detail = lexer_.error();
        } else {
            detail = std::string("unexpected ") + token_name(last_);
            if (expected != Token::uninitialized)
                detail += std::string("; expected ") + token_name(expected);
        }
        events_.syntax_error(
            fmt::format("parse error at line {}, column {}: syntax error while parsing {} - {}",
                        lexer_.line(), lexer_.column(), context, detail));
        return false;
    }

    // The text of the string just scanned, made when the consumer wants it and has room.
    bool text(bool key, std::string& out) {
        if (!events_.wants_text(key)) return true;
        const std::size_t length = lexer_.string_length();
        if (!events_.make_room(length)) return false;
        out = std::string(length, '\0');  // a block of just that length
        lexer_.write_string(out);
        return true;
    }

    bool key() {
        std::string k;
        return text(true, k) && events_.key(k);
    }

    bool number() {
        const std::string_view spelt = lexer_.number_text();
        // The C library's converters read a text that ends with a NUL.
        char small[64];
        std::string large;
        const char* s = small;
        if (spelt.size() < sizeof small) {
            std::memcpy(small, spelt.data(), spelt.size());
            small[spelt.size()] = '\0';
        } else {
            // The copy, and an error that may quote it, which its caller copies on.
            if (!events_.make_room(4 * spelt.size())) return false;
            large.assign(spelt);
            s = large.c_str();
        }
        char* end = nullptr;
        errno = 0;
        if (last_ == Token::value_unsigned) {
            const auto x = std::strtoull(s, &end, 10);
            if (errno == 0) return events_.number_unsigned(x);
        } else if (last_ == Token::value_integer) {
            const auto x = std::strtoll(s, &end, 10);
            if (errno == 0) return events_.number_integer(x);
        }
        const double d = std::strtod(s, &end);
        if (!std::isfinite(d)) {
            events_.syntax_error("number overflow parsing '" + std::string(spelt) + "'");
            return false;
        }
        return events_.number_float(d);
    }

    // Reads the value whose first token is the last one read, with everything nested in it.
    bool values() {
        std::vector<bool> in_array;  // per open container: an array, else an object
        bool closed = false;         // a container was just closed: no value to read
        for (;;) {
            if (!closed) {
                switch (last_) {
                    case Token::begin_object:
                        if (!events_.start_object()) return false;
                        if (next() == Token::end_object) {
                            if (!events_.end_object()) return false;
                            break;
                        }
                        if (last_ != Token::value_string)
                            return fail(Token::value_string, "object key");
                        if (!key()) return false;
                        if (next() != Token::name_separator)
                            return fail(Token::name_separator, "object separator");
                        in_array.push_back(false);
                        next();
                        continue;
                    case Token::begin_array:
                        if (!events_.start_array()) return false;
                        if (next() == Token::end_array) {
                            if (!events_.end_array()) return false;
                            break;
                        }
                        in_array.push_back(true);
                        continue;
                    case Token::value_unsigned:
                    case Token::value_integer:
                    case Token::value_float:
                        if (!number()) return false;
                        break;
                    case Token::literal_false:
                        if (!events_.boolean(false)) return false;
                        break;
                    case Token::literal_true:
                        if (!events_.boolean(true)) return false;
                        break;
                    case Token::literal_null:
                        if (!events_.null()) return false;
                        break;
                    case Token::value_string: {
                        std::string s;
                        if (!text(false, s) || !events_.string(s)) return false;
                        break;
                    }
                    case Token::parse_error:
                        return fail(Token::uninitialized, "value");
                    default:
                        return fail(Token::literal_or_value, "value");
                }
            }
            closed = false;
            if (in_array.empty()) return true;
            if (in_array.back()) {
                if (next() == Token::value_separator) {
                    next();
                    continue;
                }
                if (last_ != Token::end_array) return fail(Token::end_array, "array");
                if (!events_.end_array()) return false;
                in_array.pop_back();
                closed = true;
                continue;
            }
            if (next() == Token::value_separator) {
                if (next() != Token::value_string) return fail(Token::value_string, "object key");
                if (!key()) return false;
                if (next() != Token::name_separator)
                    return fail(Token::name_separator, "object separator");
                next();
                continue;
            }
            if (last_ != Token::end_object) return fail(Token::end_object, "object");
            if (!events_.end_object()) return false;
            in_array.pop_back();
            closed = true;
        }
    }

    Lexer lexer_;
    JsonEvents& events_;
    Token last_ = Token::uninitialized;
};

}  // namespace

bool read_json(std::string_view text, InvalidUtf8 invalid, JsonEvents& events) {
    return Parser(text, invalid, events).parse();
}

}  // namespace tavro
