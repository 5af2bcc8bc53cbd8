// The row store of a page: what it keeps of each row must be what the JSON reader and
// writer make of the same members, whatever the layout of the body.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/json.h"
#include "harness/log_reference.h"
#include "harness/small_stack.h"
#include "logs/rows.h"

namespace tavro::logs {
namespace {

std::vector<std::string> reversed(std::vector<std::string> v) {
    return {v.rbegin(), v.rend()};
}

std::vector<std::string> texts_reversed(const Rows& rows) {
    std::vector<std::string> all = rows.texts(), out;
    std::size_t i = all.size();
    rows.for_each_reversed([&](const RowView&) { out.push_back(all[--i]); });
    return out;
}

// Random pages: rows with field keys and others, repeated and escaped keys, values that
// the writer keeps as they are and values it rewrites, empty rows and no objects.
class PageGen {
  public:
    explicit PageGen(unsigned seed) : rnd_(seed) {}
    std::string page(int rows) {
        std::string s = "[";
        for (int i = 0; i < rows; ++i) s += (i ? "," : "") + ws() + row() + ws();
        return s + "]";
    }

  private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rnd_); }
    std::string ws() {
        static const char* spaces[] = {"", "", "", "", " ", "\n  "};
        return spaces[pick(6)];
    }
    std::string row() {
        switch (pick(8)) {
            case 0:
                return "{}";
            case 1:
                return pick(2) ? "[1,{\"id\":\"x\"}]" : "\"id\"";
            default:
                break;
        }
        std::string s = "{";
        const int n = pick(9);
        for (int i = 0; i < n; ++i)
            s += (i ? "," : "") + ws() + key() + ws() + ":" + ws() + value(0);
        return s + ws() + "}";
    }
    std::string key() {
        static const char* keys[] = {"\"id\"",         "\"createdAt\"", "\"message\"",
                                     "\"attributes\"", "\"level\"",     "\"severityNumber\"",
                                     "\"tsOrigin\"",   "\"other\"",     "\"\\u0069d\"",
                                     "\"x\""};
        return keys[pick(10)];
    }
    std::string value(int depth) {
        static const char* scalars[] = {
            "1",
            "-0",
            "12.50",
            "1e3",
            "0.5",
            "1700000000123456789",
            "18446744073709551616",
            "null",
            "true",
            "\"plain\"",
            "\"caf\\u00e9\"",
            "\"a\\/b\"",
            "\"tab\\there\"",
            "\"\\u001F\"",
            "\"é\"",
            "\"\\ud83d\\ude00\"",
        };
        if (depth > 2 || pick(4)) return scalars[pick(16)];
        if (pick(2)) return "[" + value(depth + 1) + "," + ws() + value(depth + 1) + "]";
        return "{\"b\":" + value(depth + 1) + "," + ws() + "\"a\":" + value(depth + 1) +
               (pick(2) ? ",\"b\":0" : "") + "}";
    }
    std::mt19937 rnd_;
};

TEST(LogRows, RandomPagesMatchTheReaderAndWriter) {
    PageGen gen(2024);
    for (int i = 0; i < 300; ++i) {
        // Past one block of rows now and then, so runs of empty rows cross block ends.
        const std::string page = gen.page(i % 10 == 0 ? 700 : i % 20);
        const Rows rows = Rows::from_body(std::string(page));
        const auto want = test::log_rows_reference(page);
        ASSERT_EQ(rows.size(), want.size()) << page;
        ASSERT_EQ(rows.texts(), want) << page;
        ASSERT_EQ(texts_reversed(rows), reversed(want)) << page;
        // A copy of every row into another store keeps the same texts.
        Rows copy;
        rows.for_each([&copy](const RowView& r) { copy.push_back(r); });
        ASSERT_EQ(copy.texts(), want) << page;
    }
}

TEST(LogRows, RepeatedKeysKeepTheLastValue) {
    const std::string page =
        R"([{"attributes":{"b":1,"a":2},"id":"x","attributes":{"d":1,"c":2},"message":"m","id":"y",)"
        R"("attributes":[1, 2],"level":"info"}, {"id":"z"}])";
    const Rows rows = Rows::from_body(std::string(page));
    EXPECT_EQ(rows.texts(), (std::vector<std::string>{
                                R"({"attributes":[1,2],"id":"y","level":"info","message":"m"})",
                                R"({"id":"z"})"}));
    EXPECT_EQ(rows.texts(), test::log_rows_reference(page));
}

