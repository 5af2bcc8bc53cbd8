#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "core/json.h"
#include "core/utf8.h"
#include "harness/heap.h"
#include "harness/log_reference.h"
#include "harness/small_stack.h"
#include "logs/raw_json.h"
#include "logs/rows.h"

namespace tavro::logs {
namespace {

// A page of one row whose "attributes" member is `doc`.
std::string page_of(const std::string& doc) {
    return R"([{"attributes":)" + doc + "}]";
}

// What the page reader keeps of `doc` as a member's value, as the text of the one row
// that holds it (no row when the page does not read).
std::vector<std::string> kept(const std::string& doc) {
    return Rows::from_body(page_of(doc)).texts();
}

// The same made by the JSON reader and writer.
std::vector<std::string> reference(const std::string& doc) {
    return test::log_rows_reference(page_of(doc));
}

// The row of a page whose "attributes" member has the canonical text `text`.
std::vector<std::string> row_with(const std::string& text) {
    return {R"({"attributes":)" + text + "}"};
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
    for (const char* d : docs) EXPECT_EQ(kept(d), reference(d)) << d;
    // A byte order mark may open a page, before any white space.
    for (const char* body : {"\xEF\xBB\xBF[{\"id\":1}]", "\xEF\xBB\xBF [{\"id\":1}]",
                             " \xEF\xBB\xBF[{\"id\":1}]", "\xEF\xBB[{\"id\":1}]"})
        EXPECT_EQ(Rows::from_body(body).texts(), test::log_rows_reference(body)) << body;
    EXPECT_EQ(Rows::from_body("\xEF\xBB\xBF[{\"id\":1}]").size(), 1u);
    // Objects of every size, alone and inside others out of order.
    for (std::size_t size : {10u, 70'000u, 300'000u}) {
        const std::string big = "\"" + std::string(size, 'x') + "\"";
        for (const std::string& doc :
             {R"({"b":1,"a":)" + big + R"(,"b":2})", R"({"z":{"b":1,"a":)" + big + R"(},"y":[0]})",
              R"([{"b":)" + big + R"(,"a":{"d":)" + big + R"(,"c":1}},{"k":{"j":0,"i":1}}])"})
            EXPECT_EQ(kept(doc), reference(doc)) << size;
    }
    // Nesting is read at any depth; the reference reads up to kMaxJsonDepth (the page
    // and its row take two levels).
    for (int depth : {125, 126, 127, 100'000}) {
        std::string text = std::string(static_cast<std::size_t>(depth), '[') +
                           std::string(static_cast<std::size_t>(depth), ']');
        std::string objs;
        for (int i = 0; i < depth; ++i) objs += "{\"a\":";
        objs += "1" + std::string(static_cast<std::size_t>(depth), '}');
        for (const std::string& doc : {text, objs}) {
            if (test::within_reference_depth(page_of(doc))) {
                EXPECT_EQ(kept(doc), reference(doc)) << depth;
            } else {
                EXPECT_EQ(kept(doc), row_with(doc)) << depth;
                EXPECT_EQ(kept(doc.substr(0, doc.size() - 1)), std::vector<std::string>{}) << depth;
            }
        }
    }
}

// A document nested `levels` deep around one string, and its canonical text. The levels
// take turns: an object with its keys out of order and one of them twice, an array with
// blanks, an object in order, an object with escaped keys.
std::pair<std::string, std::string> deep_document(std::size_t levels) {
    struct Level {
        const char *in_open, *in_close, *out_open, *out_close;
    };
    static const Level kinds[] = {
        {R"({"z":true,"b":[1],"n":)", R"(,"a":{"d":0,"c":1},"b":2})",
         R"({"a":{"c":1,"d":0},"b":2,"n":)", R"(,"z":true})"},
        {R"([ {"y":2,"x":1} , )", " ]", R"([{"x":1,"y":2},)", "]"},
        {R"({"k":)", "}", R"({"k":)", "}"},
        {R"({"\u0062":0,"a\"":)", "}", R"({"a\"":)", R"(,"b":0})"},
    };
    std::string in, out;
    for (std::size_t i = 0; i < levels; ++i) {
        in += kinds[i % 4].in_open;
        out += kinds[i % 4].out_open;
    }
    in += R"("caf\u00e9")";
    out += R"("café")";
    for (std::size_t i = levels; i-- > 0;) {
        in += kinds[i % 4].in_close;
        out += kinds[i % 4].out_close;
    }
    return {in, out};
}

TEST(LogRawJson, AnyDepthWithoutRecursion) {
    // Within the reference's depth the texts agree with it.
    for (std::size_t levels : {1u, 5u, 40u, 125u}) {
        const auto [in, out] = deep_document(levels);
        ASSERT_EQ(reference(in), row_with(out)) << levels;
        EXPECT_EQ(kept(in), row_with(out)) << levels;
    }
    ASSERT_TRUE(test::on_small_stack([] {
        const auto [in, out] = deep_document(100'000);
        EXPECT_EQ(kept(in), row_with(out));
        // A repeated key whose first value is the deep one drops it.
        EXPECT_EQ(kept(R"({"k":)" + in + R"(,"k":1})"), row_with(R"({"k":1})"));
        EXPECT_EQ(kept(R"({"k":1,"k":)" + in + "}"), row_with(R"({"k":)" + out + "}"));
        EXPECT_EQ(kept(in.substr(0, in.size() - 1)), std::vector<std::string>{});
    }));
}

// Values of hostile shape, written whole and then through a spill: what the spill is
// handed, in pieces of about a mebibyte (a long string's run goes on its own), makes the
// same text, and the writing holds little beside it.
TEST(LogRawJson, LongValuesGoOutAsTheyAreWritten) {
    struct Case {
        const char* shape;
        std::string text, canonical;
        std::size_t run = 0;  // a string's run that may go out whole
    };
    std::vector<Case> cases;
    constexpr std::size_t kLevels = 200'000;
    {
        // Its canonical text starts with megabytes of openings.
        Case c{"objects out of order", "", ""};
        for (std::size_t i = 0; i < 2 * kLevels; ++i) c.text += R"({"b":1,"a":)";
        c.text += "0" + std::string(2 * kLevels, '}');
        for (std::size_t i = 0; i < 2 * kLevels; ++i) c.canonical += R"({"a":)";
        c.canonical += "0";
        for (std::size_t i = 0; i < 2 * kLevels; ++i) c.canonical += R"(,"b":1})";
        cases.push_back(std::move(c));
    }
    {
        Case c{"arrays with blanks", "", ""};
        for (std::size_t i = 0; i < 2 * kLevels; ++i) c.text += "[ ";
        c.text += std::string(2 * kLevels, ']');
        c.canonical = std::string(2 * kLevels, '[') + std::string(2 * kLevels, ']');
        cases.push_back(std::move(c));
    }
    {
        Case c{"a wide object out of order", "{", ""};
        for (std::size_t i = kLevels; i-- > 0;)
            c.text += fmt::format(R"({}"k{:06}":[{}])", i + 1 < kLevels ? "," : "", i, i);
        c.text += "}";
        c.canonical = *test::canonical_reference(c.text);
        cases.push_back(std::move(c));
    }
    {
        // Each number takes more than three times its text when written.
        Case c{"numbers that grow", "[", ""};
        for (std::size_t i = 0; i < kLevels; ++i) c.text += i ? ",9e14" : "9e14";
        c.text += "]";
        c.canonical = *test::canonical_reference(c.text);
        cases.push_back(std::move(c));
    }
    {
        const std::string run(3'000'000, 'x');
        Case c{"a long string", R"({"b":")" + run + R"(","a":[1, 2]})", ""};
        c.canonical = R"({"a":[1,2],"b":")" + run + R"("})";
        c.run = run.size();
        cases.push_back(std::move(c));
    }
    for (const Case& c : cases) {
        std::string whole;
        ASSERT_TRUE(append_canonical(whole, c.text)) << c.shape;
        ASSERT_EQ(whole, c.canonical) << c.shape;

        // What the output held before comes first.
        whole.insert(0, "before ");
        std::size_t written = 0, largest = 0, peak = 0;
        const std::size_t before = test::heap_in_use();
        bool same = true;
        const Spill spill = [&](std::string_view piece) {
            same = same && std::string_view(whole).substr(written, piece.size()) == piece;
            written += piece.size();
            largest = std::max(largest, piece.size());
            peak = std::max(peak, test::heap_in_use());
        };
        std::string out = "before ";
        ASSERT_TRUE(append_canonical(out, c.text, &spill)) << c.shape;
        EXPECT_TRUE(same && std::string_view(whole).substr(written) == out) << c.shape;
        EXPECT_LE(largest, std::max(kSpillAt + 64 * 1024, c.run)) << c.shape;
        // Beside the text and the output: a few bytes per reordered member, a mebibyte of
        // output waiting.
        EXPECT_LE(peak > before ? peak - before : 0, 2 * c.text.size() + (3u << 20)) << c.shape;
    }
    // Nothing but one value, white space around it.
    std::string out = "x";
    EXPECT_TRUE(append_canonical(out, " \n{\"b\":1,\"a\":[{\"d\":2,\"c\":1}]} "));
    EXPECT_EQ(out, R"(x{"a":[{"c":1,"d":2}],"b":1})");
    // Bytes that are no UTF-8 stand for U+FFFD, keys sorted by it.
    const std::string replaced = "{\"\xff\":1,\"a\":{\"\xc3\":2,\"\xc3\xa9\":[3]}}";
    out.clear();
    EXPECT_TRUE(append_canonical(out, replaced));
    EXPECT_EQ(out, *test::canonical_reference(utf8_lossy(replaced)));
    for (const char* bad : {"", "{", R"({"b":1,"a":[1})", "[1] 2", R"({"b":1,"a":2}})", "\xff",
                            "\"\xff", R"("a" "b")", "1 2", "-", "1e400", R"("\u00e)"}) {
        out = "x";
        EXPECT_FALSE(append_canonical(out, bad)) << bad;
        EXPECT_EQ(out, "x") << bad;
    }
    // Long ones too: nothing of them goes to the spill.
    for (const std::string& bad : {"\"" + std::string(2 * kSpillAt, '\xff'),
                                   "\"" + std::string(2 * kSpillAt, 'x') + "\" 1"}) {
        std::size_t spilled = 0;
        const Spill count = [&spilled](std::string_view piece) { spilled += piece.size(); };
        out = "x";
        EXPECT_FALSE(append_canonical(out, bad, &count));
        EXPECT_EQ(out, "x");
        EXPECT_EQ(spilled, 0u);
    }
}

// Random documents with shuffled, duplicated and escaped keys, all kinds of numbers and
// strings, and random white space.
class Gen {
  public:
    explicit Gen(unsigned seed, int max_depth = 4, int max_members = 5)
        : rnd_(seed), max_depth_(max_depth), max_members_(max_members) {}
    std::string value(int depth) {
        switch (pick(depth > max_depth_ ? 5 : 7)) {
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
                int n = pick(max_members_ + 1);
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
        // Wide objects have many more keys, some escaped.
        if (max_members_ > 5 && pick(2))
            return fmt::format("\"k{}{}\"", pick(2) ? "\\t" : "", pick(50));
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
    int max_depth_, max_members_;
};

TEST(LogRawJson, RandomDocumentsMatchTheReaderAndWriter) {
    Gen gen(12345);
    for (int i = 0; i < 3000; ++i) {
        const std::string doc = gen.value(0);
        ASSERT_EQ(kept(doc), reference(doc)) << doc;
    }
    // Deeper ones: objects out of order inside objects in order inside objects out of
    // order, repeated keys whose values hold objects; and wider ones.
    Gen deep(777, 40);
    Gen wide(778, 3, 60);
    for (int i = 0; i < 300; ++i) {
        const std::string doc = deep.value(0);
        ASSERT_EQ(kept(doc), reference(doc)) << doc;
        const std::string many = wide.value(0);
        ASSERT_EQ(kept(many), reference(many)) << many;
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
