#include "logs/raw_json.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/json.h"
#include "core/json_internals.h"
#include "core/text.h"
#include "core/utf8.h"
#include "logs/member_order.h"

namespace tavro::logs {

namespace {

// What the reader does with what it reads: only check the grammar (Skip), also tell
// whether the text of a scalar is already canonical (Check), or write the canonical
// text (Write).
enum class Mode { Skip, Check, Write };

constexpr bool is_ws(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
constexpr bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Of 8 bytes read little-endian, a mask whose lowest set bit is the high bit of the
// first byte that ends a plain run of a string ('"', '\\', a control character or a
// byte >= 0x80); 0 when there is none. (Bits above the first one may be spurious.)
inline std::uint64_t special8(std::uint64_t w) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL, high = 0x8080808080808080ULL;
    const std::uint64_t quote = w ^ (ones * '"'), slash = w ^ (ones * '\\');
    return (((quote - ones) & ~quote) | ((slash - ones) & ~slash) | ((w - ones * 0x20) & ~w) | w) &
           high;
}

class Reader {
  public:
    explicit Reader(std::string_view text)
        : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

    bool skip_bom() {
        if (p_ < end_ && static_cast<unsigned char>(*p_) == 0xEF) {
            if (end_ - p_ < 3 || static_cast<unsigned char>(p_[1]) != 0xBB ||
                static_cast<unsigned char>(p_[2]) != 0xBF)
                return false;
            p_ += 3;
        }
        return true;
    }
    void ws() {
        while (p_ < end_ && is_ws(*p_)) ++p_;
    }
    bool at_end() const { return p_ == end_; }
    bool eat(char c) {
        if (p_ < end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }

    // One value; white space before it is the caller's. Write mode appends its canonical
    // text to `out`.
    template <Mode M>
    bool value(std::string* out) {
        static_assert(M != Mode::Check, "see scalar()");
        if (p_ < end_ && (*p_ == '{' || *p_ == '[')) return container<M>(out);
        return plain<M>(out);
    }

    // A value that is no container; `canonical_` tells whether its text is canonical.
    bool scalar() {
        canonical_ = true;
        if (p_ >= end_) return false;
        switch (*p_) {
            case '"':
                return string<Mode::Check>(nullptr, nullptr, nullptr);
            case 't':
                return literal<Mode::Skip>("true", nullptr);
            case 'f':
                return literal<Mode::Skip>("false", nullptr);
            case 'n':
                return literal<Mode::Skip>("null", nullptr);
            default:
                return number<Mode::Check>(nullptr);
        }
    }

    // One row: an object's fields go to `sink`, any other value makes a row without.
    bool row(RowSink& sink, std::string& side) {
        sink.begin_row();
        if (p_ < end_ && *p_ == '{') {
            if (!row_object(sink, side)) return false;
        } else if (!value<Mode::Skip>(nullptr)) {
            return false;
        }
        sink.end_row();
        return true;
    }

  private:
    // A value that is no container.
    template <Mode M>
    bool plain(std::string* out) {
        if (p_ >= end_) return false;
        switch (*p_) {
            case '"':
                return string<M>(out, nullptr, nullptr);
            case 't':
                return literal<M>("true", out);
            case 'f':
                return literal<M>("false", out);
            case 'n':
                return literal<M>("null", out);
            default:
                return number<M>(out);
        }
    }

    template <Mode M>
    bool literal(std::string_view word, std::string* out) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() ||
            std::memcmp(p_, word.data(), word.size()) != 0)
            return false;
        p_ += word.size();
        if constexpr (M == Mode::Write) out->append(word);
        return true;
    }

    // An object or array at p_, at any depth: the containers open around the value being
    // read are a stack of their opening brackets on the heap, so nesting costs no call
    // stack. Write mode writes the text in document order and lets `order_` put the
    // members of each object in order once the container is complete.
    template <Mode M>
    bool container(std::string* out) {
        static_assert(M != Mode::Check, "containers are written, then compared");
        open_.clear();
        if constexpr (M == Mode::Write) order_.begin(*out);
        for (;;) {
            // A value at p_.
            if (p_ < end_ && (*p_ == '{' || *p_ == '[')) {
                const char open = *p_++;
                const char close = open == '{' ? '}' : ']';
                if constexpr (M == Mode::Write) out->push_back(open);
                ws();
                if (eat(close)) {
                    if constexpr (M == Mode::Write) out->push_back(close);
                } else {
                    open_.push_back(open);
                    if (open == '{') {
                        if constexpr (M == Mode::Write) order_.open();
                        if (!key<M>(out)) return false;
                    }
                    continue;
                }
            } else if (!plain<M>(out)) {
                return false;
            }
            // After a value: close what ends here, then on to the next one.
            for (;;) {
                if (open_.empty()) {
                    if constexpr (M == Mode::Write) order_.finish(*out);
                    return true;
                }
                ws();
                const bool object = open_.back() == '{';
                if (eat(',')) {
                    if constexpr (M == Mode::Write) out->push_back(',');
                    ws();
                    if (object && !key<M>(out)) return false;
                    break;
                }
                if (!eat(object ? '}' : ']')) return false;
                open_.pop_back();
                if constexpr (M == Mode::Write) {
                    out->push_back(object ? '}' : ']');
                    if (object) order_.close(*out);
                }
            }
        }
    }

