#include "logs/raw_json.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>

#include "core/json.h"
#include "core/json_escape.h"
#include "core/json_internals.h"
#include "core/json_number.h"
#include "core/json_scan.h"
#include "core/text.h"
#include "core/utf8.h"
#include "logs/member_order.h"

namespace tavro::logs {

namespace {

// What the reader does with what it reads: only check the grammar (Skip; a string that is
// not canonical, or a number that may not be, clears `canonical_`), also tell whether the
// text of a number is canonical (Check; the same for a string), or write the canonical
// text (Write).
enum class Mode { Skip, Check, Write };

constexpr bool is_ws(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
constexpr bool is_digit(char c) {
    return c >= '0' && c <= '9';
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

// Where the parts of a small object or array lie in the text read: each member or element
// (an item) and each object or array, in the order the text has them, with whether each
// text is canonical as it stands. Written out from this, a canonical part is copied whole
// and only the others are written again.
struct Tape {
    static constexpr std::uint32_t kNone = ~std::uint32_t{0};
    struct Item {
        const char* key;           // its key's opening quote (a member), else nullptr (an element)
        const char* value;         // its value
        const char* end;           // one past its value
        std::uint32_t key_length;  // of the key's text, quotes included
        std::uint32_t next;        // the next item of its object or array, or kNone
        std::uint32_t container;   // the entry of its value when that is an object or array
        bool key_canonical;
        bool canonical;  // its value's text, whole
    };
    struct Container {
        std::uint32_t item;  // the item it is the value of
        std::uint32_t first = kNone, last = kNone;
        bool object;
        bool ordered = true;    // an object's keys strictly ascending
        bool canonical = true;  // its text but for that of its items: no blank, keys in order
    };
    // A container being written: its next item (of `sorted` from `at` to `end` when its
    // members are reordered, else by the items' links from `at`).
    struct Frame {
        std::uint32_t container, at, begin, end;
        bool reordered, first;
    };
    std::vector<Item> items;
    std::vector<Container> containers;
    std::vector<std::uint32_t> open;    // the containers open while reading
    std::vector<std::uint32_t> sorted;  // the members in order of the objects being written
    std::vector<Frame> frames;
    bool reordered = false;  // an object's members are out of order

    // Drops what a value left, and the room of a large one.
    void clear() {
        constexpr std::size_t kKept = 4096;
        if (items.capacity() > kKept) {
            std::vector<Item>().swap(items);
            std::vector<Container>().swap(containers);
        }
        items.clear();
        containers.clear();
        open.clear();
        sorted.clear();
        frames.clear();
        reordered = false;
    }
};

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

    bool at_container() const { return p_ < end_ && (*p_ == '{' || *p_ == '['); }

    // A value that is no container, only read; `canonical` tells whether its text is
    // canonical (a number that may not be counts as not).
    bool skip_scalar(bool& canonical) {
        canonical_ = true;
        const bool read = plain<Mode::Skip>(nullptr);
        canonical = canonical_;
        return read;
    }
    // A value that is no container written in canonical form; false when it is no value
    // (what was written is then unspecified).
    bool write_scalar(std::string& out) { return plain<Mode::Write>(&out); }

    // The string at p_, its decoded bytes appended to `out`.
    bool decode_string(std::string& out) {
        return p_ < end_ && *p_ == '"' && string<Mode::Skip>(nullptr, &out, nullptr);
    }

    // A value that is no container; `canonical_` tells whether its text is canonical.
    [[gnu::always_inline]] bool scalar() {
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
        return skip_open();
    }

    // Reads on from a value at p_ inside the containers open in `kinds_`, up to the end of
    // the outermost one.
    bool skip_open() {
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
    // before it is the caller's): tells `order` the keys of each object, as offsets from
    // `base`, and `as_is` whether the text already is canonical (a number that may not be,
    // one with a fraction or an exponent, say, counts as not).
    template <class Offset>
    bool scan(MemberOrder<Offset>& order, const char* base, bool& as_is) {
        auto here = [this, base] { return static_cast<Offset>(p_ - base); };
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

    // The writing of the value that scan() read, from the same place and with the same
    // `base`: its canonical text to `out`, each object's members in the order `order`
    // found.
    template <class Offset>
    void write(MemberOrder<Offset>& order, const char* base, std::string& out) {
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
                        const bool sorted = order.enter(static_cast<Offset>(p_ - base), first);
                        reordered.push(sorted);
                        if (sorted) p_ = base + first;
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
                        p_ = base + key;
                        write_key(out);
                        break;
                    }
                    out.push_back('}');
                    p_ = base + order.leave();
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
        const std::int32_t value = hex4_value(p_);
        if (value < 0) return false;
        v = static_cast<std::uint32_t>(value);
        p_ += 4;
        return true;
    }

    // A string at p_ (its opening quote). Write mode appends its canonical text to
    // `out`; `decoded`, when given, receives its decoded bytes; `escaped`, when given,
    // is set when the string holds an escape. With a spill, a long string goes to it as
    // it is written (or decoded) rather than into `out` (or `decoded`) whole.
    template <Mode M>
    [[gnu::always_inline]] bool string(std::string* out, std::string* decoded, bool* escaped) {
        ++p_;
        if constexpr (M == Mode::Write) out->push_back('"');
        for (;;) {
            if constexpr (M == Mode::Write) drain(*out);
            if (decoded) drain(*decoded);
            const char* run = p_;
            p_ = skip_plain_string_bytes(p_, end_);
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
                    seq.valid ? std::string_view(p_, seq.size) : kReplacementCharacter;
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
            if (++p_ >= end_) return false;
            const char e = *p_++;
            std::uint32_t cp = 0;
            if (e != 'u') {
                const int c = short_escape_value(e);
                if (c < 0) return false;
                cp = static_cast<std::uint32_t>(c);
            } else {
                if (!hex4(cp)) return false;
                if (is_high_surrogate(cp)) {
                    std::uint32_t lo = 0;
                    if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
                    p_ += 2;
                    if (!hex4(lo) || !is_low_surrogate(lo)) return false;
                    cp = surrogate_pair_value(cp, lo);
                    if constexpr (M != Mode::Write) canonical_ = false;
                } else if (is_low_surrogate(cp)) {
                    return false;
                } else if constexpr (M != Mode::Write) {
                    // The writer's form: \u00xx in lower case, only for a control
                    // character without a short escape.
                    const bool short_form =
                        cp == '\b' || cp == '\f' || cp == '\n' || cp == '\r' || cp == '\t';
                    const char last = p_[-1];
                    if (cp >= 0x20 || short_form || (last >= 'A' && last <= 'F'))
                        canonical_ = false;
                }
            }
            if constexpr (M != Mode::Write) {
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
            p_ = skip_digits(p_, end_);
        } else {
            return false;
        }
        if (eat('.')) {
            integer = false;
            if (!(p_ < end_ && is_digit(*p_))) return false;
            p_ = skip_digits(p_, end_);
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            integer = false;
            exponent = true;
            ++p_;
            if (!eat('+')) eat('-');
            if (!(p_ < end_ && is_digit(*p_))) return false;
            p_ = skip_digits(p_, end_);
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
                    } else if (replaced_) {
                        // Bytes that are no UTF-8 take the three of U+FFFD each: the string
                        // is kept as it stands, and decoded when something reads it.
                        sink.field_as_written(field, offset, length);
                    } else {
                        // No longer than its text: a long one gets its room at once, not
                        // by doubling.
                        if (length >= kRoomAtOnce) side.reserve(side.size() + length);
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

    // How the first reading of a field's object or array ended.
    enum class Scanned { Done, Long, Invalid };

    // A field's object or array at p_. With Keep::Scalars it is only read, and the row
    // counts as without the field. Otherwise its text is kept when it is canonical as it
    // stands; one of at most kWriteAtOnce bytes that is not is written in canonical form
    // at once, unless that is longer than its text; any other is handed on as it stands,
    // and written in canonical form only when something writes it.
    bool container_field(RowSink& sink, std::string& side, Field field) {
        const char* at = p_;
        const auto offset = static_cast<std::size_t>(at - begin_);
        if (keep_ == Keep::Scalars) {
            if (!skip_container()) return false;
            sink.field_dropped(field);
            return true;
        }
        bool as_is = false;
        switch (note(at, as_is)) {
            case Scanned::Invalid:
                return false;
            case Scanned::Long:
                if (!skip_open()) return false;
                sink.field_as_written(field, offset, static_cast<std::size_t>(p_ - at));
                return true;
            case Scanned::Done:
                break;
        }
        const auto length = static_cast<std::size_t>(p_ - at);
        if (as_is) {
            sink.field_in_body(field, offset, length);
            return true;
        }
        if (length <= kWriteAtOnce) {
            const char* after = p_;
            const std::size_t before = side.size();
            write_noted(side);
            p_ = after;
            const std::string_view written = std::string_view(side).substr(before);
            // A number that only might not have been canonical (one with a fraction, say)
            // often was.
            if (!tape_.reordered && written == std::string_view(at, length)) {
                side.resize(before);
                sink.field_in_body(field, offset, length);
                return true;
            }
            if (written.size() <= length) {
                sink.field_in_side(field, before, written.size());
                return true;
            }
            side.resize(before);
        }
        sink.field_as_written(field, offset, length);
        return true;
    }

    // Reads the object or array at p_, noting its parts in `tape_`; `as_is` tells whether
    // its text is canonical as it stands. Scanned::Long, with the containers around p_
    // open in `kinds_` (skip_open() reads on), at the first value that starts more than
    // kWriteAtOnce bytes after `at`.
    Scanned note(const char* at, bool& as_is) {
        Tape& t = tape_;
        t.clear();
        t.items.push_back({nullptr, p_, nullptr, 0, Tape::kNone, Tape::kNone, true, true});
        std::uint32_t item = 0;  // the item whose value is at p_
        for (;;) {
            // A value at p_.
            if (static_cast<std::size_t>(p_ - at) > kWriteAtOnce) {
                kinds_.clear();
                for (std::uint32_t c : t.open) kinds_.push(t.containers[c].object);
                return Scanned::Long;
            }
            if (p_ < end_ && (*p_ == '{' || *p_ == '[')) {
                const bool object = *p_++ == '{';
                const auto c = static_cast<std::uint32_t>(t.containers.size());
                t.containers.push_back({item, Tape::kNone, Tape::kNone, object});
                t.items[item].container = c;
                if (ws()) t.containers[c].canonical = false;
                if (!eat(object ? '}' : ']')) {
                    t.open.push_back(c);
                    item = add_item(c);
                    if (object && !note_key(c, item, Tape::kNone)) return Scanned::Invalid;
                    continue;
                }
                t.items[item].canonical = t.containers[c].canonical;
            } else {
                canonical_ = true;
                if (!plain<Mode::Skip>(nullptr)) return Scanned::Invalid;
                t.items[item].canonical = canonical_;
            }
            t.items[item].end = p_;
            // After a value: close what ends here, then on to the next one.
            for (;;) {
                if (t.open.empty()) {
                    as_is = t.items[0].canonical;
                    return Scanned::Done;
                }
                const std::uint32_t c = t.open.back();
                Tape::Container& k = t.containers[c];
                if (!t.items[item].canonical) k.canonical = false;
                if (ws()) k.canonical = false;
                if (eat(',')) {
                    if (ws()) k.canonical = false;
                    const std::uint32_t last = k.last;
                    item = add_item(c);
                    if (t.containers[c].object && !note_key(c, item, last)) return Scanned::Invalid;
                    break;
                }
                if (!eat(k.object ? '}' : ']')) return Scanned::Invalid;
                t.open.pop_back();
                item = k.item;
                t.items[item].canonical = k.canonical && k.ordered;
                t.items[item].end = p_;
            }
        }
    }

    // Writes the canonical text of the value that note() read to `out`: a part whose text is
    // canonical is copied, the others written again, each object's members in order.
    void write_noted(std::string& out) {
        Tape& t = tape_;
        enter_noted(0, out);
        while (!t.frames.empty()) {
            Tape::Frame& f = t.frames.back();
            const Tape::Container& k = t.containers[f.container];
            std::uint32_t i;
            if (f.reordered ? f.at == f.end : f.at == Tape::kNone) {
                out.push_back(k.object ? '}' : ']');
                if (f.reordered) t.sorted.resize(f.begin);
                t.frames.pop_back();
                continue;
            }
            if (f.reordered) {
                i = t.sorted[f.at++];
            } else {
                i = f.at;
                f.at = t.items[i].next;
            }
            if (!f.first) out.push_back(',');
            f.first = false;
            const Tape::Item& it = t.items[i];
            if (k.object) {
                if (it.key_canonical) {
                    out.append(it.key, it.key_length);
                } else {
                    p_ = it.key;
                    string<Mode::Write>(&out, nullptr, nullptr);
                }
                out.push_back(':');
            }
            enter_noted(i, out);  // may add a frame: `f` is no longer valid
        }
    }

    // Writes the value of item `i`: copied when canonical, else a scalar written again or an
    // object or array opened in a new frame.
    void enter_noted(std::uint32_t i, std::string& out) {
        Tape& t = tape_;
        const Tape::Item& it = t.items[i];
        if (it.canonical) {
            out.append(it.value, static_cast<std::size_t>(it.end - it.value));
            return;
        }
        if (it.container == Tape::kNone) {
            p_ = it.value;
            plain<Mode::Write>(&out);
            return;
        }
        const Tape::Container& k = t.containers[it.container];
        out.push_back(k.object ? '{' : '[');
        if (!k.object || k.ordered) {
            t.frames.push_back({it.container, k.first, 0, 0, false, true});
            return;
        }
        // The members in ascending order of their keys, the last of equal keys kept.
        const auto begin = static_cast<std::uint32_t>(t.sorted.size());
        for (std::uint32_t m = k.first; m != Tape::kNone; m = t.items[m].next)
            t.sorted.push_back(m);
        const auto first = t.sorted.begin() + begin;
        const auto less = [&t](std::uint32_t a, std::uint32_t b) {
            const int c = compare_json_strings(t.items[a].key, t.items[b].key);
            return c < 0 || (c == 0 && a < b);
        };
        if (t.sorted.end() - first <= 16) {
            for (auto j = first + 1; j < t.sorted.end(); ++j) {
                const std::uint32_t m = *j;
                auto to = j;
                for (; to > first && less(m, *(to - 1)); --to) *to = *(to - 1);
                *to = m;
            }
        } else {
            std::sort(first, t.sorted.end(), less);
        }
        auto kept = first;
        for (auto j = first; j < t.sorted.end(); ++j) {
            if (j + 1 < t.sorted.end() &&
                compare_json_strings(t.items[*j].key, t.items[*(j + 1)].key) == 0)
                continue;
            *kept++ = *j;
        }
        t.sorted.erase(kept, t.sorted.end());
        t.frames.push_back(
            {it.container, begin, begin, static_cast<std::uint32_t>(t.sorted.size()), true, true});
    }

    // A new item of container `c`, its value at p_.
    std::uint32_t add_item(std::uint32_t c) {
        Tape& t = tape_;
        const auto i = static_cast<std::uint32_t>(t.items.size());
        t.items.push_back({nullptr, p_, nullptr, 0, Tape::kNone, Tape::kNone, true, true});
        Tape::Container& k = t.containers[c];
        if (k.last == Tape::kNone) {
            k.first = i;
        } else {
            t.items[k.last].next = i;
        }
        k.last = i;
        return i;
    }

    // The key of member `i` of object `c` at p_, and its colon; the value is next. `prev`
    // is the member before it, or kNone.
    bool note_key(std::uint32_t c, std::uint32_t i, std::uint32_t prev) {
        Tape& t = tape_;
        Tape::Container& k = t.containers[c];
        if (p_ >= end_ || *p_ != '"') return false;
        const char* key = p_;
        canonical_ = true;
        if (!string<Mode::Skip>(nullptr, nullptr, nullptr)) return false;
        Tape::Item& it = t.items[i];
        it.key = key;
        it.key_length = static_cast<std::uint32_t>(p_ - key);
        it.key_canonical = canonical_;
        if (!canonical_) k.canonical = false;
        if (k.ordered && prev != Tape::kNone && compare_json_strings(t.items[prev].key, key) >= 0) {
            k.ordered = false;
            t.reordered = true;
        }
        if (ws()) k.canonical = false;
        if (!eat(':')) return false;
        if (ws()) k.canonical = false;
        it.value = p_;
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
    // The largest object or array of a field written in canonical form as the row is read.
    static constexpr std::size_t kWriteAtOnce = 64 * 1024;
    std::vector<Guess> guesses_;  // per member position of a row object
    Keep keep_ = Keep::All;
    BitStack kinds_;  // of the containers open around the value being read: object or array
    std::string key_scratch_;
    Tape tape_;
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
    if (!r.scan(order, text.data(), as_is)) return false;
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
    w.write(order, text.data(), out);
    return true;
}

bool CanonicalWriter::append(std::string& out, std::string_view text, const Spill* spill) {
    Reader r(text);
    r.ws();
    if (!r.at_container()) {
        // A string or number: no member order to keep. A short one is written as it is
        // read (and taken back if it is no value); a long one is read first, so that
        // nothing of it goes to the spill unless it is one.
        const std::size_t before = out.size();
        if (text.size() < kSpillAt) {
            if (r.write_scalar(out)) {
                r.ws();
                if (r.at_end()) {
                    if (spill && out.size() >= kSpillAt) {
                        (*spill)(out);
                        out.clear();
                    }
                    return true;
                }
            }
            out.resize(before);
            return false;
        }
        const char* start = r.at();
        bool canonical = false;
        if (!r.skip_scalar(canonical)) return false;
        const char* stop = r.at();
        r.ws();
        if (!r.at_end()) return false;
        if (canonical) {
            append_text(out, std::string_view(start, static_cast<std::size_t>(stop - start)),
                        spill);
        } else {
            Reader w(text);
            w.ws();
            w.set_spill(spill);
            w.write_scalar(out);
        }
        return true;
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
        if (s[i] != 'u') {
            out.push_back(static_cast<char>(short_escape_value(s[i])));
        } else if (i + 4 < s.size()) {  // canonical form: only \u00XX for control characters
            out.push_back(static_cast<char>(hex4_value(s.data() + i + 1)));
            i += 4;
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