// Kept for the human output, a row keeps only its scalars: a field whose last value is an
// object or array is no field of the row, whatever value the key had before.
TEST(LogRows, KeptScalarsOnlyTheLastValueOfAKeyCounts) {
    struct Case {
        const char* row;
        const char* all;      // what the row keeps of every value
        const char* scalars;  // of its scalars
    };
    const Case cases[] = {
        {R"({"message":"first","message":{"x":1}})", R"({"message":{"x":1}})", "{}"},
        {R"({"message":{"x":1},"message":"last"})", R"({"message":"last"})",
         R"({"message":"last"})"},
        {R"({"id":"a","id":[0],"createdAt":5000000000,"createdAt":{"n":1},"message":"m"})",
         R"({"createdAt":{"n":1},"id":[0],"message":"m"})", R"({"message":"m"})"},
        {R"({"id":"h","resourceId":"r1","createdAt":1,"resourceId":{"k":1}})",
         R"({"createdAt":1,"id":"h","resourceId":{"k":1}})", R"({"createdAt":1,"id":"h"})"},
        // Earlier values written out of the body (their text was not canonical) go too;
        // the ones that stay keep their texts.
        {R"({"level":"\u0041","message":"\u0042","level":[1],"stream":"\u0043"})",
         R"({"level":[1],"message":"B","stream":"C"})", R"({"message":"B","stream":"C"})"},
        {R"({"level":"\u0041","level":{},"message":"\u0042","level":"\u0044","message":[]})",
         R"({"level":"D","message":[]})", R"({"level":"D"})"},
        {R"({"attributes":"\u0041","attributes":{"b":1}})", R"({"attributes":{"b":1}})", "{}"},
    };
    std::string page = "[";
    std::vector<std::string> all, scalars;
    for (const Case& c : cases) {
        page += (page.size() > 1 ? "," : "") + std::string(c.row) + R"(,{"id":"after"})";
        all.insert(all.end(), {c.all, R"({"id":"after"})"});
        scalars.insert(scalars.end(), {c.scalars, R"({"id":"after"})"});
    }
    page += "]";
    EXPECT_EQ(Rows::from_body(std::string(page)).texts(), all);
    EXPECT_EQ(Rows::from_body(std::string(page), Keep::Scalars).texts(), scalars);
}

// Where the text of a field's object or array is kept: in the body when it is canonical
// there; written out in canonical form when it is not and is small; as the body has it
// when it is large, or when its canonical text would be longer.
TEST(LogRows, ObjectsAndArraysAreKeptWhereTheyCostLeast) {
    enum class At { Body, Side, AsWritten };
    const std::string large_canonical = R"({"a":")" + std::string(100'000, 'x') + R"("})";
    const std::string large_unordered = R"({"b":1,"a":")" + std::string(100'000, 'x') + R"("})";
    struct Case {
        std::string value;
        At at;
        std::string kept;
    };
    const std::vector<Case> cases = {
        {R"({"a":1,"b":[true,null,"x"]})", At::Body, R"({"a":1,"b":[true,null,"x"]})"},
        {"[]", At::Body, "[]"},
        // Written out only to find that its numbers were canonical.
        {R"({"a":0.5,"b":[1e+22]})", At::Body, R"({"a":0.5,"b":[1e+22]})"},
        {R"({"b":1,"a":2})", At::Side, R"({"a":2,"b":1})"},
        {R"({"a":{"d":[2, 1],"c":0}})", At::Side, R"({"a":{"c":0,"d":[2,1]}})"},
        {R"([2, {"b":1,"a":2,"b":3}])", At::Side, R"([2,{"a":2,"b":3}])"},
        {R"({ })", At::Side, "{}"},
        // A key whose text is not canonical, alone in its object.
        {R"({"\u0061":1})", At::Side, R"({"a":1})"},
        {R"([{"a\/":[]}])", At::Side, R"([{"a/":[]}])"},
        {R"({"\u0062":1,"a\n":[{"y":0.5,"x":"\/"}]})", At::Side,
         R"({"a\n":[{"x":"/","y":0.5}],"b":1})"},
        // Its canonical text is longer: 1e5 is 100000.0, a byte that is no UTF-8 three.
        {R"({"a":1e5})", At::AsWritten, R"({"a":1e5})"},
        {"[\"\xff\xff\"]", At::AsWritten, "[\"\xff\xff\"]"},
        {"{\"\xff\":1}", At::AsWritten, "{\"\xff\":1}"},
        {large_canonical, At::Body, large_canonical},
        {large_unordered, At::AsWritten, large_unordered},
    };
    std::string page = "[";
    for (const Case& c : cases)
        page += (page.size() > 1 ? "," : "") + std::string(R"({"attributes":)") + c.value + "}";
    page += "]";
    const std::vector<std::string> want = test::log_rows_reference(page);
    const std::string body = page;
    const char* const body_at = page.data();
    const Rows rows = Rows::from_body(std::move(page));
    std::size_t i = 0;
    rows.for_each([&](const RowView& r) {
        const std::string_view kept = r[Field::Attributes];
        const bool in_body = kept.data() >= body_at && kept.data() < body_at + body.size();
        const At at = r.is_as_written(Field::Attributes) ? At::AsWritten
                      : in_body                          ? At::Body
                                                         : At::Side;
        EXPECT_EQ(at, cases[i].at) << cases[i].value.substr(0, 40);
        EXPECT_EQ(kept, cases[i].kept) << cases[i].value.substr(0, 40);
        ++i;
    });
    EXPECT_EQ(rows.texts(), want);
    const std::string mixed =
        R"([{"id":"a","attributes":{"b":1},"message":[1],"level":"info"},{"attributes":{}},)"
        R"({"id":{"x":[{"b":1,"a":2}]}},[{"id":"n"}]])";
    EXPECT_EQ(Rows::from_body(std::string(mixed), Keep::Scalars).texts(),
              (std::vector<std::string>{R"({"id":"a","level":"info"})", "{}", "{}", "{}"}));
    EXPECT_TRUE(Rows::from_body(R"([{"id":"a","attributes":{"a":}}])", Keep::Scalars).empty());
}

