// The UTF-8 checks for outside text, compared with an independent decoder written from the
// usual decoding algorithm: the lossy text is the input with one U+FFFD for each maximal
// invalid subsequence, valid text comes back unchanged, and the validator agrees. The
// code-point helpers of core/text and the text shown to a terminal are checked on the
// same bytes, and the JSON string writer, which replaces invalid UTF-8 itself, against the
// JSON library's writer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/text.h"
#include "core/utf8.h"
#include "fuzz_check.h"
#include "harness/encode.h"

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// A byte-at-a-time decoder: the expected continuation range narrows after E0, ED, F0 and
// F4; a byte outside the range ends the sequence with one U+FFFD and is read again.
std::string reference_lossy(std::string_view bytes, std::size_t& replaced) {
    std::string out;
    std::uint32_t cp = 0;
    int needed = 0, seen = 0;
    unsigned lower = 0x80, upper = 0xBF;
    replaced = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (needed == 0) {
            if (b < 0x80) {
                out += static_cast<char>(b);
            } else if (b >= 0xC2 && b <= 0xDF) {
                needed = 1;
                cp = b & 0x1F;
            } else if (b >= 0xE0 && b <= 0xEF) {
                if (b == 0xE0) lower = 0xA0;
                if (b == 0xED) upper = 0x9F;
                needed = 2;
                cp = b & 0x0F;
            } else if (b >= 0xF0 && b <= 0xF4) {
                if (b == 0xF0) lower = 0x90;
                if (b == 0xF4) upper = 0x8F;
                needed = 3;
                cp = b & 0x07;
            } else {
                out += kReplacement;
                ++replaced;
            }
            continue;
        }
        if (b < lower || b > upper) {
            cp = 0;
            needed = seen = 0;
            lower = 0x80;
            upper = 0xBF;
            out += kReplacement;
            ++replaced;
            --i;
            continue;
        }
        lower = 0x80;
        upper = 0xBF;
        cp = cp << 6 | (b & 0x3F);
        if (++seen == needed) {
            out += tavro::test::utf8_encode(cp);
            cp = 0;
            needed = seen = 0;
        }
    }
    if (needed != 0) {
        out += kReplacement;
        ++replaced;
    }
    return out;
}

// The code points of valid UTF-8, decoded by their lead bytes.
std::vector<char32_t> code_points(std::string_view s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t cp = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
        for (std::size_t k = 1; k < len; ++k) cp = cp << 6 | (s[i + k] & 0x3F);
        out.push_back(cp);
        i += len;
    }
    return out;
}

// What a terminal must not be shown as it is: the controls (C0, DEL, C1) and the
// bidirectional controls.
bool hidden(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x61C || cp == 0x200E || cp == 0x200F ||
           (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

// The shown text is valid UTF-8 that holds nothing hidden, as long in code points as
// write_shown says, the same made whole or in pieces, shown again as it is, and the input
// itself when that was valid with nothing hidden.
void check_shown(std::string_view s) {
    std::string pieces;
    const std::size_t chars = tavro::write_shown(s, [&](std::string_view p) { pieces += p; });
    const std::string shown = tavro::shown(s);
    FUZZ_CHECK(pieces == shown);
    FUZZ_CHECK(tavro::valid_utf8(shown));
    FUZZ_CHECK(chars == tavro::char_count(shown));
    const std::vector<char32_t> cps = code_points(shown);
    FUZZ_CHECK(std::none_of(cps.begin(), cps.end(), hidden));
    FUZZ_CHECK(tavro::shown(shown) == shown);
    if (tavro::valid_utf8(s)) {
        const std::vector<char32_t> in = code_points(s);
        if (std::none_of(in.begin(), in.end(), hidden)) FUZZ_CHECK(shown == s);
    }
}

void check_text_helpers(std::string_view s) {
    std::size_t lead_bytes = 0;
    for (char c : s) lead_bytes += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    const std::size_t count = tavro::char_count(s);
    FUZZ_CHECK(count == lead_bytes);
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, count / 2, count, count + 1}) {
        const std::string_view head = tavro::first_chars(s, n);
        FUZZ_CHECK(s.starts_with(head));
        FUZZ_CHECK(tavro::char_count(head) == std::min(n, count));
        FUZZ_CHECK(head.size() == s.size() ||
                   (static_cast<unsigned char>(s[head.size()]) & 0xC0) != 0x80);
    }
    const std::string_view t = tavro::trim(s);
    FUZZ_CHECK(t.data() >= s.data() && t.data() + t.size() <= s.data() + s.size());
    FUZZ_CHECK(tavro::trim(t) == t);
    FUZZ_CHECK(tavro::pad_right(s, count + 3).size() == s.size() + 3);
    FUZZ_CHECK(tavro::pad_left(s, count).size() == s.size());
    check_shown(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::size_t replaced = 0;
    const std::string expected = reference_lossy(bytes, replaced);
    const std::string lossy = tavro::utf8_lossy(bytes);
    FUZZ_CHECK(lossy == expected);
    FUZZ_CHECK(tavro::valid_utf8(bytes) == (replaced == 0));
    FUZZ_CHECK(tavro::valid_utf8(lossy));
    if (replaced == 0) FUZZ_CHECK(lossy == bytes);
    FUZZ_CHECK(tavro::utf8_lossy(lossy) == lossy);
    FUZZ_CHECK(tavro::utf8_lossy_size(bytes) == expected.size());

    std::string written;
    tavro::write_json_string(bytes,
                             [&](const char* data, std::size_t n) { written.append(data, n); });
    FUZZ_CHECK(written == tavro::dump_compact(tavro::Json(std::string(bytes))));

    check_text_helpers(bytes);
    return 0;
}
