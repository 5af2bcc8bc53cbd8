#include "core/utf8.h"

#include <cstdint>
#include <cstring>

namespace tavro {

namespace {

// The allowed range of the second byte after lead byte `c` (later ones are 80..BF), and
// the length of the sequence; 0 for a byte that cannot lead one.
struct Lead {
    std::size_t len;
    unsigned char lo, hi;
};

Lead lead_of(unsigned char c) {
    if (c < 0x80) return {1, 0, 0};
    if (c >= 0xc2 && c <= 0xdf) return {2, 0x80, 0xbf};
    if (c == 0xe0) return {3, 0xa0, 0xbf};
    if (c == 0xed) return {3, 0x80, 0x9f};
    if (c >= 0xe1 && c <= 0xef) return {3, 0x80, 0xbf};
    if (c == 0xf0) return {4, 0x90, 0xbf};
    if (c >= 0xf1 && c <= 0xf3) return {4, 0x80, 0xbf};
    if (c == 0xf4) return {4, 0x80, 0x8f};
    return {0, 0, 0};
}

// How many bytes at s[i] belong to a (possibly incomplete) sequence, and whether it is
// complete.
std::size_t scan(std::string_view s, std::size_t i, bool& complete) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    Lead l = lead_of(b(i));
    complete = l.len > 0;
    if (l.len <= 1) return 1;
    std::size_t k = 1;
    for (; k < l.len && i + k < s.size(); ++k) {
        unsigned char lo = k == 1 ? l.lo : 0x80, hi = k == 1 ? l.hi : 0xbf;
        if (b(i + k) < lo || b(i + k) > hi) break;
    }
    complete = k == l.len;
    return k;
}

}  // namespace

bool valid_utf8(std::string_view text) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    for (std::size_t i = 0; i < text.size();) {
        // Runs of ASCII, the bulk of most texts, are checked eight bytes at a time.
        std::uint64_t word = 0;
        if (i + sizeof word <= text.size()) {
            std::memcpy(&word, text.data() + i, sizeof word);
            if ((word & kHighBits) == 0) {
                i += sizeof word;
                continue;
            }
        }
        bool complete = false;
        i += scan(text, i, complete);
        if (!complete) return false;
    }
    return true;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t run = 0;  // start of the valid bytes not yet copied
    for (std::size_t i = 0; i < bytes.size();) {
        bool complete = false;
        std::size_t n = scan(bytes, i, complete);
        if (!complete) {
            out.append(bytes.substr(run, i - run));
            out += "\xEF\xBF\xBD";  // one replacement per maximal invalid prefix
            run = i + n;
        }
        i += n;
    }
    out.append(bytes.substr(run));
    return out;
}

}  // namespace tavro
