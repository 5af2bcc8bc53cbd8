#include "logs/member_order.h"

#include <algorithm>
#include <functional>

#include "core/json_escape.h"
#include "core/utf8.h"

namespace tavro::logs {

namespace {

// The room in bytes kept from one value to the next.
constexpr std::size_t kKeptCapacity = 64 * 1024;

// The decoded bytes of a JSON string text, one at a time, from a character of it on; -1
// at its closing quote. The text is one the reader accepted: every escape is complete, a
// high surrogate is followed by its low one, and bytes that are no UTF-8 stand for U+FFFD.
class StringBytes {
  public:
    explicit StringBytes(const char* p) : p_(p) {}
    int next() {
        if (at_ < size_) return bytes_[at_++];
        const char c = *p_;
        if (c == '"') return -1;
        if (static_cast<unsigned char>(c) >= 0x80) {
            // A character of several bytes (which the closing quote ends, as any byte
            // below 0x80), or the longest run that could start one.
            const Utf8Sequence seq = utf8_sequence(std::string_view(p_, 4));
            const char* bytes = seq.valid ? p_ : kReplacementCharacter.data();
            size_ = seq.valid ? seq.size : kReplacementCharacter.size();
            for (std::size_t i = 0; i < size_; ++i)
                bytes_[i] = static_cast<unsigned char>(bytes[i]);
            p_ += seq.size;
            at_ = 1;
            return bytes_[0];
        }
        ++p_;
        if (c != '\\') return static_cast<unsigned char>(c);
        const char e = *p_++;
        if (e != 'u') return short_escape_value(e);
        std::uint32_t cp = hex4();
        if (is_high_surrogate(cp)) {
            p_ += 2;  // "\u"
            cp = surrogate_pair_value(cp, hex4());
        }
        if (cp < 0x80) return static_cast<int>(cp);
        // The UTF-8 bytes of the code point: the first now, the others next.
        size_ = 0;
        append_utf8(*this, cp);
        at_ = 1;
        return bytes_[0];
    }

    // Where append_utf8 puts the bytes of an escaped character.
    void push_back(char c) { bytes_[size_++] = static_cast<unsigned char>(c); }

  private:
    std::uint32_t hex4() {
        const auto v = static_cast<std::uint32_t>(hex4_value(p_));
        p_ += 4;
        return v;
    }

