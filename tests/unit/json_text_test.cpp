/*
 * Checks the JSON parser's depth limit and its error positions, the pointer readers that give an
 * empty result instead of failing when a value is missing or has another type, and the text
 * helpers, which measure by code point rather than by byte.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/json.h"
#include "core/text.h"

namespace tavro {
namespace {

TEST(Json, DeepNestingIsUnreadableNotACrash) {
    std::string deep(100000, '[');
    std::string err;
    EXPECT_FALSE(parse_json(deep, &err).has_value());
    EXPECT_FALSE(err.empty());
    // Exactly kMaxJsonDepth nested arrays still parse, so the limit is inclusive.
    std::string ok = std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
    EXPECT_TRUE(parse_json(ok).has_value());
    // Brackets inside strings do not count.
    EXPECT_TRUE(parse_json("\"" + std::string(1000, '[') + "\"").has_value());
}

TEST(Json, ParseErrorNamesLineAndColumn) {
    std::string err;
    EXPECT_FALSE(parse_json("{\"a\":\n x}", &err).has_value());
    EXPECT_NE(err.find("line 2"), std::string::npos) << err;
}

TEST(Json, LenientPointerReaders) {
    auto doc = *parse_json(R"({"spec":{"name":"web","port":8080,"big":9223372036854775808,"neg":-1,
        "flag":true,"list":[{"id":"a"}]},"a/b":{"~":1}})");
    EXPECT_EQ(json_string(doc, "/spec/name"), "web");
    // A number at a string path gives nullopt: the readers do not convert between types.
    EXPECT_EQ(json_string(doc, "/spec/port"), std::nullopt);
    EXPECT_EQ(json_i64(doc, "/spec/port"), 8080);
    EXPECT_EQ(json_i64(doc, "/spec/neg"), -1);
    // This value is one past the largest int64, so json_i64 refuses it rather than wrapping it.
    EXPECT_EQ(json_i64(doc, "/spec/big"), std::nullopt);
    EXPECT_EQ(json_bool(doc, "/spec/flag"), true);
    EXPECT_EQ(json_string(doc, "/spec/list/0/id"), "a");
    EXPECT_EQ(json_string(doc, "/spec/list/1/id"), std::nullopt);
    // ~1 and ~0 are the pointer escapes for / and ~, reaching key "a/b" and then key "~".
    EXPECT_EQ(json_i64(doc, "/a~1b/~0"), 1);
    EXPECT_EQ(json_at(doc, "/missing/x"), nullptr);
}

TEST(Text, TrimCountAndPad) {
    EXPECT_EQ(trim(" \t x y \n"), "x y");
    EXPECT_EQ(trim("\u00a0\u3000name\u2003"), "name");
    EXPECT_TRUE(is_blank(" \u00a0 "));
    // é and → each take several bytes but count as one code point apiece.
    EXPECT_EQ(char_count("héllo→"), 6u);
    // Padding also counts code points, so one é gets two spaces to reach width 3; a string already
    // longer is returned unchanged.
    EXPECT_EQ(pad_right("é", 3), "é  ");
    EXPECT_EQ(pad_left("é", 3), "  é");
    EXPECT_EQ(pad_right("long", 2), "long");
    EXPECT_TRUE(starts_with_ci("HTTPS://x", "https://"));
    EXPECT_FALSE(starts_with_ci("ftp", "https://"));
}

}  // namespace
}  // namespace tavro
