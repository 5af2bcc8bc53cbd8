/*
 * Checks that to_upper follows full Unicode case rules, where one letter may become several, and
 * that an invalid byte becomes a fixed three-byte sequence.
 */
#include <gtest/gtest.h>

#include "platform/upper.h"

namespace tavro::platform {
namespace {

TEST(Upper, FullUnicodeInTheRootLocale) {
    const std::pair<const char*, const char*> cases[] = {
        {"warn", "WARN"},
        {"", ""},
        {"straße", "STRASSE"},
        {"ıi", "II"},
        {"ﬁx", "FIX"},
        {"ǆ", "Ǆ"},
        {"ελληνικά", "ΕΛΛΗΝΙΚΆ"},
        {"bad \xff byte", "BAD \xEF\xBF\xBD BYTE"},
    };
    for (auto [in, want] : cases) EXPECT_EQ(to_upper(in), want) << in;
}

}  // namespace
}  // namespace tavro::platform