    const char* p_;
    unsigned char bytes_[4] = {};
    std::size_t size_ = 0, at_ = 0;
};

void put_varint(std::string& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

std::uint64_t get_varint(const char* text, std::size_t& at) {
    std::uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
        const auto c = static_cast<unsigned char>(text[at++]);
        v |= static_cast<std::uint64_t>(c & 0x7f) << shift;
        if (c < 0x80) return v;
    }
}

}  // namespace

int compare_json_strings(const char* a, const char* b) {
    ++a;
    ++b;
    // Up to the first difference, escape, end or byte of a longer character, the texts are
    // the bytes.
    auto plain = [](char c) {
        return c != '"' && c != '\\' && static_cast<unsigned char>(c) < 0x80;
    };
    while (*a == *b && plain(*a)) {
        ++a;
        ++b;
    }
    if ((plain(*a) || *a == '"') && (plain(*b) || *b == '"')) {
        if (*a == *b) return 0;  // both at their closing quote
        if (*a == '"') return -1;
        if (*b == '"') return 1;
        return static_cast<unsigned char>(*a) < static_cast<unsigned char>(*b) ? -1 : 1;
    }
    StringBytes x(a), y(b);
    for (;;) {
        const int u = x.next(), v = y.next();
        if (u != v) return u < v ? -1 : 1;
        if (u < 0) return 0;
    }
}

namespace {

// Bytes shorter than this are hashed by the standard hash; longer ones by FNV-1a, mixed so
// that every bit of the result depends on all of them.
constexpr std::size_t kShortHash = 4096;
constexpr std::uint64_t kFnvBasis = 0xcbf29ce484222325ULL;

std::uint64_t fnv(std::uint64_t h, unsigned char c) {
    return (h ^ c) * 0x100000001b3ULL;
}

std::uint64_t mix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

}  // namespace

std::uint64_t hash_bytes(std::string_view bytes) {
    if (bytes.size() < kShortHash) return std::hash<std::string_view>{}(bytes);
    std::uint64_t h = kFnvBasis;
    for (const char c : bytes) h = fnv(h, static_cast<unsigned char>(c));
    return mix(h);
}

std::uint64_t hash_json_string(const char* text) {
    StringBytes bytes(text + 1);
    char first[kShortHash];
    std::size_t n = 0;
    int c = bytes.next();
    for (; c >= 0 && n < kShortHash; c = bytes.next()) first[n++] = static_cast<char>(c);
    if (c < 0) return hash_bytes(std::string_view(first, n));
    std::uint64_t h = kFnvBasis;
    for (std::size_t i = 0; i < n; ++i) h = fnv(h, static_cast<unsigned char>(first[i]));
    for (; c >= 0; c = bytes.next()) h = fnv(h, static_cast<unsigned char>(c));
    return mix(h);
}

template <class Offset>
void MemberOrder<Offset>::reset(std::string_view text) {
    text_ = text.data();
    keys_.clear();
    ordered_.clear();
    objects_.clear();
    open_.clear();
    if (order_.capacity() > kKeptCapacity) std::string().swap(order_);
    order_.clear();
    sorted_ = false;
    hint_ = 0;
}

template <class Offset>
void MemberOrder<Offset>::open(Offset key) {
    keys_.push_back(key | kFirst);
    ordered_.push(true);
}

template <class Offset>
void MemberOrder<Offset>::member(Offset key) {
    if (ordered_.top() &&
        compare_json_strings(text_ + (keys_.back() & ~kFirst), text_ + key) >= 0) {
        ordered_.set_top(false);
    }
    keys_.push_back(key);
}

template <class Offset>
void MemberOrder<Offset>::close(Offset end) {
    std::size_t first = keys_.size() - 1;
    while (!(keys_[first] & kFirst)) --first;
    if (!ordered_.top()) reorder(first, end);
    ordered_.pop();
    keys_.resize(first);
}

// Sorts the keys of the innermost open object, from keys_[first] on, and keeps the
// object as reordered.
template <class Offset>
void MemberOrder<Offset>::reorder(std::size_t first, Offset end) {
    keys_[first] &= ~kFirst;
    const Offset base = keys_[first];
    const char* text = text_;
    // Of equal keys the first written comes first.
    auto less = [text](Offset a, Offset b) {
        const int c = compare_json_strings(text + a, text + b);
        return c < 0 || (c == 0 && a < b);
    };
    const auto begin = keys_.begin() + static_cast<std::ptrdiff_t>(first);
    if (keys_.size() - first <= 16) {
        // An insertion sort for the usual few members.
        for (auto i = begin + 1; i < keys_.end(); ++i) {
            const Offset k = *i;
            auto j = i;
            for (; j > begin && less(k, *(j - 1)); --j) *j = *(j - 1);
            *j = k;
        }
    } else {
        std::sort(begin, keys_.end(), less);
    }
    objects_.push_back({base, end, static_cast<Offset>(order_.size())});
    for (auto i = begin; i < keys_.end(); ++i) {
        const bool last = i + 1 == keys_.end();
        // Of equal keys the last one written is kept.
        if (!last && compare_json_strings(text + *i, text + *(i + 1)) == 0) continue;
        put_varint(order_, (static_cast<std::uint64_t>(*i - base) << 1) | (last ? 1 : 0));
    }
}

template <class Offset>
bool MemberOrder<Offset>::enter(Offset key, Offset& first) {
    if (objects_.empty()) return false;
    if (!sorted_) {
        // Objects were kept as they closed; the writing meets them by position.
        std::sort(objects_.begin(), objects_.end(),
                  [](const Object& a, const Object& b) { return a.key < b.key; });
        sorted_ = true;
    }
    std::size_t at = hint_;
    if (at >= objects_.size() || objects_[at].key != key) {
        at = static_cast<std::size_t>(
            std::lower_bound(objects_.begin(), objects_.end(), key,
                             [](const Object& o, Offset k) { return o.key < k; }) -
            objects_.begin());
        if (at == objects_.size() || objects_[at].key != key) return false;
    }
    hint_ = at + 1;
    open_.push_back(static_cast<Offset>(at));
    return next(first);
}

template <class Offset>
bool MemberOrder<Offset>::next(Offset& key) {
    Object& o = objects_[open_.back()];
    if (o.members == kDone) return false;
    std::size_t at = o.members;
    const std::uint64_t v = get_varint(order_.data(), at);
    key = static_cast<Offset>(o.key + (v >> 1));
    o.members = v & 1 ? kDone : static_cast<Offset>(at);
    return true;
}

template <class Offset>
Offset MemberOrder<Offset>::leave() {
    const Offset end = objects_[open_.back()].end;
    open_.pop_back();
    return end;
}

template class MemberOrder<std::uint32_t>;
template class MemberOrder<std::uint64_t>;

}  // namespace tavro::logs