TEST(LogRows, LongRunsOfRowsWithoutFields) {
    std::string page = "[";
    for (int i = 0; i < 1000; ++i)
        page += i == 0 ? "{}" : i % 333 == 0 ? R"(,{"id":")" + std::to_string(i) + "\"}" : ",[]";
    page += "]";
    const Rows rows = Rows::from_body(std::move(page));
    ASSERT_EQ(rows.size(), 1000u);
    std::vector<std::size_t> with_id;
    std::size_t n = 0;
    rows.for_each([&](const RowView& r) {
        if (!r.empty()) with_id.push_back(n);
        ++n;
    });
    EXPECT_EQ(with_id, (std::vector<std::size_t>{333, 666, 999}));
    std::string first;
    rows.for_each_reversed([&first](const RowView& r) {
        if (first.empty()) first = std::string(r[Field::Id]);
    });
    EXPECT_EQ(first, "\"999\"");
}

TEST(LogRows, BodiesThatAreNoPage) {
    for (const char* body :
         {"", "[", "[1] x", "{\"rows\":[]}", "[{\"id\":1,}]", "[\"\\ud800\"]", "[1e400]"}) {
        EXPECT_TRUE(Rows::from_body(body).empty()) << body;
    }
    // Invalid UTF-8 is read as text, one U+FFFD per invalid sequence, also in keys.
    const Rows rows =
        Rows::from_body("[{\"message\":\"a\xff\xc0\xaf\",\"i\xe9\":1,\"id\":\"\xf0\x9f\x98\"}]");
    EXPECT_EQ(
        rows.texts(),
        (std::vector<std::string>{
            "{\"id\":\"\xEF\xBF\xBD\",\"message\":\"a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"}"}));
    // Such a string is kept as it stands (its text would grow), whatever its field.
    rows.for_each([](const RowView& r) {
        EXPECT_EQ(r[Field::Message], "\"a\xff\xc0\xaf\"");
        EXPECT_TRUE(r.is_as_written(Field::Message));
        EXPECT_EQ(r[Field::Id], "\"\xf0\x9f\x98\"");
        EXPECT_TRUE(r.is_as_written(Field::Id));
    });
    // Invalid UTF-8 outside a string still spoils the page.
    EXPECT_TRUE(Rows::from_body("[1]\xff").empty());
    // Nesting: the page is one level, a row two; the reference reads up to its bound.
    const std::string page =
        "[{\"attributes\":" + std::string(126, '[') + std::string(126, ']') + "}]";
    EXPECT_EQ(Rows::from_body(std::string(page)).texts(), test::log_rows_reference(page));
}

TEST(LogRows, ADeepRowLosesNoRowOfItsPage) {
    ASSERT_TRUE(test::on_small_stack([] {
        constexpr std::size_t kLevels = 100'000;
        // Objects and arrays in turn, each object with its keys out of order and one twice.
        std::string in, out;
        for (std::size_t i = 0; i < kLevels; ++i) {
            in += i % 2 ? "[0, " : R"({"b":1,"x":)";
            out += i % 2 ? "[0," : R"({"a":{},"b":2,"x":)";
        }
        in += "\"\\u0041\"";
        out += "\"A\"";
        for (std::size_t i = kLevels; i-- > 0;) {
            in += i % 2 ? " ]" : R"(,"b":2,"a":{}})";
            out += i % 2 ? "]" : "}";
        }
        // Between ordinary rows: the deep value as a field, as another member, as a row.
        const std::string page = R"([{"id":"3","message":"after"},{"id":"2","attributes":)" + in +
                                 R"(,"other":)" + in + "},[" + in + R"(],{"id":"1"}])";
        const Rows rows = Rows::from_body(std::string(page));
        const std::vector<std::string> texts = rows.texts();
        ASSERT_EQ(texts.size(), 4u);
        EXPECT_EQ(texts[0], R"({"id":"3","message":"after"})");
        EXPECT_EQ(texts[1], R"({"attributes":)" + out + R"(,"id":"2"})");
        EXPECT_EQ(texts[2], "{}");
        EXPECT_EQ(texts[3], R"({"id":"1"})");
        // Cut short, the page is no page.
        EXPECT_TRUE(Rows::from_body(page.substr(0, page.size() - 1)).empty());
    }));
}

}  // namespace
}  // namespace tavro::logs
