// The percent-encoders, byte by byte: which of the 256 byte values each one encodes; and
// whole texts, among them names that would climb or split a request path.
#include <gtest/gtest.h>

#include <string>

#include "core/url.h"

namespace {

// A one-byte string for any of the 256 values, NUL and bytes at 0x80 and above included.
std::string byte(int b) {
    return std::string(1, static_cast<char>(b));
}

// The expected escape in uppercase hex: b = 0xC3 gives "%C3".
std::string encoded(int b) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    return std::string{'%', kHex[b >> 4], kHex[b & 0x0f]};
}

// The unreserved set: the only bytes urlencode leaves as they are.
bool unreserved(int b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
           b == '.' || b == '_' || b == '~';
}

// The bytes path_segment must encode: controls and space, DEL, "%", and the bytes that end or
// split a segment. Bytes from 0x80 up pass unless NonAscii::Encoded is asked for.
bool leaves_a_segment(int b) {
    return b <= 0x20 || b == 0x7f || b == '%' || b == '?' || b == '#' || b == '/' || b == '\\';
}

// Placing each byte between "a" and "z" tests it mid-text, for all 256 values and all three
// encoder forms.
TEST(Url, EachEncoderKeepsExactlyItsBytes) {
    for (int b = 0; b < 256; ++b) {
        const std::string in = "a" + byte(b) + "z";
        auto want = [&](bool encode) { return "a" + (encode ? encoded(b) : byte(b)) + "z"; };
        EXPECT_EQ(tavro::urlencode(in), want(!unreserved(b))) << b;
        EXPECT_EQ(tavro::path_segment(in), want(leaves_a_segment(b))) << b;
        EXPECT_EQ(tavro::path_segment(in, tavro::NonAscii::Encoded),
                  want(leaves_a_segment(b) || b >= 0x80))
            << b;
    }
}

TEST(Url, WholeTexts) {
    struct Case {
        std::string in, query, path, ascii_path;
    };
    // Segments made only of dots become %2E runs in path form but stay as they are in query form;
    // "+" and "&" stay in paths, and urlencode encodes them.
    const Case cases[] = {
        {"", "", "", ""},
        {"shop/web", "shop%2Fweb", "shop%2Fweb", "shop%2Fweb"},
        {"caf\xC3\xA9 & co", "caf%C3%A9%20%26%20co", "caf\xC3\xA9%20&%20co", "caf%C3%A9%20&%20co"},
        {"x?y#z%", "x%3Fy%23z%25", "x%3Fy%23z%25", "x%3Fy%23z%25"},
        {"1.2.3-rc.1+b~5", "1.2.3-rc.1%2Bb~5", "1.2.3-rc.1+b~5", "1.2.3-rc.1+b~5"},
        // A segment of dots alone would climb the path or be folded; dots among other
        // bytes are kept, and separators are encoded wherever they stand.
        {".", ".", "%2E", "%2E"},
        {"..", "..", "%2E%2E", "%2E%2E"},
        {"...", "...", "%2E%2E%2E", "%2E%2E%2E"},
        {".a", ".a", ".a", ".a"},
        {"a..", "a..", "a..", "a.."},
        {"../x", "..%2Fx", "..%2Fx", "..%2Fx"},
        {"a/../b", "a%2F..%2Fb", "a%2F..%2Fb", "a%2F..%2Fb"},
        {"../../q/apps/other", "..%2F..%2Fq%2Fapps%2Fother", "..%2F..%2Fq%2Fapps%2Fother",
         "..%2F..%2Fq%2Fapps%2Fother"},
        {"a\\b", "a%5Cb", "a%5Cb", "a%5Cb"},
        {". .", ".%20.", ".%20.", ".%20."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tavro::urlencode(c.in), c.query) << c.in;
        EXPECT_EQ(tavro::path_segment(c.in), c.path) << c.in;
        EXPECT_EQ(tavro::path_segment(c.in, tavro::NonAscii::Encoded), c.ascii_path) << c.in;
    }
}

TEST(Urlencode, KeepsUnreservedAndEncodesBytes) {
    EXPECT_EQ(tavro::urlencode("Az09-._~"), "Az09-._~");
    EXPECT_EQ(tavro::urlencode("a b/c+d"), "a%20b%2Fc%2Bd");
    EXPECT_EQ(tavro::urlencode("\xc3\xa9"), "%C3%A9");
    EXPECT_EQ(tavro::urlencode(""), "");
}

// "/" becomes %2F, while "+" and the raw é bytes pass unchanged.
TEST(PathSegment, EncodesOnlyWhatChangesTheRequest) {
    EXPECT_EQ(tavro::path_segment("my-app"), "my-app");
    EXPECT_EQ(tavro::path_segment("a b"), "a%20b");
    EXPECT_EQ(tavro::path_segment("x?y#z%"), "x%3Fy%23z%25");
    EXPECT_EQ(tavro::path_segment("t\tn\n\x7f"), "t%09n%0A%7F");
    EXPECT_EQ(tavro::path_segment("a/b\xc3\xa9+"), "a%2Fb\xc3\xa9+");
}

}  // namespace
