#include "logs/raw_json.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <deque>
#include <limits>

#include "core/json.h"
#include "core/json_internals.h"
#include "core/json_number.h"
#include "core/text.h"
#include "core/utf8.h"
#include "logs/member_order.h"

namespace tavro::logs {

namespace {

// What the reader does with what it reads: only check the grammar (Skip; a scalar that
// may not be canonical clears `canonical_`), also tell whether the text of a scalar is
// canonical (Check), or write the canonical text (Write).
enum class Mode { Skip, Check, Write };

// What a byte sequence that is no UTF-8 stands for.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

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

// Whether the `n` bytes at `a` and `b` are the same, for n from one to two words: the
// first and the last word of each compared.
template <class Word>
bool same_words(const char* a, const char* b, std::size_t n) {
    Word a0, a1, b0, b1;
    std::memcpy(&a0, a, sizeof(Word));
    std::memcpy(&b0, b, sizeof(Word));
    std::memcpy(&a1, a + n - sizeof(Word), sizeof(Word));
    std::memcpy(&b1, b + n - sizeof(Word), sizeof(Word));
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}

// Whether the `n` bytes at `a` and `b` are the same; short ones (as keys are) compared
// in a few words.
inline bool same_bytes(const char* a, const char* b, std::size_t n) {
    if (n >= 8 && n <= 16) return same_words<std::uint64_t>(a, b, n);
    if (n >= 4 && n < 8) return same_words<std::uint32_t>(a, b, n);
    return std::memcmp(a, b, n) == 0;
}

class Reader {
  public:
    explicit Reader(std::string_view text, Keep keep = Keep::All)
        : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), keep_(keep) {}

