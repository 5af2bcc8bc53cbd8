#include "core/json_reader.h"

#include <fmt/format.h>

#include <cstring>
#include <vector>

#include "core/json_escape.h"
#include "core/json_number.h"
#include "core/json_scan.h"
#include "core/text.h"
#include "core/utf8.h"

// The reader follows the JSON library's reader (nlohmann-json 3.11.2), so that both give the
// same values and the same error texts for the same input, positions included: a position
// counts the bytes read on the current line, the one that revealed the error included, and
// the end of the text counts as one more. The library reads the text a byte at a time and
// counts as it goes; this reader passes over runs of plain bytes at once and works a
// position out only for an error, from where the reading stopped. The fuzz target
// json_document holds the two readers to that.

namespace tavro {

namespace {

enum class Token {
    Uninitialized,
    LiteralTrue,
    LiteralFalse,
    LiteralNull,
    ValueString,
    ValueUnsigned,
    ValueInteger,
    ValueFloat,
    BeginArray,
    BeginObject,
    EndArray,
    EndObject,
    NameSeparator,
    ValueSeparator,
    ParseError,
    EndOfInput,
    LiteralOrValue,
};

const char* token_name(Token t) {
    switch (t) {
        case Token::Uninitialized:
            return "<uninitialized>";
        case Token::LiteralTrue:
            return "true literal";
        case Token::LiteralFalse:
            return "false literal";
        case Token::LiteralNull:
            return "null literal";
        case Token::ValueString:
            return "string literal";
        case Token::ValueUnsigned:
        case Token::ValueInteger:
        case Token::ValueFloat:
            return "number literal";
        case Token::BeginArray:
            return "'['";
        case Token::BeginObject:
            return "'{'";
        case Token::EndArray:
            return "']'";
        case Token::EndObject:
            return "'}'";
        case Token::NameSeparator:
            return "':'";
        case Token::ValueSeparator:
            return "','";
        case Token::ParseError:
            return "<parse error>";
        case Token::EndOfInput:
            return "end of input";
        case Token::LiteralOrValue:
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

constexpr const char* kBadBom = "invalid BOM; must be 0xEF 0xBB 0xBF if given";
constexpr const char* kBadLiteral = "invalid literal";
constexpr const char* kUnclosed = "invalid string: missing closing quote";
constexpr const char* kBadEscape = "invalid string: forbidden character after backslash";
constexpr const char* kNotHex = "invalid string: '\\u' must be followed by 4 hex digits";
constexpr const char* kNoLow =
    "invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF";
constexpr const char* kLoneLow =
    "invalid string: surrogate U+DC00..U+DFFF must follow U+D800..U+DBFF";
constexpr const char* kIllFormed = "invalid string: ill-formed UTF-8 byte";

unsigned char byte(char c) {
    return static_cast<unsigned char>(c);
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Writes decoded bytes into a place made to their count.
struct ByteWriter {
    char* at;
    void push_back(char c) { *at++ = c; }
    void append(const char* from, std::size_t n) {
        std::memcpy(at, from, n);
        at += n;
    }
};

// The code point of the four hexadecimal digits at `p` (checked by the lexer).
std::uint32_t hex4(const char* p) {
    return static_cast<std::uint32_t>(hex4_value(p));
}

class Lexer {
  public:
    Lexer(std::string_view text, bool replace)
        : begin_(text.data()), p_(begin_), end_(begin_ + text.size()), replace_(replace) {}

    Token scan() {
        if (!started_) {
            started_ = true;
            if (!skip_bom()) return Token::ParseError;
        }
        after_number_ = false;
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
        if (p_ == end_) {
            extra_ = 1;  // the end, read
            return Token::EndOfInput;
        }
        switch (*p_++) {
            case '[':
                return Token::BeginArray;
            case ']':
                return Token::EndArray;
            case '{':
                return Token::BeginObject;
            case '}':
                return Token::EndObject;
            case ':':
                return Token::NameSeparator;
            case ',':
                return Token::ValueSeparator;
            case 't':
                return literal("rue", Token::LiteralTrue);
            case 'f':
                return literal("alse", Token::LiteralFalse);
            case 'n':
                return literal("ull", Token::LiteralNull);
            case '"':
                return string();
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
                return number();
            case '\0':
                return Token::EndOfInput;
            default:
                return fail_at(p_ - 1, kBadLiteral);
        }
    }

    // Where the reading stands, as the library words it: "line L, column C".
    std::string position() const {
        std::size_t line = 1;
        const char* line_start = begin_;
        for (const char* q = begin_; q < p_;) {
            const void* found = std::memchr(q, '\n', static_cast<std::size_t>(p_ - q));
            if (found == nullptr) break;
            ++line;
            q = line_start = static_cast<const char*>(found) + 1;
        }
        const std::string_view before(line_start, static_cast<std::size_t>(p_ - line_start));
        std::size_t column = (replace_ ? utf8_lossy_size(before) : before.size()) + extra_;
        // The library reads the byte after a number and gives it back; given back, a line
        // feed leaves the count of its line at 0.
        if (after_number_ && p_ != end_ && *p_ == '\n') column = 0;
        return fmt::format("line {}, column {}", line, column);
    }

    std::string error() const {
        return control_ >= 0 ? control_character_error(control_) : std::string(error_);
    }

    // The decoded length of the string just scanned, and its text, made to that length.
    std::size_t string_length() const { return string_length_; }
    std::string make_string() const {
        if (string_plain_) return std::string(string_begin_, string_length_);
        std::string out(string_length_, '\0');
        ByteWriter w{out.data()};
        for (const char* p = string_begin_; p < string_end_;) {
            const char* run = p;
            p = skip_plain_string_bytes(p, string_end_);
            w.append(run, static_cast<std::size_t>(p - run));
            if (p == string_end_) break;
            if (*p == '\\') {
                p = decode_escape(p + 1, w);
                continue;
            }
            // Not ASCII (the text holds no quotation mark or control character).
            const Utf8Sequence seq =
                utf8_sequence(std::string_view(p, static_cast<std::size_t>(string_end_ - p)));
            if (seq.valid) {
                w.append(p, seq.size);
            } else {
                w.append(kReplacementCharacter.data(), kReplacementCharacter.size());
            }
            p += seq.size;
        }
        return out;
    }

    // The text of the number just scanned.
    std::string_view number_text() const {
        return std::string_view(number_begin_, static_cast<std::size_t>(p_ - number_begin_));
    }

  private:
    // The error `message` (null for a control character), revealed by the byte at `at`
    // (the end of the text when `at` is): that byte counts as read.
    Token fail_at(const char* at, const char* message) {
        error_ = message;
        if (at == end_) {
            p_ = end_;
            extra_ = 1;
        } else if (byte(*at) < 0x80) {
            p_ = at + 1;
            extra_ = 0;
        } else {
            // The first byte of a character, or of U+FFFD standing for bytes that are none.
            p_ = at;
            extra_ = 1;
        }
        return Token::ParseError;
    }
    bool refuse(const char* at, const char* message) {
        fail_at(at, message);
        return false;
    }

    // A byte-order mark at the start is passed over; any other start with 0xEF is an
    // error. Read with bad bytes replaced, a text that begins with bad bytes begins with
    // the replacement's 0xEF 0xBF.
    bool skip_bom() {
        if (p_ == end_) return true;
        const unsigned char first = byte(*p_);
        const auto size = static_cast<std::size_t>(end_ - p_);
        std::size_t read = 0;  // the bytes the library reads before it sees the error
        if (replace_ && first >= 0x80 && !utf8_sequence(std::string_view(p_, size)).valid) {
            read = 2;
        } else if (first != 0xef) {
            return true;
        } else if (size < 2 || byte(p_[1]) != 0xbb) {
            read = 2;
        } else if (size < 3 || byte(p_[2]) != 0xbf) {
            read = 3;
        } else {
            p_ += 3;
            return true;
        }
        if (!replace_) return refuse(p_ + read - 1, kBadBom);
        // Read as replaced, the bytes read are the first of a character or of U+FFFD.
        error_ = kBadBom;
        extra_ = read;
        return false;
    }

    Token literal(std::string_view rest, Token token) {
        for (char c : rest) {
            if (p_ == end_ || *p_ != c) return fail_at(p_, kBadLiteral);
            ++p_;
        }
        return token;
    }

    // A string after its opening quote: checked and measured, not made.
    Token string() {
        const char* const begin = p_;
        std::size_t length = 0;  // of the decoded text before p_, but for the plain run
        const char* run = p_;    // where that run began
        bool plain = true;
        for (;;) {
            p_ = skip_plain_string_bytes(p_, end_);
            if (p_ == end_) return fail_at(end_, kUnclosed);
            const unsigned char c = byte(*p_);
            if (c == '"') break;
            length += static_cast<std::size_t>(p_ - run);
            if (c == '\\') {
                plain = false;
                if (!escape(length)) return Token::ParseError;
            } else if (c < 0x20) {
                control_ = c;
                return fail_at(p_, nullptr);
            } else {
                const Utf8Sequence seq =
                    utf8_sequence(std::string_view(p_, static_cast<std::size_t>(end_ - p_)));
                if (!seq.valid) {
                    // The library stops at the byte that is out of place: the first one
                    // when it can begin no character, else the one after the sequence.
                    if (!replace_)
                        return fail_at(c < 0xc2 || c > 0xf4 ? p_ : p_ + seq.size, kIllFormed);
                    plain = false;
                }
                length += seq.valid ? seq.size : 3;
                p_ += seq.size;
            }
            run = p_;
        }
        string_begin_ = begin;
        string_end_ = p_;
        string_length_ = length + static_cast<std::size_t>(p_ - run);
        string_plain_ = plain;
        ++p_;  // the closing quote
        return Token::ValueString;
    }

    // The escape at p_ (its backslash), checked: its decoded length is added to `length`.
    bool escape(std::size_t& length) {
        ++p_;
        if (p_ == end_) return refuse(p_, kBadEscape);
        switch (*p_) {
            case '"':
            case '\\':
            case '/':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                ++p_;
                ++length;
                return true;
            case 'u':
                break;
            default:
                return refuse(p_, kBadEscape);
        }
        ++p_;
        if (!hex_digits()) return false;
        const std::uint32_t high = hex4(p_ - 4);
        std::uint32_t cp = high;
        if (is_high_surrogate(high)) {
            if (p_ == end_ || *p_ != '\\') return refuse(p_, kNoLow);
            ++p_;
            if (p_ == end_ || *p_ != 'u') return refuse(p_, kNoLow);
            ++p_;
            if (!hex_digits()) return false;
            const std::uint32_t low = hex4(p_ - 4);
            if (!is_low_surrogate(low)) return refuse(p_ - 1, kNoLow);
            cp = 0x10000;
        } else if (is_low_surrogate(high)) {
            return refuse(p_ - 1, kLoneLow);
        }
        length += utf8_size(cp);
        return true;
    }

    // Four hexadecimal digits at p_, passed over.
    bool hex_digits() {
        for (int i = 0; i < 4; ++i, ++p_) {
            if (p_ == end_ || hex_value(*p_) < 0) return refuse(p_, kNotHex);
        }
        return true;
    }

    // Writes the escape after the backslash at `p`, checked when the string was scanned;
    // returns what follows it.
    static const char* decode_escape(const char* p, ByteWriter& w) {
        if (*p != 'u') {
            w.push_back(static_cast<char>(short_escape_value(*p)));
            return p + 1;
        }
        std::uint32_t cp = hex4(p + 1);
        p += 5;
        if (is_high_surrogate(cp)) {
            cp = surrogate_pair_value(cp, hex4(p + 2));
            p += 6;
        }
        append_utf8(w, cp);
        return p;
    }

    // A number by the grammar of JSON, its first byte just read. Its kind is the one its
    // spelling asks for; a value too large for that kind is found when it is converted.
    Token number() {
        number_begin_ = p_ - 1;
        Token kind = *number_begin_ == '-' ? Token::ValueInteger : Token::ValueUnsigned;
        char first = *number_begin_;
        if (first == '-') {
            if (p_ == end_ || !is_digit(*p_))
                return fail_at(p_, "invalid number; expected digit after '-'");
            first = *p_++;
        }
        // After a leading zero only a fraction or an exponent may follow.
        if (first != '0') p_ = skip_digits(p_, end_);
        if (p_ != end_ && *p_ == '.') {
            kind = Token::ValueFloat;
            ++p_;
            if (p_ == end_ || !is_digit(*p_))
                return fail_at(p_, "invalid number; expected digit after '.'");
            p_ = skip_digits(p_, end_);
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            kind = Token::ValueFloat;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) {
                ++p_;
                if (p_ == end_ || !is_digit(*p_))
                    return fail_at(p_, "invalid number; expected digit after exponent sign");
            } else if (p_ == end_ || !is_digit(*p_)) {
                return fail_at(p_, "invalid number; expected '+', '-', or digit after exponent");
            }
            p_ = skip_digits(p_, end_);
        }
        after_number_ = true;
        return kind;
    }

    const char* const begin_;
    const char* p_;  // the next byte to read: every byte before it has been read
    const char* const end_;
    const bool replace_;
    bool started_ = false;
    // The bytes read beyond p_ (the end, or the first byte of the character at p_), which
    // only an error leaves there.
    std::size_t extra_ = 0;
    bool after_number_ = false;  // the last token was a number
    const char* error_ = "";
    int control_ = -1;  // the control character of the error, when it is one
    const char* string_begin_ = nullptr;
    const char* string_end_ = nullptr;  // its closing quote
    std::size_t string_length_ = 0;
    bool string_plain_ = true;  // without escapes or replaced bytes: the text as it stands
    const char* number_begin_ = nullptr;
};

class Parser {
  public:
    Parser(std::string_view text, InvalidUtf8 invalid, JsonEvents& events)
        : lexer_(text, invalid == InvalidUtf8::Replace), events_(events) {
        next();
    }

    bool parse() {
        if (!values()) return false;
        if (next() != Token::EndOfInput) return fail(Token::EndOfInput, "value");
        return true;
    }

  private:
    Token next() { return last_ = lexer_.scan(); }

    bool fail(Token expected, const char* context) {
        std::string detail;
        if (last_ == Token::ParseError) {
            detail = lexer_.error();
        } else {
            detail = std::string("unexpected ") + token_name(last_);
            if (expected != Token::Uninitialized)
                detail += std::string("; expected ") + token_name(expected);
        }
        events_.syntax_error(fmt::format("parse error at {}: syntax error while parsing {} - {}",
                                         lexer_.position(), context, detail));
        return false;
    }

    // The text of the string just scanned, made when the consumer wants it and has room.
    bool text(bool key, std::string& out) {
        if (!events_.wants_text(key)) return true;
        if (!events_.make_room(lexer_.string_length())) return false;
        out = lexer_.make_string();
        return true;
    }

    bool key() {
        std::string k;
        return text(true, k) && events_.key(k);
    }

    bool number() {
        const std::string_view spelt = lexer_.number_text();
        // A long number is copied to be converted, and an error may quote it, which its
        // caller copies on.
        if (spelt.size() >= 64 && !events_.make_room(4 * spelt.size())) return false;
        const JsonNumber n = read_json_number(spelt);
        switch (n.kind) {
            case JsonNumber::Kind::Unsigned:
                return events_.number_unsigned(n.unsigned_value);
            case JsonNumber::Kind::Integer:
                return events_.number_integer(n.integer_value);
            case JsonNumber::Kind::Float:
                return events_.number_float(n.float_value);
            case JsonNumber::Kind::Overflow:
                break;
        }
        events_.syntax_error("number overflow parsing '" + std::string(spelt) + "'");
        return false;
    }

    // Reads the value whose first token is the last one read, with everything nested in it.
    bool values() {
        std::vector<bool> in_array;  // per open container: an array, else an object
        bool closed = false;         // a container was just closed: no value to read
        for (;;) {
            if (!closed) {
                switch (last_) {
                    case Token::BeginObject:
                        if (!events_.start_object()) return false;
                        if (next() == Token::EndObject) {
                            if (!events_.end_object()) return false;
                            break;
                        }
                        if (last_ != Token::ValueString)
                            return fail(Token::ValueString, "object key");
                        if (!key()) return false;
                        if (next() != Token::NameSeparator)
                            return fail(Token::NameSeparator, "object separator");
                        in_array.push_back(false);
                        next();
                        continue;
                    case Token::BeginArray:
                        if (!events_.start_array()) return false;
                        if (next() == Token::EndArray) {
                            if (!events_.end_array()) return false;
                            break;
                        }
                        in_array.push_back(true);
                        continue;
                    case Token::ValueUnsigned:
                    case Token::ValueInteger:
                    case Token::ValueFloat:
                        if (!number()) return false;
                        break;
                    case Token::LiteralFalse:
                        if (!events_.boolean(false)) return false;
                        break;
                    case Token::LiteralTrue:
                        if (!events_.boolean(true)) return false;
                        break;
                    case Token::LiteralNull:
                        if (!events_.null()) return false;
                        break;
                    case Token::ValueString: {
                        std::string s;
                        if (!text(false, s) || !events_.string(s)) return false;
                        break;
                    }
                    case Token::ParseError:
                        return fail(Token::Uninitialized, "value");
                    default:
                        return fail(Token::LiteralOrValue, "value");
                }
            }
            closed = false;
            if (in_array.empty()) return true;
            if (in_array.back()) {
                if (next() == Token::ValueSeparator) {
                    next();
                    continue;
                }
                if (last_ != Token::EndArray) return fail(Token::EndArray, "array");
                if (!events_.end_array()) return false;
                in_array.pop_back();
                closed = true;
                continue;
            }
            if (next() == Token::ValueSeparator) {
                if (next() != Token::ValueString) return fail(Token::ValueString, "object key");
                if (!key()) return false;
                if (next() != Token::NameSeparator)
                    return fail(Token::NameSeparator, "object separator");
                next();
                continue;
            }
            if (last_ != Token::EndObject) return fail(Token::EndObject, "object");
            if (!events_.end_object()) return false;
            in_array.pop_back();
            closed = true;
        }
    }

    Lexer lexer_;
    JsonEvents& events_;
    Token last_ = Token::Uninitialized;
};

}  // namespace

bool read_json(std::string_view text, InvalidUtf8 invalid, JsonEvents& events) {
    return Parser(text, invalid, events).parse();
}

}  // namespace tavro
