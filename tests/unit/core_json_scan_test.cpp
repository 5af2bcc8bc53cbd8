// The word-at-a-time scanners stop where a plain byte loop stops. Every byte value stands at
// every offset of texts of 0 to 20 bytes (two words and a tail), after bytes the scanner
// passes and before any bytes at all, so the word loop, its mask and the byte loop after it
// each meet every value in every place. Each text is a block of its exact size: a read past
// its end shows in the sanitizer build.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "core/json_scan.h"

namespace tavro {
namespace {

// What JSON allows in a string as it is, ASCII only: no control character, no quotation
// mark, no backslash.
bool plain_in_json(unsigned char c) {
    return c >= 0x20 && c <= 0x7f && c != '"' && c != '\\';
}
bool decimal_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// How many texts the scanner stops in at another place than the byte loop; the first few
// are reported.
template <class Scan>
std::size_t sweep(const char* name, Scan scan, bool (*passes)(unsigned char)) {
    std::vector<char> passing;
    for (int b = 0; b < 256; ++b)
        if (passes(static_cast<unsigned char>(b))) passing.push_back(static_cast<char>(b));
    std::size_t wrong = 0;
    for (std::size_t n = 0; n <= 20; ++n) {
        for (std::size_t at = 0; at <= n; ++at) {  // at n: no byte b, nothing to stop at
            for (int b = 0; b < 256; ++b) {
                // Before `at`, passing bytes that change with place and value; at `at`, the
                // byte b; after it, any bytes.
                const auto text = std::make_unique<char[]>(n);
                for (std::size_t i = 0; i < n; ++i) {
                    text[i] = i < at
                                  ? passing[(i * 7 + static_cast<std::size_t>(b)) % passing.size()]
                              : i == at ? static_cast<char>(b)
                                        : static_cast<char>(i * 37 + static_cast<std::size_t>(b));
                }
                std::size_t stop = 0;
                while (stop < n && passes(static_cast<unsigned char>(text[stop]))) ++stop;
                const std::size_t got =
                    static_cast<std::size_t>(scan(text.get(), text.get() + n) - text.get());
                if (got != stop && ++wrong <= 5) {
                    ADD_FAILURE() << fmt::format(
                        "{}: byte {:#04x} at {} of {}: stops at {}, the byte loop at {}", name, b,
                        at, n, got, stop);
                }
            }
        }
    }
    return wrong;
}

TEST(JsonScan, PlainStringBytesStopWhereTheByteLoopStops) {
    for (int b = 0; b < 256; ++b) {
        const auto c = static_cast<unsigned char>(b);
        EXPECT_EQ(is_plain_string_byte(c), plain_in_json(c)) << b;
    }
    EXPECT_EQ(sweep("skip_plain_string_bytes", skip_plain_string_bytes, plain_in_json), 0u);
}

TEST(JsonScan, DigitsStopWhereTheByteLoopStops) {
    EXPECT_EQ(sweep("skip_digits", skip_digits, decimal_digit), 0u);
}

}  // namespace
}  // namespace tavro
