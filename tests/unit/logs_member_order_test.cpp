// The member order that the canonical writer follows, in both widths of position: the
// keys of a reordered object come back in ascending order of their decoded bytes, the last
// of equal keys kept, and an object already in order is not kept at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "logs/member_order.h"

namespace tavro::logs {
namespace {

// Reads the keys of the one flat object `text` into `order` and returns, when it is
// reordered, the keys in the order the writer visits them, and where the object ends.
template <class Offset>
std::pair<std::vector<std::string>, std::size_t> visited(const std::string& text) {
    MemberOrder<Offset> order;
    order.reset(text);
    // The keys of a flat object whose values hold no quote: every other quoted string.
    std::vector<Offset> keys;
    for (std::size_t at = text.find('"'); at != std::string::npos;) {
        keys.push_back(static_cast<Offset>(at));
        std::size_t close = at + 1;
        while (text[close] != '"') close += text[close] == '\\' ? 2 : 1;
        at = text.find('"', text.find_first_of(",}", close));
    }
    order.open(keys[0]);
    for (std::size_t i = 1; i < keys.size(); ++i) order.member(keys[i]);
    order.close(static_cast<Offset>(text.size()));
    std::vector<std::string> out;
    Offset key = 0;
    if (!order.enter(keys[0], key)) return {out, 0};
    do {
        const std::size_t close = text.find("\":", key + 1);
        out.push_back(text.substr(key, close + 1 - key));
    } while (order.next(key));
    return {out, order.leave()};
}

TEST(LogMemberOrder, KeysInByteOrderOfWhatTheyStandFor) {
    struct Case {
        std::string text;
        std::vector<std::string> order;  // empty: already in order
    };
    const Case cases[] = {
        {R"({"a":1,"b":2,"c":3})", {}},
        {R"({"b":1,"a":2})", {R"("a")", R"("b")"}},
        // The last of equal keys is kept, wherever it stands.
        {R"({"b":1,"a":2,"b":3})", {R"("a")", R"("b")"}},
        {R"({"a":1,"a":2})", {R"("a")"}},
        // Escapes stand for the bytes they decode to: "\u0062" is "b", "\u00e9" is "é".
        {R"({"\u0062":1,"a":2,"c":3})", {R"("a")", R"("\u0062")", R"("c")"}},
        {R"({"é":1,"\u00e9":2,"z":3})", {R"("z")", R"("\u00e9")"}},
        {R"({"\ud83d\ude00":1,"\uffff":2})", {R"("\uffff")", R"("\ud83d\ude00")"}},
        // A shorter key before a longer one that starts with it; "\"" and "\\" sort by
        // the bytes they stand for.
        {R"({"ab":1,"a":2,"\\":3,"\"":4})", {R"("\"")", R"("\\")", R"("a")", R"("ab")"}},
        {R"({"a\u0000":1,"a":2})", {R"("a")", R"("a\u0000")"}},
    };
    for (const Case& c : cases) {
        const auto narrow = visited<std::uint32_t>(c.text);
        const auto wide = visited<std::uint64_t>(c.text);
        EXPECT_EQ(narrow.first, c.order) << c.text;
        EXPECT_EQ(wide.first, c.order) << c.text;
        EXPECT_EQ(narrow.second, c.order.empty() ? 0 : c.text.size()) << c.text;
        EXPECT_EQ(wide.second, narrow.second) << c.text;
    }
}

TEST(LogMemberOrder, ComparesStringsAsTheirDecodedBytes) {
    struct Case {
        const char *a, *b;
        int sign;
    };
    const Case cases[] = {
        {R"("")", R"("")", 0},
        {R"("")", R"("a")", -1},
        {R"("a")", R"("\u0061")", 0},
        {R"("\/")", R"("/")", 0},
        {R"("\n")", R"("\u000a")", 0},
        {R"("\u007f")", R"("é")", -1},
        {R"("é")", R"("\u00e9x")", -1},
        {R"("\ud83d\ude00")", R"("\uffff")", 1},
        {R"("ab")", R"("a")", 1},
        {R"("a\"")", R"("a!")", 1},
        // Bytes that are no UTF-8 stand for U+FFFD.
        {"\"\xff\"", "\"\xef\xbf\xbd\"", 0},
        {"\"\xc3"
         "A\"",
         "\"\xc3\xa9\"", 1},
        {"\"\xe2\x82\"", "\"\xef\xbf\xbc\"", 1},
    };
    for (const Case& c : cases) {
        const int got = compare_json_strings(c.a, c.b);
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " " << c.b;
        const int back = compare_json_strings(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " " << c.a;
    }
}

}  // namespace
}  // namespace tavro::logs