    // A member's key and its colon, up to the value.
    template <Mode M>
    bool key(std::string* out) {
        if (p_ >= end_ || *p_ != '"') return false;
        if constexpr (M == Mode::Write) {
            const std::size_t at = out->size();
            if (!string<Mode::Write>(out, nullptr, nullptr)) return false;
            order_.member(*out, at);
        } else if (!string<M>(nullptr, nullptr, nullptr)) {
            return false;
        }
        ws();
        if (!eat(':')) return false;
        if constexpr (M == Mode::Write) out->push_back(':');
        ws();
        return true;
    }

    bool hex4(std::uint32_t& v) {
        if (end_ - p_ < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hex_value(*p_++);
            if (digit < 0) return false;
            v = v << 4 | static_cast<std::uint32_t>(digit);
        }
        return true;
    }

    // A string at p_ (its opening quote). Write mode appends its canonical text to
    // `out`; `decoded`, when given, receives its decoded bytes; `escaped`, when given,
    // is set when the string holds an escape.
    template <Mode M>
    bool string(std::string* out, std::string* decoded, bool* escaped) {
        ++p_;
        if constexpr (M == Mode::Write) out->push_back('"');
        for (;;) {
            const char* run = p_;
            while (end_ - p_ >= 8) {
                std::uint64_t w;
                std::memcpy(&w, p_, 8);
                if (const std::uint64_t mask = special8(w)) {
                    // Little-endian: the lowest set bit is the first such byte (else the
                    // byte loop below finds it).
                    if constexpr (std::endian::native == std::endian::little)
                        p_ += std::countr_zero(mask) / 8;
                    break;
                }
                p_ += 8;
            }
            while (p_ < end_) {
                const auto c = static_cast<unsigned char>(*p_);
                if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
                ++p_;
            }
            if (p_ > run) {
                const auto n = static_cast<std::size_t>(p_ - run);
                if constexpr (M == Mode::Write) out->append(run, n);
                if (decoded) decoded->append(run, n);
            }
            if (p_ >= end_) return false;
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                if constexpr (M == Mode::Write) out->push_back('"');
                return true;
            }
            if (c < 0x20) return false;
            if (c >= 0x80) {
                const auto left = static_cast<std::size_t>(end_ - p_);
                const Utf8Sequence seq = utf8_sequence(std::string_view(p_, left));
                if (!seq.valid) return false;
                const std::size_t n = seq.size;
                if constexpr (M == Mode::Write) out->append(p_, n);
                if (decoded) decoded->append(p_, n);
                p_ += n;
                continue;
            }
            // An escape.
            if (escaped) *escaped = true;
            if (++p_ >= end_) return false;
            const char e = *p_++;
            std::uint32_t cp = 0;
            switch (e) {
                case '"':
                    cp = '"';
                    break;
                case '\\':
                    cp = '\\';
                    break;
                case '/':
                    cp = '/';
                    break;
                case 'b':
                    cp = '\b';
                    break;
                case 'f':
                    cp = '\f';
                    break;
                case 'n':
                    cp = '\n';
                    break;
                case 'r':
                    cp = '\r';
                    break;
                case 't':
                    cp = '\t';
                    break;
                case 'u': {
                    if (!hex4(cp)) return false;
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        std::uint32_t lo = 0;
                        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
                        p_ += 2;
                        if (!hex4(lo) || lo < 0xDC00 || lo > 0xDFFF) return false;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                        if constexpr (M == Mode::Check) canonical_ = false;
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        return false;
                    } else if constexpr (M == Mode::Check) {
                        // The writer's form: \u00xx in lower case, only for a control
                        // character without a short escape.
                        const bool short_form =
                            cp == '\b' || cp == '\f' || cp == '\n' || cp == '\r' || cp == '\t';
                        const char last = p_[-1];
                        if (cp >= 0x20 || short_form || (last >= 'A' && last <= 'F'))
                            canonical_ = false;
                    }
                    break;
                }
                default:
                    return false;
            }
            if constexpr (M == Mode::Check) {
                if (e == '/') canonical_ = false;
            }
            if constexpr (M == Mode::Write) {
                if (cp < 0x20 || cp == '"' || cp == '\\') {
                    char e[6];
                    out->append(e, json_escape(static_cast<unsigned char>(cp), e));
                } else {
                    append_utf8(*out, cp);
                }
            }
            if (decoded) append_utf8(*decoded, cp);
        }
    }

    template <Mode M>
    bool number(std::string* out) {
        const char* start = p_;
        bool integer = true, exponent = false;
        eat('-');
        if (p_ < end_ && *p_ == '0') {
            ++p_;
        } else if (p_ < end_ && *p_ >= '1' && *p_ <= '9') {
            while (p_ < end_ && is_digit(*p_)) ++p_;
        } else {
            return false;
        }
        if (eat('.')) {
            integer = false;
            if (!(p_ < end_ && is_digit(*p_))) return false;
            while (p_ < end_ && is_digit(*p_)) ++p_;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            integer = false;
            exponent = true;
            ++p_;
            if (!eat('+')) eat('-');
            if (!(p_ < end_ && is_digit(*p_))) return false;
            while (p_ < end_ && is_digit(*p_)) ++p_;
        }
        const std::string_view tok(start, static_cast<std::size_t>(p_ - start));
        if (integer) {
            // As the reader does: an unsigned or signed 64-bit integer when it fits,
            // otherwise a floating-point number. Written back, only "-0" changes.
            const bool negative = tok[0] == '-';
            const std::size_t digits = tok.size() - (negative ? 1 : 0);
            // Digit strings of one length compare as their numbers do.
            const std::string_view magnitude = tok.substr(negative ? 1 : 0);
            const std::string_view limit =
                negative ? "9223372036854775808" : "18446744073709551615";
            const bool fits =
                digits < limit.size() || (digits == limit.size() && magnitude <= limit);
            if (fits) {
                const bool minus_zero = negative && digits == 1 && tok[1] == '0';
                if constexpr (M == Mode::Check) {
                    if (minus_zero) canonical_ = false;
                }
                if constexpr (M == Mode::Write)
                    out->append(minus_zero ? std::string_view("0") : tok);
                return true;
            }
        }
        // Without an exponent, 300 digits stay far below the largest double.
        if constexpr (M == Mode::Skip) {
            if (!exponent && tok.size() <= 300) return true;
        }
        double d = 0;
        const auto parsed = std::from_chars(tok.data(), tok.data() + tok.size(), d);
        if (parsed.ec != std::errc() || parsed.ptr != tok.data() + tok.size()) {
            // Out of range: the C library's reading decides (as the reader's does), an
            // overflow to infinity is refused, an underflow gives zero or a subnormal.
            char small[64];
            std::string large;
            const char* z = small;
            if (tok.size() < sizeof small) {
                std::memcpy(small, tok.data(), tok.size());
                small[tok.size()] = '\0';
            } else {
                large.assign(tok);
                z = large.c_str();
            }
            d = std::strtod(z, nullptr);
        }
        if (!std::isfinite(d)) return false;
        if constexpr (M != Mode::Skip) {
            char buf[64];
            char* e = json_internals::write_double(buf, buf + sizeof buf, d);
            const std::string_view text(buf, static_cast<std::size_t>(e - buf));
            if constexpr (M == Mode::Check) {
                if (text != tok) canonical_ = false;
            } else {
                out->append(text);
            }
        }
        return true;
    }

    // The members of a row object: those of the fields are kept, each as a position in
    // the text when it is canonical there, else written to the side buffer.
    bool row_object(RowSink& sink, std::string& side) {
        ++p_;
        ws();
        if (eat('}')) return true;
        for (std::size_t n = 0;; ++n) {
            if (p_ >= end_ || *p_ != '"') return false;
            Field field;
            // Rows of a page mostly share their keys and key order: the key at this
            // position in the last row is tried first, as it stands in the body.
            if (n < guesses_.size() &&
                static_cast<std::size_t>(end_ - p_) >= guesses_[n].text.size() &&
                std::memcmp(p_, guesses_[n].text.data(), guesses_[n].text.size()) == 0) {
                p_ += guesses_[n].text.size();
                field = guesses_[n].field;
            } else {
                const char* key_at = p_;
                bool escaped = false;
                if (!string<Mode::Skip>(nullptr, nullptr, &escaped)) return false;
                std::string_view key(key_at + 1, static_cast<std::size_t>(p_ - key_at - 2));
                if (escaped) {
                    const char* after = p_;
                    p_ = key_at;
                    key_scratch_.clear();
                    string<Mode::Skip>(nullptr, &key_scratch_, nullptr);
                    p_ = after;
                    key = key_scratch_;
                }
                field = field_of(key);
                if (!escaped) {
                    // The key with its quotes: no other key has the same text.
                    const Guess g{std::string_view(key_at, static_cast<std::size_t>(p_ - key_at)),
                                  field};
                    if (n < guesses_.size()) {
                        guesses_[n] = g;
                    } else if (n == guesses_.size() && n < kMaxGuesses) {
                        guesses_.push_back(g);
                    }
                }
            }
            ws();
            if (!eat(':')) return false;
            ws();
            if (field == kFieldCount) {
                if (!value<Mode::Skip>(nullptr)) return false;
            } else {
                const char* at = p_;
                const auto offset = static_cast<std::size_t>(at - begin_);
                if (p_ < end_ && (*p_ == '{' || *p_ == '[')) {
                    // Containers are often reordered: written out at once, and dropped
                    // again when the body holds the same text.
                    const std::size_t before = side.size();
                    if (!value<Mode::Write>(&side)) return false;
                    const std::size_t length = side.size() - before;
                    if (std::string_view(side).substr(before) ==
                        std::string_view(at, static_cast<std::size_t>(p_ - at))) {
                        side.resize(before);
                        sink.field_in_body(field, offset, length);
                    } else {
                        sink.field_in_side(field, before, length);
                    }
                } else {
                    if (!scalar()) return false;
                    if (canonical_) {
                        sink.field_in_body(field, offset, static_cast<std::size_t>(p_ - at));
                    } else {
                        p_ = at;
                        const std::size_t before = side.size();
                        if (!value<Mode::Write>(&side)) return false;
                        sink.field_in_side(field, before, side.size() - before);
                    }
                }
            }
            ws();
            if (eat('}')) return true;
            if (!eat(',')) return false;
            ws();
        }
    }

    struct Guess {
        std::string_view text;  // `"key"` as it stands in the text
        Field field;
    };

    const char* begin_;
    const char* p_;
    const char* end_;
    bool canonical_ = true;
    static constexpr std::size_t kMaxGuesses = 64;
    std::vector<Guess> guesses_;  // per member position of a row object
    std::string open_;            // the opening brackets of the containers being read
    MemberOrder order_;
    std::string key_scratch_;
};

}  // namespace

