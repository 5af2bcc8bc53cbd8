// The reason phrases are found by a search of a sorted table: its ends and the codes just
// outside them must be found or refused like any other.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "http/client.h"

namespace tavro::http {
namespace {

TEST(HttpReason, EndsOfTheTable) {
    struct Case {
        long status;
        const char* phrase;
    } cases[] = {
        {100, "Continue"},
        {101, "Switching Protocols"},
        {226, "IM Used"},
        {418, "I'm a teapot"},
        {510, "Not Extended"},
        {511, "Network Authentication Required"},
        {512, "<unknown status code>"},
        {-1, "<unknown status code>"},
        {LONG_MIN, "<unknown status code>"},
        {LONG_MAX, "<unknown status code>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(reason_phrase(c.status)), c.phrase) << c.status;
}

}  // namespace
}  // namespace tavro::http
