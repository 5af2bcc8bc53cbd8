// Parsed documents are held to a memory budget counted as they are built: whatever the
// shape of the text, the count covers what the allocator really holds, and the reading
// stops before the count passes the budget.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "core/json.h"
#include "core/json_builder.h"
#include "harness/heap.h"

namespace tavro {
namespace {

// The share of the estimate that the heap really holds: the sanitizer's allocator counts
// the bytes asked for, without its own rounding; the C library's counts whole blocks, as
// the estimate does.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kRealShare = 0.5;
#else
constexpr double kRealShare = 0.98;
#endif
using test::heap_in_use;

// `count` copies of `item`, comma-separated between `open` and `close`.
std::string repeated(const std::string& open, const std::string& item, std::size_t count,
                     const std::string& close) {
    std::string text = open;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += ',';
        text += item;
    }
    return text + close;
}

std::string numbered(const std::string& open, const char* pattern, std::size_t count,
                     const std::string& close) {
    std::string text = open;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += ',';
        text += fmt::format(fmt::runtime(pattern), i);
    }
    return text + close;
}

// A deployment record as the platform sends it.
std::string release(std::size_t i) {
    return fmt::format(
        R"({{"id":"dep-{:08x}","version":{},"outcome":"succeeded","image":"registry.example.dev/shop/web:sha-{:012x}","createdBy":"ana@example.dev","createdAt":"2024-05-{:02}T12:00:00Z","spec":{{"replicas":{},"size":"small","port":8080}}}})",
        i * 2654435761u % 4294967296u, i + 1, i * 40503u, 1 + i % 28, 1 + i % 4);
}

TEST(JsonBudget, TheCountCoversWhatTheAllocatorHoldsWhateverTheShape) {
    struct Case {
        const char* shape;
        std::string text;
    };
    const std::string long_text(100, 'x');
    std::string releases = "[";
    for (std::size_t i = 0; i < 3000; ++i) releases += (i ? "," : "") + release(i);
    releases += "]";
    const Case cases[] = {
        {"empty objects", repeated("[", "{}", 50000, "]")},
        {"empty arrays", repeated("[", "[]", 50000, "]")},
        {"empty strings", repeated("[", "\"\"", 50000, "]")},
        {"numbers and literals", repeated("[", "0,-1,2.5,true,null", 15000, "]")},
        {"long strings", repeated("[", "\"" + long_text + "\"", 10000, "]")},
        {"short keys", numbered("{", R"("{}":0)", 30000, "}")},
        {"long keys", numbered("{", R"("a key longer than sixteen {}":{{}})", 15000, "}")},
        {"nested arrays", repeated("[", "[[0,1,2],[[]],[0]]", 15000, "]")},
        {"objects in objects", numbered("{", R"("k{}":{{"a":{{"b":[1]}},"c":"d"}})", 10000, "}")},
        {"deployment records", releases},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        std::size_t peak = 0;
        {
            const std::size_t before = heap_in_use();
            JsonBuilder builder(kMaxJsonDocumentBytes);
            ASSERT_TRUE(read_json(c.text, InvalidUtf8::Refuse, builder));
            const std::size_t held = heap_in_use() - before;
            const std::size_t counted = builder.cost();
            peak = builder.peak();
            // Never less than what is held (beyond the page rounding of a large block),
            // and not much more.
            EXPECT_LE(held, counted + counted / 100 + 16384) << "counted " << counted;
            EXPECT_GE(held, static_cast<std::size_t>(kRealShare * static_cast<double>(counted)))
                << "counted " << counted;
        }
        // The most counted on the way is enough; a byte less stops the reading.
        auto at_peak = parse_json(c.text, {.budget = peak});
        EXPECT_TRUE(at_peak.ok()) << at_peak.error();
        auto below = parse_json(c.text, {.budget = peak - 1});
        ASSERT_FALSE(below.ok());
        EXPECT_EQ(
            below.error(),
            fmt::format("document too large to hold in memory (more than {} bytes)", peak - 1));
    }
}

TEST(JsonBudget, TheDefaultHoldsAHundredThousandDeploymentRecords) {
    std::string text = "[";
    for (std::size_t i = 0; i < 100000; ++i) text += (i ? "," : "") + release(i);
    text += "]";
    auto doc = parse_json(text);
    ASSERT_TRUE(doc.ok()) << doc.error();
    ASSERT_EQ((*doc)->size(), 100000u);
    EXPECT_EQ((**doc)[99999]["version"], 100000);
}

TEST(JsonBudget, ARepeatedKeyKeepsTheLastValue) {
    auto doc = parse_json(
        R"({"a":[1,[2,{"x":"a string longer than sixteen"}]],"b":0,"a":{"c":"d"},"b":[]})");
    ASSERT_TRUE(doc.ok());
    EXPECT_EQ(**doc, Json::parse(R"({"a":{"c":"d"},"b":[]})"));
    // A document whose root is a scalar, and one whose reading fails halfway, leave
    // nothing behind (the sanitizer build checks for leaks).
    EXPECT_EQ(*parse_json("\"just a string longer than sixteen bytes\"").value(),
              "just a string longer than sixteen bytes");
    EXPECT_FALSE(parse_json(R"({"a":[{"b":["a string longer than sixteen",{}]}],"c":)").ok());
}

}  // namespace
}  // namespace tavro
