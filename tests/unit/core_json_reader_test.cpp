// The JSON reader gives what the JSON library's reader gives, documents and error texts
// alike; it measures a string before it makes it, and reads invalid UTF-8 as replaced
// without making the replaced text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json.h"
#include "core/json_reader.h"
#include "core/utf8.h"
#include "harness/json_library.h"

namespace tavro {
namespace {

// Texts at every turn of the reader: each error of the lexer and of the grammar, in
// every place a token may stand, on later lines, and numbers at the edges of their kinds.
const std::vector<std::string> kTexts = {
    "",
    " ",
    "\n\n",
    "[",
    "]",
    "{",
    "}",
    ":",
    ",",
    "[1",
    "[1,",
    "[1,]",
    "[1 2]",
    "[1}",
    "{\"a\"",
    "{\"a\":",
    "{\"a\":1",
    "{\"a\":1,",
    "{\"a\":1,}",
    "{\"a\" 1}",
    "{1:2}",
    "{\"a\":1]",
    "{,}",
    "[]]",
    "{}x",
    "1 2",
    "[\"a\"]x",
    "tru",
    "trux",
    "nul",
    "fals",
    "t",
    "x",
    "-",
    "-a",
    "--1",
    "01",
    "-01",
    "1.",
    "1.e5",
    "1.5.",
    "1e",
    "1e+",
    "1E-x",
    "1e5",
    "1E+2",
    "-0",
    "-0.0",
    "1e999",
    "-1e999",
    "[1e999]",
    "{\"a\":1e400}",
    "{1e999:1}",
    "18446744073709551615",
    "18446744073709551616",
    "-9223372036854775808",
    "-9223372036854775809",
    "123456789012345678901234567890",
    "0.1e-400",
    "\"abc",
    "\"\\x\"",
    "\"\\u12\"",
    "\"\\u12g4\"",
    "\"\\ud800\"",
    "\"\\ud800x\"",
    "\"\\ud800\\u0041\"",
    "\"\\ud800\\udc00\"",
    "\"\\udc00\"",
    "\"\\u00e9\\u20ac\\/\\b\\f\\n\\r\\t\\\"\\\\\"",
    "\"\x01\"",
    "\"a\x1f\"",
    "\"\t\"",
    "\"\n\"",
    "\"\xff\"",
    "\"\xc3\"",
    "\"\xc3(\"",
    "\"\xe0\x80\xaf\"",
    "\"\xed\xa0\x80\"",
    "\"\xf4\x90\x80\x80\"",
    "\"\xf0\x9f\x98\x80\"",
    "\xef\xbb\xbf[]",
    "\xef\xbb[]",
    "\xef[]",
    "\xef\xbb\xbf",
    " \xef\xbb\xbf[]",
    "\xff",
    "[\xff]",
    "[1,\n2,\n\n  x]",
    "[\n\"a\nb\"]",
    "{\"a\":[1,{\"b\":null,\"c\":[true,false]}],\"a\":2}",
    "[1\r\n,\r\n2]x",
    "\"a\"\n\n",
    // A byte read and given back after a number: a line feed leaves column 0.
    "{1\n:2}",
    "[] 1\n",
    "[1 2\n]",
    "[1\n\n2]",
    "-1\nx",
    "\xef\n[]",
    "\xef\xbb\n[]",
    "\xef\xbc\x81[]",
    // Positions after bad bytes, which count three each when they are replaced.
    "[\"\xff\xff\",\n\"\xff\" x]",
    "[\"\xff\", x]",
    "\xc3\xa9",
    "[t\xff]",
    "[1,\xff]",
    "[\"a\"\xff]",
    "[-\xff]",
    "[1.\xc3\xa9]",
    "\"\\\xff\"",
    "\"\\u00\xff\"",
    "\"\\ud800\\\xff\"",
    "\"\xe0\x80\"",
    "\"\xf0\x9f\x98\"",
    "{\"\xff\":1,\"b\xc3\":\"\xed\xa0\x80\"}",
};

// The reader against the library, for the text as it is and with invalid UTF-8 replaced
// (which the library reads as the replaced text).
void expect_read_as_the_library(const std::string& text) {
    for (InvalidUtf8 invalid : {InvalidUtf8::Refuse, InvalidUtf8::Replace}) {
        const std::string as_read = invalid == InvalidUtf8::Replace ? utf8_lossy(text) : text;
        const test::LibraryReading library = test::library_parse(as_read);
        auto doc = parse_json(text, {.invalid = invalid});
        ASSERT_EQ(doc.ok(), library.document.has_value()) << (doc ? "" : doc.error());
        if (doc) {
            EXPECT_TRUE(test::same_document(*doc, *library.document))
                << dump_compact(*doc) << " against " << dump_compact(*library.document);
        } else {
            EXPECT_EQ(doc.error(), library.error);
        }
    }
}

TEST(JsonReader, ReadsAsTheLibraryReads) {
    for (const std::string& text : kTexts) {
        SCOPED_TRACE(::testing::PrintToString(text));
        expect_read_as_the_library(text);
    }
}

// Strings and numbers whose turns fall at every offset of the words the reader passes over
// at once: a special byte at each place of a run, a number of each length, each followed by
// what may end it.
TEST(JsonReader, ReadsRunsAsTheLibraryReads) {
    const std::string specials[] = {"\"",       "\\n",          "\\u00e9",  "\\ud83d\\ude00",
                                    "\xc3\xa9", "\xe4\xb8\xad", "\xff",     "\x01",
                                    "\\",       "\\x",          "\xe0\x80", "\xf0\x9f\x98"};
    std::vector<std::string> texts;
    for (std::size_t length = 0; length <= 24; ++length) {
        for (std::size_t at = 0; at <= length; ++at) {
            for (const std::string& special : specials) {
                const std::string run =
                    std::string(at, 'a') + special + std::string(length - at, 'b');
                texts.push_back("[\"" + run + "\"]");
                texts.push_back("{\"" + run + "\":\"" + run + "\"}");
                texts.push_back("[\"" + run);
            }
        }
        const std::string digits = "1" + std::string(length, '0');
        for (const char* end :
             {"]", "x]", ".5]", ".]", "e", "e+7]", "E-]", "\n]", " 2]", "\xc3\xa9"}) {
            texts.push_back("[" + digits + end);
            texts.push_back("[-" + digits + end);
            texts.push_back("[0." + digits + end);
        }
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(::testing::PrintToString(text));
        expect_read_as_the_library(text);
    }
}

// A consumer that records what it is offered and refuses any room.
class Stingy final : public JsonEvents {
  public:
    bool make_room(std::size_t bytes) override {
        asked.push_back(bytes);
        return false;
    }
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(std::int64_t) override { return true; }
    bool number_unsigned(std::uint64_t) override { return true; }
    bool number_float(double) override { return true; }
    bool string(std::string&) override {
        ++strings;
        return true;
    }
    bool key(std::string&) override { return true; }
    bool start_object() override { return true; }
    bool end_object() override { return true; }
    bool start_array() override { return true; }
    bool end_array() override { return true; }
    void syntax_error(std::string) override { ++errors; }

