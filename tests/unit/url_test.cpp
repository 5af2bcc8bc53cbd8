// The percent-encoders, byte by byte: which of the 256 byte values each one encodes.
#include "core/url.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Values 128 to 255 wrap into a signed char but keep the same byte.
std::string byte(int b) {
    return std::string(1, static_cast<char>(b));
}

// Uppercase escape from the two nibbles: 0xC3 gives "%C3".
std::string encoded(int b) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    return std::string{'%', kHex[b >> 4], kHex[b & 0x0f]};
}

// These bytes are the ones that urlencode leaves unencoded.
bool unreserved(int b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
           b == '.' || b == '_' || b == '~';
}

// These bytes are the ones that path_segment escapes: controls and space, DEL, and the bytes that
// start an escape, a query or a fragment.
bool breaks_a_path(int b) {
    return b <= 0x20 || b == 0x7f || b == '%' || b == '?' || b == '#';
}

TEST(Url, EachEncoderKeepsExactlyItsBytes) {
    for (int b = 0; b < 256; ++b) {
        // The byte is wrapped between letters so that it is never a whole segment, which keeps the
        // dot-only rule of strict_path_segment out of these cases.
        const std::string in = "a" + byte(b) + "z";
        auto want = [&](bool encode) { return "a" + (encode ? encoded(b) : byte(b)) + "z"; };
        EXPECT_EQ(tavro::urlencode(in), want(!unreserved(b))) << b;
        EXPECT_EQ(tavro::path_segment(in), want(breaks_a_path(b))) << b;
        // The strict encoder adds every non-ASCII byte and both kinds of slash.
        const bool strict = breaks_a_path(b) || b >= 0x80 || b == '/' || b == '\\';
        EXPECT_EQ(tavro::strict_path_segment(in), want(strict)) << b;
    }
}

TEST(Url, WholeTexts) {
    struct Case {
        std::string in, query, path, strict;
    };
    const Case cases[] = {
        {"", "", "", ""},
        {"shop/web", "shop%2Fweb", "shop/web", "shop%2Fweb"},
        {"caf\xC3\xA9 & co", "caf%C3%A9%20%26%20co", "caf\xC3\xA9%20&%20co", "caf%C3%A9%20&%20co"},
        {"x?y#z%", "x%3Fy%23z%25", "x%3Fy%23z%25", "x%3Fy%23z%25"},
        {"1.2.3-rc.1+b~5", "1.2.3-rc.1%2Bb~5", "1.2.3-rc.1+b~5", "1.2.3-rc.1+b~5"},
        // A segment of dots alone would climb the path; dots among other bytes are kept.
        {".", ".", ".", "%2E"},
        {"..", "..", "..", "%2E%2E"},
        {"...", "...", "...", "..."},
        {"../x", "..%2Fx", "../x", "..%2Fx"},
    };
    // Each row checks all three encoders on the same input.
    for (const auto& c : cases) {
        EXPECT_EQ(tavro::urlencode(c.in), c.query) << c.in;
        EXPECT_EQ(tavro::path_segment(c.in), c.path) << c.in;
        EXPECT_EQ(tavro::strict_path_segment(c.in), c.strict) << c.in;
    }
}

}  // namespace
