/*
 * Checks the JSON reader's limits and its reports. Nesting deeper than kMaxJsonDepth is refused,
 * and parse errors name a line and column without quoting the input. A NUL byte makes a text
 * invalid. Two scanners, first_unkept_number and first_number_out_of_range, point at a number that
 * would not be written back byte for byte or that lies beyond a double. The last test reads values
 * by JSON Pointer through lenient readers, which give nullopt or nullptr when the path is missing
 * or the value is of another kind.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "core/json.h"

namespace tavro {
namespace {

TEST(Json, DeepNestingIsUnreadableNotACrash) {
    // 100000 open brackets pass the depth limit long before the end; the text must be refused with
    // the depth message.
    std::string deep(100000, '[');
    auto refused = parse_json(deep);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "document nested too deeply");
    // Exactly kMaxJsonDepth levels is still accepted, so the limit is inclusive.
    std::string ok = std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
    EXPECT_TRUE(parse_json(ok).ok());
    // Brackets inside strings do not count.
    EXPECT_TRUE(parse_json("\"" + std::string(1000, '[') + "\"").ok());
}

TEST(Json, ParseErrorNamesLineAndColumn) {
    auto refused = parse_json("{\"a\":\n x}");
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("line 2"), std::string::npos) << refused.error();
}

// A reply body may hold a token: the description names the place, never the bytes read.
TEST(Json, ParseErrorNeverQuotesTheInput) {
    // The bodies fail inside an unclosed string, at a bare word, at a bare value and after a line
    // break; none may echo the text, and each must start with the place prefix.
    for (const char* body :
         {"{\"token\": \"s3cr3t-tok", "s3cr3t-tok", "{\"a\": s3cr3t-tok}", "[1,\ns3cr3t-tok]"}) {
        auto refused = parse_json(body);
        ASSERT_FALSE(refused.ok());
        const std::string& err = refused.error();
        EXPECT_EQ(err.find("s3cr3t"), std::string::npos) << err;
        EXPECT_TRUE(err.starts_with("parse error at line ")) << err;
    }
}

TEST(Json, ANulByteAnywhereMakesTheTextInvalid) {
    using namespace std::string_literals;
    struct Case {
        std::string text;
        const char* where;
    };
    // Columns are 1-based byte positions of the NUL: {"a":1} is 7 bytes, so the NUL after it is
    // column 8. each_json_key must refuse the same texts.
    const Case cases[] = {
        {"{\"a\":1}\0junk"s, "line 1, column 8"},
        {"{\"a\":1}\0"s, "line 1, column 8"},
        {"{\"a\":1}  \n \0{\"b\":2}"s, "line 2, column 2"},
        {"\0"s, "line 1, column 1"},
        {"[1,\0 2]"s, "line 1, column 4"},
        {"\"a\0b\""s, "line 1, column 3"},
        {"{\"a\":\n\"x\"}\0"s, "line 2, column 5"},
    };
    for (const Case& c : cases) {
        auto refused = parse_json(c.text);
        ASSERT_FALSE(refused.ok()) << c.where;
        EXPECT_EQ(refused.error(), std::string("parse error at ") + c.where +
                                       ": syntax error - invalid character NUL");
        EXPECT_FALSE(each_json_key(c.text, [](int, std::string_view) {}).ok()) << c.where;
    }
    // An escaped NUL inside a string is an ordinary character.
    auto doc = parse_json(R"({"a":"x\u0000y"})");
    ASSERT_TRUE(doc.ok());
    EXPECT_EQ((**doc)["a"], "x"s + '\0' + "y");
}

TEST(Json, NumbersThatWouldNotBeWrittenBackExactly) {
    // Every number here comes back byte for byte.
    for (const char* kept :
         {"{}", R"({"a":[0,-1,9223372036854775807,-9223372036854775808,18446744073709551615]})",
          R"([0.5,-0.0,0.1,1.5e+300,5e-324,"1e5",{"12345678901234567890123":true}])",
          R"({"s":"-0 \" 1.10 \\","t":[true,false,null]})"}) {
        ASSERT_TRUE(parse_json(kept).ok()) << kept;
        // nullopt means every number reads back to its own text; "1e5" in a string and the long
        // digit key are not numbers.
        EXPECT_EQ(first_unkept_number(kept), std::nullopt) << kept;
    }
    struct Case {
        const char* text;
        std::size_t line, column;
    };
    // Each place is the first changed number, 1-based: in {"auths":{},"x":…} the digits start
    // after 16 bytes, column 17; in the last case `  "b": [1, 2.50]` puts 2.50 at column 12.
    const Case changed[] = {
        {R"({"auths":{},"x":12345678901234567890123})", 1, 17},  // beyond 64 bits: a double
        {"[18446744073709551616]", 1, 2},
        {"[-9223372036854775809]", 1, 2},
        {"[1, -0]", 1, 5},  // read as 0
        {"[1.10]", 1, 2},   // written 1.1
        {"[1e5]", 1, 2},    // written 100000.0
        {"[1E+2]", 1, 2},
        {"[2.0E0]", 1, 2},
        {"[100.000]", 1, 2},
        {"[123456789012345678.0]", 1, 2},
        {"{\n  \"a\": \"x\",\n  \"b\": [1, 2.50]\n}", 3, 12},
    };
    for (const Case& c : changed) {
        ASSERT_TRUE(parse_json(c.text).ok()) << c.text;
        auto at = first_unkept_number(c.text);
        ASSERT_TRUE(at.has_value()) << c.text;
        EXPECT_EQ(at->line, c.line) << c.text;
        EXPECT_EQ(at->column, c.column) << c.text;
    }
}

// A number beyond the range of a double keeps a valid text from being read; only then is
// its place given.
TEST(Json, NumbersOutOfRange) {
    struct Case {
        const char* text;
        std::optional<std::pair<std::size_t, std::size_t>> at;  // line, column
    };
    // A place is given only when the text is otherwise valid; malformed text, in-range or
    // underflowing numbers and numbers inside strings give nullopt. The first offender is named:
    // 2e+308, above the largest double, at column 12 before 3e308.
    const Case cases[] = {
        {R"({"a":1E400})", {{1, 6}}},
        {R"([-1e400])", {{1, 2}}},
        {"{\n  \"s\": \"1e999\",\n  \"n\": [1, 2e+308, 3e308]\n}", {{3, 12}}},
        {R"([1e999, 1e-999, 0.5])", {{1, 2}}},
        {R"({"a":1E400,"b":1E400)", std::nullopt},  // not closed
        {R"({"a":1E400 x})", std::nullopt},
        {R"({"a":1E400-5})", std::nullopt},
        {R"({"a":01E400})", std::nullopt},
        {R"({"a":1.E400})", std::nullopt},
        {R"({"a":1E400}{})", std::nullopt},
        {R"({"a":1E308})", std::nullopt},   // in range
        {R"({"a":1e-400})", std::nullopt},  // read as 0: in range, if not written back
        {R"(["1E400"])", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto at = first_number_out_of_range(c.text);
        ASSERT_EQ(at.has_value(), c.at.has_value());
        if (!at) continue;
        // Wherever a place is found, parse_json must refuse the text as well.
        EXPECT_FALSE(parse_json(c.text).ok());
        EXPECT_EQ(at->line, c.at->first);
        EXPECT_EQ(at->column, c.at->second);
    }
    // The trailing NUL makes the text invalid, so no place is given despite 1E400.
    EXPECT_EQ(first_number_out_of_range(std::string("{\"a\":1E400}") + '\0'), std::nullopt);
}

TEST(Json, LenientPointerReaders) {
    // "big" is 2^63, one above the int64 maximum, so json_i64 must give nullopt for it.
    auto doc = parse_json(R"({"spec":{"name":"web","port":8080,"big":9223372036854775808,"neg":-1,
        "flag":true,"list":[{"id":"a"}]},"a/b":{"~":1}})")
                   .value();
    EXPECT_EQ(json_string(doc, "/spec/name"), "web");
    EXPECT_EQ(json_string(doc, "/spec/port"), std::nullopt);
    EXPECT_EQ(json_i64(doc, "/spec/port"), 8080);
    EXPECT_EQ(json_i64(doc, "/spec/neg"), -1);
    EXPECT_EQ(json_i64(doc, "/spec/big"), std::nullopt);
    EXPECT_EQ(json_bool(doc, "/spec/flag"), true);
    EXPECT_EQ(json_string(doc, "/spec/list/0/id"), "a");
    // The list has one element, so index 1 is missing.
    EXPECT_EQ(json_string(doc, "/spec/list/1/id"), std::nullopt);
    // As in JSON Pointer, ~1 reads as "/" and ~0 as "~", so the path reaches key "a/b" and then
    // key "~".
    EXPECT_EQ(json_i64(doc, "/a~1b/~0"), 1);
    EXPECT_EQ(json_at(doc, "/missing/x"), nullptr);
}

}  // namespace
}  // namespace tavro