    std::vector<std::size_t> asked;
    int strings = 0;
    int errors = 0;
};

// A string is measured before it is made: the room asked for is its decoded length
// (escapes shrink it, replaced bytes grow it), and a refusal stops the reading before any
// of it is made. A string that is no string is an error before any room is asked.
TEST(JsonReader, AsksForAStringsRoomBeforeMakingIt) {
    struct Case {
        std::string text;
        InvalidUtf8 invalid;
        std::vector<std::size_t> asked;
        int errors;
    };
    const Case cases[] = {
        {"[\"" + std::string(1000, 'a') + "\"]", InvalidUtf8::Refuse, {1000}, 0},
        {"[\"\\u00e9\\n\"]", InvalidUtf8::Refuse, {3}, 0},
        {"[\"" + std::string(1000, '\xff') + "\"]", InvalidUtf8::Replace, {3000}, 0},
        {"[\"" + std::string(1000, 'a'), InvalidUtf8::Refuse, {}, 1},
        {"[\"" + std::string(1000, 'a') + "\x01\"]", InvalidUtf8::Refuse, {}, 1},
        // A number long enough to be copied for its conversion.
        {"[" + std::string(1000, '1') + "]", InvalidUtf8::Refuse, {4000}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        Stingy events;
        EXPECT_FALSE(read_json(c.text, c.invalid, events));
        EXPECT_EQ(events.asked, c.asked);
        EXPECT_EQ(events.strings, 0);
        EXPECT_EQ(events.errors, c.errors);
    }
    // Within a document's budget, the room left counts: a string made of replaced bytes
    // takes three bytes for each.
    const std::string bad = "[\"" + std::string(400, '\xff') + "\"]";
    auto small = parse_json(bad, {.budget = 1000, .invalid = InvalidUtf8::Replace});
    ASSERT_FALSE(small.ok());
    EXPECT_EQ(small.error(), "document too large to hold in memory (more than 1000 bytes)");
    EXPECT_TRUE(parse_json(bad, {.budget = 2000, .invalid = InvalidUtf8::Replace}).ok());
}

// One member of the outermost object, read alone: the last of its name counts, and only a
// string of a valid document whose outermost value is an object.
TEST(JsonReader, ReadsOneMemberAlone) {
    struct Case {
        std::string text;
        std::optional<std::string> detail;
    };
    const Case cases[] = {
        {R"({"detail":"gone","other":[1,{"detail":"no"}]})", "gone"},
        {R"({"detail":"first","detail":"last"})", "last"},
        {R"({"detail":"first","detail":1})", std::nullopt},
        {R"({"detail":{"detail":"nested"}})", std::nullopt},
        {R"({"a":{"detail":"nested"}})", std::nullopt},
        {R"([{"detail":"in a list"}])", std::nullopt},
        {R"("detail")", std::nullopt},
        {R"({"detail":"gone",})", std::nullopt},
        {"{\"detail\":\"caf\xc3\xa9 \xff\"}", "caf\xc3\xa9 \xef\xbf\xbd"},
        {"{\"d\\u0065tail\":\"escaped key\"}", "escaped key"},
        {std::string("{\"detail\":\"x\"}\0", 15), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(json_member_string(c.text, "detail", InvalidUtf8::Replace), c.detail);
    }
}

// Several members of the outermost object, read alone in one pass: each name gets the last
// string of its own name, and all get nothing when the text is no valid document.
TEST(JsonReader, ReadsSomeMembersAlone) {
    struct Case {
        std::string text;
        std::optional<std::string> detail;
        std::optional<std::string> code;
    };
    const Case cases[] = {
        {R"({"code":"quota_exceeded","detail":"over quota"})", "over quota", "quota_exceeded"},
        {R"({"detail":"d","pad":[{},{"code":"inner"}],"code":7})", "d", std::nullopt},
        {R"({"code":"a","detail":"d","code":"b"})", "d", "b"},
        {R"({"code":"a","code":["b"]})", std::nullopt, std::nullopt},
        {R"({"detail":"d","code":"c",})", std::nullopt, std::nullopt},
        {R"([{"detail":"d","code":"c"}])", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto values = json_member_strings(c.text, {"detail", "code"}, InvalidUtf8::Replace);
        ASSERT_EQ(values.size(), 2u);
        EXPECT_EQ(values[0], c.detail);
        EXPECT_EQ(values[1], c.code);
    }
}

}  // namespace
}  // namespace tavro