    bool skip_bom() {
        if (p_ < end_ && static_cast<unsigned char>(*p_) == 0xEF) {
            if (end_ - p_ < 3 || static_cast<unsigned char>(p_[1]) != 0xBB ||
                static_cast<unsigned char>(p_[2]) != 0xBF)
                return false;
            p_ += 3;
        }
        return true;
    }
    // Skips white space; true when there was some.
    bool ws() {
        // Compact text has none: a byte above the blank ends it at once.
        if (p_ == end_ || static_cast<unsigned char>(*p_) > ' ') return false;
        const char* from = p_;
        while (p_ < end_ && is_ws(*p_)) ++p_;
        return p_ != from;
    }
    const char* at() const { return p_; }
    void set_spill(const Spill* spill) { spill_ = spill; }
    bool at_end() const { return p_ == end_; }
    bool eat(char c) {
        if (p_ < end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }

    // One value, only read; white space before it is the caller's.
    bool skip_value() {
        if (p_ < end_ && (*p_ == '{' || *p_ == '[')) return skip_container();
        return plain<Mode::Skip>(nullptr);
    }

    // The string at p_, its decoded bytes appended to `out`.
    bool decode_string(std::string& out) {
        return p_ < end_ && *p_ == '"' && string<Mode::Skip>(nullptr, &out, nullptr);
    }

    // A value that is no container; `canonical_` tells whether its text is canonical.
    bool scalar() {
        canonical_ = true;
        replaced_ = false;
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
        } else if (!skip_value()) {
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

    // An object or array at p_, only read, at any depth: the containers open around the
    // value being read are a stack of bits on the heap (object or array), so nesting costs
    // no call stack.
    bool skip_container() {
        kinds_.clear();
        for (;;) {
            // A value at p_.
            if (p_ < end_ && (*p_ == '{' || *p_ == '[')) {
                const bool object = *p_++ == '{';
                ws();
                if (!eat(object ? '}' : ']')) {
                    kinds_.push(object);
                    if (object && !skip_key()) return false;
                    continue;
                }
            } else if (!plain<Mode::Skip>(nullptr)) {
                return false;
            }
            // After a value: close what ends here, then on to the next one.
            for (;;) {
                if (kinds_.empty()) return true;
                ws();
                const bool object = kinds_.top();
                if (eat(',')) {
                    ws();
                    if (object && !skip_key()) return false;
                    break;
                }
                if (!eat(object ? '}' : ']')) return false;
                kinds_.pop();
            }
        }
    }

    // A member's key and its colon, only read, up to the value.
    bool skip_key() {
        if (p_ >= end_ || *p_ != '"' || !string<Mode::Skip>(nullptr, nullptr, nullptr))
            return false;
        ws();
        if (!eat(':')) return false;
        ws();
        return true;
    }

  public:
    // The first reading of a value to be written in canonical form, at p_ (white space
    // before it is the caller's): tells `order` the keys of each object, and `as_is` whether
    // the text already is canonical.
    template <class Offset>
    bool scan(MemberOrder<Offset>& order, bool& as_is) {
        auto here = [this] { return static_cast<Offset>(p_ - begin_); };
        canonical_ = true;
        bool spaced = false;
        kinds_.clear();
        for (;;) {
            if (p_ < end_ && (*p_ == '{' || *p_ == '[')) {
                const bool object = *p_++ == '{';
                spaced |= ws();
                if (!eat(object ? '}' : ']')) {
                    kinds_.push(object);
                    if (object) {
                        if (p_ >= end_ || *p_ != '"') return false;
                        order.open(here());
                        if (!scan_key(spaced)) return false;
                    }
                    continue;
                }
            } else if (!plain<Mode::Skip>(nullptr)) {
                return false;
            }
            for (;;) {
                if (kinds_.empty()) {
                    as_is = canonical_ && !spaced && !order.reordered();
                    return true;
                }
                spaced |= ws();
                const bool object = kinds_.top();
                if (eat(',')) {
                    spaced |= ws();
                    if (object) {
                        if (p_ >= end_ || *p_ != '"') return false;
                        order.member(here());
                        if (!scan_key(spaced)) return false;
                    }
                    break;
                }
                if (!eat(object ? '}' : ']')) return false;
                kinds_.pop();
                if (object) order.close(here());
            }
        }
    }

    // The writing of the value that scan() read, from the same place: its canonical text
    // to `out`, each object's members in the order `order` found.
    template <class Offset>
    void write(MemberOrder<Offset>& order, std::string& out) {
        kinds_.clear();
        BitStack reordered;  // per open object
        for (;;) {
            // A value at p_.
            drain(out);
            if (p_ < end_ && (*p_ == '{' || *p_ == '[')) {
                const bool object = *p_++ == '{';
                ws();
                if (eat(object ? '}' : ']')) {
                    out.append(object ? "{}" : "[]");
                } else {
                    out.push_back(object ? '{' : '[');
                    kinds_.push(object);
                    if (object) {
                        Offset first;
                        const bool sorted = order.enter(static_cast<Offset>(p_ - begin_), first);
                        reordered.push(sorted);
                        if (sorted) p_ = begin_ + first;
                        write_key(out);
                    }
                    continue;
                }
            } else {
                plain<Mode::Write>(&out);
            }
            // After a value: close what ends here, then on to the next one.
            for (;;) {
                drain(out);
                if (kinds_.empty()) return;
                const bool object = kinds_.top();
                if (object && reordered.top()) {
                    // The next member in order, else the end of the object.
                    Offset key;
                    if (order.next(key)) {
                        out.push_back(',');
                        p_ = begin_ + key;
                        write_key(out);
                        break;
                    }
                    out.push_back('}');
                    p_ = begin_ + order.leave();
                } else {
                    ws();
                    if (eat(',')) {
                        out.push_back(',');
                        ws();
                        if (object) write_key(out);
                        break;
                    }
                    ++p_;  // the closing bracket
                    out.push_back(object ? '}' : ']');
                }
                kinds_.pop();
                if (object) reordered.pop();
            }
        }
    }

    // The usual small value: an object at p_ of at most kFlat members, no container inside
    // and a canonical text of at most kSmall bytes, written to `out` in that form. Its text
    // is written as it comes, then its members are put in order through `scratch` when
    // they were not. Flat::Other, with nothing written and p_ where it was, when the object
    // is no such one.
    enum class Flat { Written, Other, Invalid };
    static constexpr std::size_t kFlat = 16;
    static constexpr std::size_t kSmall = 4096;
    Flat flat_object(std::string& out, std::string& scratch) {
        const char* start = p_;
        const std::size_t base = out.size();
        std::size_t keys[kFlat + 1];  // where each member's key starts in `out`
        std::size_t n = 0;
        bool ordered = true;
        auto fail = [&](Flat f) {
            out.resize(base);
            p_ = start;
            return f;
        };
        ++p_;
        ws();
        out.push_back('{');
        if (!eat('}')) {
            for (;;) {
                if (p_ >= end_ || *p_ != '"') return fail(Flat::Invalid);
                if (n == kFlat) return fail(Flat::Other);
                keys[n] = out.size();
                if (!string<Mode::Write>(&out, nullptr, nullptr)) return fail(Flat::Invalid);
                if (n > 0 && ordered &&
                    compare_json_strings(out.data() + keys[n - 1], out.data() + keys[n]) >= 0)
                    ordered = false;
                ++n;
                ws();
                if (!eat(':')) return fail(Flat::Invalid);
                out.push_back(':');
                ws();
                if (p_ < end_ && (*p_ == '{' || *p_ == '[')) return fail(Flat::Other);
                if (!plain<Mode::Write>(&out)) return fail(Flat::Invalid);
                if (out.size() - base > kSmall) return fail(Flat::Other);
                ws();
                if (eat('}')) break;
                if (!eat(',')) return fail(Flat::Invalid);
                out.push_back(',');
                ws();
            }
        }
        out.push_back('}');
        if (ordered) return Flat::Written;
        // Each member runs from its key to the "," or "}" after it.
        scratch.assign(out, base);
        out.resize(base);
        for (std::size_t i = 0; i < n; ++i) keys[i] -= base;
        keys[n] = scratch.size();  // one past the "}"
        std::size_t order[kFlat];
        for (std::size_t i = 0; i < n; ++i) order[i] = i;
        const char* text = scratch.data();
        // Of equal keys the first written comes first, and the last one is kept.
        auto less = [&](std::size_t a, std::size_t b) {
            const int c = compare_json_strings(text + keys[a], text + keys[b]);
            return c < 0 || (c == 0 && a < b);
        };
        for (std::size_t i = 1; i < n; ++i) {
            const std::size_t k = order[i];
            std::size_t j = i;
            for (; j > 0 && less(k, order[j - 1]); --j) order[j] = order[j - 1];
            order[j] = k;
        }
        char separator = '{';
        for (std::size_t i = 0; i < n; ++i) {
            if (i + 1 < n &&
                compare_json_strings(text + keys[order[i]], text + keys[order[i + 1]]) == 0)
                continue;
            out.push_back(separator);
            separator = ',';
            const std::size_t m = order[i];
            out.append(text + keys[m], keys[m + 1] - 1 - keys[m]);
        }
        out.push_back('}');
        return Flat::Written;
    }

  private:
    // With a spill, hands on what `out` holds once it is long.
    void drain(std::string& out) {
        if (spill_ && out.size() >= kSpillAt) {
            (*spill_)(out);
            out.clear();
        }
    }

    bool scan_key(bool& spaced) {
        if (!string<Mode::Skip>(nullptr, nullptr, nullptr)) return false;
        spaced |= ws();
        if (!eat(':')) return false;
        spaced |= ws();
        return true;
    }

    void write_key(std::string& out) {
        string<Mode::Write>(&out, nullptr, nullptr);
        ws();
        ++p_;  // ':'
        out.push_back(':');
        ws();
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
    // is set when the string holds an escape. With a spill, a long string goes to it as
    // it is written (or decoded) rather than into `out` (or `decoded`) whole.
    template <Mode M>
    bool string(std::string* out, std::string* decoded, bool* escaped) {
        ++p_;
        if constexpr (M == Mode::Write) out->push_back('"');
        for (;;) {
            if constexpr (M == Mode::Write) drain(*out);
            if (decoded) drain(*decoded);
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
                if constexpr (M == Mode::Write) append_text(*out, std::string_view(run, n), spill_);
                if (decoded) append_text(*decoded, std::string_view(run, n), spill_);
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
                // The text is read as text: bytes that are no UTF-8 (each longest run
                // that could start a character) stand for U+FFFD.
                const std::string_view text =
                    seq.valid ? std::string_view(p_, seq.size) : std::string_view(kReplacement);
                if (!seq.valid) {
                    replaced_ = true;
                    if constexpr (M != Mode::Write) canonical_ = false;
                }
                if constexpr (M == Mode::Write) out->append(text);
                if (decoded) decoded->append(text);
                p_ += seq.size;
                continue;
            }
            // An escape.
            if (escaped) *escaped = true;
            if constexpr (M == Mode::Skip) canonical_ = false;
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

    // Skips the digits at p_, eight at a time while it can.
    void digits() {
        constexpr std::uint64_t ones = 0x0101010101010101ULL;
        while (end_ - p_ >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p_, 8);
            // Each byte less '0' is below 10 for a digit: the high bit of (byte - '0' + 118)
            // is set for a byte above '9', that of (byte - '0') for one below '0'.
            const std::uint64_t v = w - ones * '0';
            const std::uint64_t other = (v | (v + ones * 118)) & (ones * 0x80);
            if (other) {
                if constexpr (std::endian::native == std::endian::little)
                    p_ += std::countr_zero(other) / 8;
                break;
            }
            p_ += 8;
        }
        while (p_ < end_ && is_digit(*p_)) ++p_;
    }

    template <Mode M>
    bool number(std::string* out) {
        const char* start = p_;
        bool integer = true, exponent = false;
        eat('-');
        if (p_ < end_ && *p_ == '0') {
            ++p_;
        } else if (p_ < end_ && *p_ >= '1' && *p_ <= '9') {
            digits();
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
        if constexpr (M == Mode::Skip) {
            // An integer of 300 digits at most reads (beyond 64 bits, as a float far below
            // the largest); one of 19 digits or more may not be canonical.
            if (integer && tok.size() <= 300) {
                const std::size_t digits = tok.size() - (tok[0] == '-' ? 1 : 0);
                if (digits >= 19 || tok == "-0") canonical_ = false;
                return true;
            }
        }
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
            canonical_ = false;  // not told apart here
            if (!exponent && tok.size() <= 300) return true;
        }
        const std::optional<double> value = read_json_double(tok);
        if (!value) return false;
        const double d = *value;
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
                same_bytes(p_, guesses_[n].text.data(), guesses_[n].text.size())) {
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
            if (field == Field::None) {
                if (!skip_value()) return false;
            } else {
                const char* at = p_;
                const auto offset = static_cast<std::size_t>(at - begin_);
                if (p_ < end_ && (*p_ == '{' || *p_ == '[')) {
                    if (!container_field(sink, side, field)) return false;
                } else {
                    if (!scalar()) return false;
                    const auto length = static_cast<std::size_t>(p_ - at);
                    if (canonical_) {
                        sink.field_in_body(field, offset, length);
                    } else if (replaced_ && !identifies(field)) {
                        // Bytes that are no UTF-8 take the three of U+FFFD each: the string
                        // is kept as it stands, and decoded when something prints it.
                        sink.field_as_written(field, offset, length);
                    } else {
                        // A long string whose text grows gets its room at once, not by
                        // doubling.
                        if (replaced_ && length >= kRoomAtOnce)
                            side.reserve(side.size() + 3 * length);
                        p_ = at;
                        const std::size_t before = side.size();
                        if (!plain<Mode::Write>(&side)) return false;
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

    // The fields whose canonical text commands match rows by (and build requests from):
    // always kept in that form.
    static bool identifies(Field f) {
        return f == Field::Id || f == Field::ResourceId || f == Field::NodeId;
    }

    // A field's object or array at p_. A small flat object is written in canonical form at
    // once, unless that is longer than its text; any other container is handed on as it
    // stands, and written in canonical form only when something writes it.
    bool container_field(RowSink& sink, std::string& side, Field field) {
        const char* at = p_;
        const auto offset = static_cast<std::size_t>(at - begin_);
        if (keep_ == Keep::Scalars) return skip_container();
        if (*p_ == '{') {
            const std::size_t before = side.size();
            switch (flat_object(side, scratch_)) {
                case Flat::Invalid:
                    return false;
                case Flat::Other:
                    break;
                case Flat::Written: {
                    const std::string_view text(at, static_cast<std::size_t>(p_ - at));
                    const std::size_t length = side.size() - before;
                    if (std::string_view(side).substr(before) == text) {
                        side.resize(before);
                        sink.field_in_body(field, offset, length);
                    } else if (length <= text.size()) {
                        sink.field_in_side(field, before, length);
                    } else {
                        side.resize(before);
                        sink.field_as_written(field, offset, text.size());
                    }
                    return true;
                }
            }
        }
        if (!skip_container()) return false;
        sink.field_as_written(field, offset, static_cast<std::size_t>(p_ - at));
        return true;
    }

    struct Guess {
        std::string_view text;  // `"key"` as it stands in the text
        Field field;
    };

    const char* begin_;
    const char* p_;
    const char* end_;
    bool canonical_ = true;
    bool replaced_ = false;  // a string read held bytes that are no UTF-8
    static constexpr std::size_t kMaxGuesses = 64;
    static constexpr std::size_t kRoomAtOnce = 64 * 1024;
    std::vector<Guess> guesses_;  // per member position of a row object
    Keep keep_ = Keep::All;
    BitStack kinds_;  // of the containers open around the value being read: object or array
    std::string key_scratch_;
    std::string scratch_;  // for the members of a small object
    const Spill* spill_ = nullptr;
};

}  // namespace

bool read_page_text(std::string_view text, std::string& side, RowSink& sink, Keep keep) {
    Reader r(text, keep);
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

bool read_row_text(std::string_view text, std::string& side, RowSink& sink, Keep keep) {
    Reader r(text, keep);
    if (!r.skip_bom()) return false;
    r.ws();
    if (!r.row(sink, side)) return false;
    r.ws();
    return r.at_end();
}

struct CanonicalWriter::State {
    MemberOrder<std::uint32_t> narrow;
    MemberOrder<std::uint64_t> wide;
};

CanonicalWriter::CanonicalWriter() = default;
CanonicalWriter::~CanonicalWriter() = default;
CanonicalWriter::CanonicalWriter(CanonicalWriter&&) noexcept = default;
CanonicalWriter& CanonicalWriter::operator=(CanonicalWriter&&) noexcept = default;

template <class Offset>
bool CanonicalWriter::append_with(MemberOrder<Offset>& order, std::string& out,
                                  std::string_view text, const Spill* spill) {
    Reader r(text);
    r.ws();
    const char* start = r.at();
    order.reset(text);
    bool as_is = false;
    if (!r.scan(order, as_is)) return false;
    const char* stop = r.at();
    r.ws();
    if (!r.at_end()) return false;
    if (as_is) {
        append_text(out, std::string_view(start, static_cast<std::size_t>(stop - start)), spill);
        return true;
    }
    Reader w(text);
    w.ws();
    w.set_spill(spill);
    w.write(order, out);
    return true;
}

bool CanonicalWriter::append(std::string& out, std::string_view text, const Spill* spill) {
    if (text.size() <= Reader::kSmall) {
        Reader r(text);
        r.ws();
        if (r.at() < text.data() + text.size() && *r.at() == '{') {
            const std::size_t before = out.size();
            switch (r.flat_object(out, scratch_)) {
                case Reader::Flat::Written:
                    r.ws();
                    if (!r.at_end()) {
                        out.resize(before);
                        return false;
                    }
                    if (spill && out.size() >= kSpillAt) {
                        (*spill)(out);
                        out.clear();
                    }
                    return true;
                case Reader::Flat::Invalid:
                    return false;
                case Reader::Flat::Other:
                    break;
            }
        }
    }
    if (!state_) state_ = std::make_unique<State>();
    // Positions within the value in 32 bits, one of them marking an object's first key.
    if (text.size() < (std::size_t{1} << 31)) return append_with(state_->narrow, out, text, spill);
    return append_with(state_->wide, out, text, spill);
}

bool append_decoded(std::string& out, std::string_view text, const Spill* spill) {
    Reader r(text);
    r.set_spill(spill);
    return r.decode_string(out) && r.at_end();
}

bool append_canonical(std::string& out, std::string_view text, const Spill* spill) {
    return CanonicalWriter().append(out, text, spill);
}

std::optional<std::int64_t> raw_i64(std::string_view value) {
    // A canonical value that begins so is a number.
    if (value.empty() || (value[0] != '-' && !is_digit(value[0]))) return std::nullopt;
    const JsonNumber n = read_json_number(value);
    if (n.kind == JsonNumber::Kind::Integer) return n.integer_value;
    constexpr std::uint64_t kMax = std::numeric_limits<std::int64_t>::max();
    if (n.kind == JsonNumber::Kind::Unsigned && n.unsigned_value <= kMax)
        return static_cast<std::int64_t>(n.unsigned_value);
    return std::nullopt;
}

bool raw_is_string(std::string_view value) {
    return !value.empty() && value[0] == '"';
}

void append_raw_string(std::string& out, std::string_view value, const Spill* spill) {
    if (!raw_is_string(value) || value.size() < 2) return;
    std::string_view s = value.substr(1, value.size() - 2);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const std::size_t bs = s.find('\\', i);
        if (bs == std::string_view::npos) {
            append_text(out, s.substr(i), spill);
            return;
        }
        append_text(out, s.substr(i, bs - i), spill);
        if (spill && out.size() >= kSpillAt) {
            (*spill)(out);
            out.clear();
        }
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
