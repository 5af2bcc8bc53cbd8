#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/json.h"
#include "logs/raw_json.h"

namespace tavro::logs {
namespace {

// The reference: what the JSON reader and writer make of a text.
std::optional<std::string> reference(const std::string& text) {
    auto doc = parse_json(text);
    if (!doc) return std::nullopt;
    return dump_compact(*doc);
}

TEST(LogRawJson, MatchesTheReaderAndWriter) {
    const char* docs[] = {
        "{}",
        "[]",
        " [ ] ",
        "null",
        "true",
        "false",
        "0",
        "-0",
        "1",
        "-1",
        "12.50",
        "1e3",
        "1E-7",
        "-0.0",
        "1.5e300",
        "123456789012345678901234567890",
        "-9223372036854775808",
        "-9223372036854775809",
        "18446744073709551615",
        "18446744073709551616",
        "0.1",
        "5e-324",
        "1e-400",
        R"({"b":1,"a":2,"c":{"z":[1,{"y":1,"x":2}],"a":null}})",
        R"({"a":1,"a":2,"b":3,"a":4})",
        R"("\u00e9\u0000\u001f\/\\\"\b\f\n\r\t\ud83d\ude00 é")",
        R"({"\u0061":1,"a":2})",
        R"({"\"":1,"#":2,"!":3})",
        "\xEF\xBB\xBF[1]",
        R"(["\u007f", "\u2028"])",
        " \t\r\n{ \"k\" : [ 1 , 2 ] } \n",
        // Rejected by both.
        "",
        "[",
        "[1,]",
        "{\"a\"}",
        "{\"a\":1,}",
        "01",
        "1.",
        ".5",
        "-",
        "1e",
        "+1",
        "tru",
        "nul",
        "[1] 2",
        "\"\\x\"",
        "\"\\ud800\"",
        "\"\\udc00\"",
        "\"\\ud800\\u0041\"",
        "\"a\x01\"",
        "\"\xff\"",
        "\"\xc0\xaf\"",
        "\"\xed\xa0\x80\"",
        "\"\xf4\x90\x80\x80\"",
        "\"abc",
        "1e400",
        "-1e400",
        "\xEF\xBB[1]",
        "{\"a\" 1}",
        "[1 2]",
        "NaN",
        "[Infinity]",
    };
    for (const char* d : docs) EXPECT_EQ(canonical(d), reference(d)) << d;
    // Nesting: up to the bound is read, beyond it nothing is.
    for (int depth : {127, 128, 129, 100'000}) {
        std::string text = std::string(static_cast<std::size_t>(depth), '[') +
                           std::string(static_cast<std::size_t>(depth), ']');
        EXPECT_EQ(canonical(text), reference(text)) << depth;
        std::string objs;
        for (int i = 0; i < depth; ++i) objs += "{\"a\":";
        objs += "1" + std::string(static_cast<std::size_t>(depth), '}');
        EXPECT_EQ(canonical(objs), reference(objs)) << depth;
    }
}

// Random documents with shuffled, duplicated and escaped keys, all kinds of numbers and
// strings, and random white space.
class Gen {
  public:
    explicit Gen(unsigned seed) : rnd_(seed) {}
    std::string value(int depth) {
        switch (pick(depth > 4 ? 5 : 7)) {
            case 0:
                return pick(2) ? "true" : "null";
            case 1:
                return number();
            case 2:
                return string();
            case 3:
                return string();
            case 4:
                return number();
            case 5: {
                std::string s = "[";
                int n = pick(4);
                for (int i = 0; i < n; ++i) s += (i ? "," : "") + ws() + value(depth + 1) + ws();
                return s + "]";
            }
            default: {
                std::string s = "{";
                int n = pick(6);
                for (int i = 0; i < n; ++i)
                    s += (i ? "," : "") + ws() + key() + ws() + ":" + ws() + value(depth + 1);
                return s + ws() + "}";
            }
        }
    }

  private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rnd_); }
    std::string ws() {
        static const char* spaces[] = {"", "", "", " ", "\n\t", "\r\n "};
        return spaces[pick(6)];
    }
    std::string key() {
        static const char* keys[] = {"\"a\"",       "\"b\"", "\"createdAt\"", "\"id\"",
                                     "\"\\u0061\"", "\"é\"", "\"\\\"q\"",     "\"\""};
        return keys[pick(8)];
    }
    std::string number() {
        static const char* nums[] = {"0",
                                     "-0",
                                     "7",
                                     "-12",
                                     "3.25",
                                     "1e5",
                                     "2.5E-3",
                                     "-0.0",
                                     "1e22",
                                     "123456789.123456789",
                                     "9223372036854775807",
                                     "9223372036854775808",
                                     "-9223372036854775809",
                                     "99999999999999999999",
                                     "0.30000000000000004",
                                     "1.7976931348623157e308"};
        return nums[pick(16)];
    }
    std::string string() {
        static const char* parts[] = {"x",   "é",    "\\n",  "\\u00e9",        "\\u0007",
                                      "\\/", "\\\\", "\\\"", "\\ud83d\\ude00", "€",
                                      "\\t", " "};
        std::string s = "\"";
        int n = pick(5);
        for (int i = 0; i < n; ++i) s += parts[pick(12)];
        return s + "\"";
    }
    std::mt19937 rnd_;
};

TEST(LogRawJson, RandomDocumentsMatchTheReaderAndWriter) {
    Gen gen(12345);
    for (int i = 0; i < 3000; ++i) {
        const std::string doc = gen.value(0);
        ASSERT_EQ(canonical(doc), reference(doc)) << doc;
    }
}

TEST(LogRawJson, ReadersOfOneCanonicalValue) {
    EXPECT_EQ(raw_i64("-5"), -5);
    EXPECT_EQ(raw_i64("1.5"), std::nullopt);
    EXPECT_EQ(raw_string(R"("r\"1")"), "r\"1");
    EXPECT_EQ(raw_string(R"("t\u0001\\")"), std::string("t\x01\\"));
    EXPECT_EQ(raw_i64("9223372036854775808"), std::nullopt);
    EXPECT_EQ(raw_i64("\"5\""), std::nullopt);
    EXPECT_EQ(raw_string("5"), std::nullopt);
}

}  // namespace
}  // namespace tavro::logs