bool read_page_text(std::string_view text, std::string& side, RowSink& sink) {
    Reader r(text);
    if (!r.skip_bom()) return false;
    r.ws();
    if (!r.eat('[')) return false;
    r.ws();
    if (!r.eat(']')) {
        for (;;) {
            if (!r.row(sink, side)) return false;
            r.ws();
            if (r.eat(']')) break;
            if (!r.eat(',')) return false;
            r.ws();
        }
    }
    r.ws();
    return r.at_end();
}

bool read_row_text(std::string_view text, std::string& side, RowSink& sink) {
    Reader r(text);
    if (!r.skip_bom()) return false;
    r.ws();
    if (!r.row(sink, side)) return false;
    r.ws();
    return r.at_end();
}

std::optional<std::int64_t> raw_i64(std::string_view value) {
    if (value.empty() || !(value[0] == '-' || (value[0] >= '0' && value[0] <= '9')))
        return std::nullopt;
    std::int64_t v = 0;
    auto r = std::from_chars(value.data(), value.data() + value.size(), v);
    if (r.ec != std::errc() || r.ptr != value.data() + value.size()) return std::nullopt;
    return v;
}

bool raw_is_string(std::string_view value) {
    return !value.empty() && value[0] == '"';
}

void append_raw_string(std::string& out, std::string_view value) {
    if (!raw_is_string(value) || value.size() < 2) return;
    std::string_view s = value.substr(1, value.size() - 2);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const std::size_t bs = s.find('\\', i);
        if (bs == std::string_view::npos) {
            out.append(s.substr(i));
            return;
        }
        out.append(s.substr(i, bs - i));
        i = bs + 1;
        if (i >= s.size()) return;
        switch (s[i]) {
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'u':  // canonical form: only \u00XX for control characters
                if (i + 4 < s.size()) {
                    unsigned v = 0;
                    std::from_chars(s.data() + i + 3, s.data() + i + 5, v, 16);
                    out.push_back(static_cast<char>(v));
                    i += 4;
                }
                break;
            default:
                out.push_back(s[i]);  // '"' and '\\'
        }
    }
}

std::optional<std::string> raw_string(std::string_view value) {
    if (!raw_is_string(value)) return std::nullopt;
    std::string out;
    append_raw_string(out, value);
    return out;
}

}  // namespace tavro::logs
