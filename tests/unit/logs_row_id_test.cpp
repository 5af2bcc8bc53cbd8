// Rows matched by their "id": texts that stand for the same string match, whether the row
// keeps them canonical or as the reply has them.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/heap.h"
#include "logs/row_id.h"
#include "logs/rows.h"

namespace tavro::logs {
namespace {

// The id texts of a page's rows, with whether each is kept as written, in page order.
struct Ids {
    explicit Ids(std::string page) : rows(Rows::from_body(std::move(page))) {
        rows.for_each([this](const RowView& r) { views.push_back(r); });
    }
    Rows rows;
    std::vector<RowView> views;
};

TEST(LogRowId, TextsMatchByTheStringTheyStandFor) {
    // A byte that is no UTF-8, U+FFFD itself and its escape; then other strings.
    const Ids ids(
        "[{\"id\":\"\xff\"},{\"id\":\"\xEF\xBF\xBD\"},{\"id\":\"\\ufffd\"},{\"id\":\"\xc3\"},"
        "{\"id\":\"\xff\xff\"},{\"id\":\"a\\u00e9\\n\"},{\"id\":\"a\xc3\xa9\\n\"},{\"id\":\"b\"}]");
    ASSERT_EQ(ids.views.size(), 8u);
    const std::vector<int> same_as = {0, 0, 0, 0, 4, 5, 5, 7};
    for (std::size_t i = 0; i < ids.views.size(); ++i) {
        const std::string_view a = ids.views[i][Field::Id];
        for (std::size_t j = 0; j < ids.views.size(); ++j) {
            const std::string_view b = ids.views[j][Field::Id];
            const bool same = same_as[i] == same_as[j];
            EXPECT_EQ(same_string_text(a, b), same) << i << " " << j;
            if (same) {
                EXPECT_EQ(hash_string_text(a, ids.views[i].is_as_written(Field::Id)),
                          hash_string_text(b, ids.views[j].is_as_written(Field::Id)))
                    << i << " " << j;
            }
        }
    }
}

TEST(LogRowId, SeenIdsKeepALongIdOnceAsItCame) {
    // Three mebibytes of bytes that are no UTF-8 stand for nine of U+FFFD: the hash goes
    // over that text in pieces.
    constexpr std::size_t kBytes = 3 << 20;
    std::string replaced;
    for (std::size_t i = 0; i < kBytes; ++i) replaced += "\xEF\xBF\xBD";
    const Ids ids("[{\"id\":\"" + std::string(kBytes, '\xff') + "\"},{\"id\":\"" + replaced +
                  "\"},{\"id\":\"" + std::string(kBytes, '\xfe') + "x\"},{\"id\":1},{\"id\":1}]");
    ASSERT_EQ(ids.views.size(), 5u);
    ASSERT_TRUE(ids.views[0].is_as_written(Field::Id));
    SeenIds seen;
    const std::size_t before = test::heap_in_use();
    EXPECT_TRUE(seen.add(ids.views[0]));
    const std::size_t after = test::heap_in_use();
    EXPECT_LT(after > before ? after - before : 0, kBytes + (2u << 20));
    EXPECT_FALSE(seen.add(ids.views[1]));
    EXPECT_TRUE(seen.add(ids.views[2]));
    EXPECT_FALSE(seen.add(ids.views[2]));
    // An id that is no string matches nothing.
    EXPECT_TRUE(seen.add(ids.views[3]));
    EXPECT_TRUE(seen.add(ids.views[4]));
}

// Short ids by the hundred thousand: each is found again, plain or escaped, however often
// the index has grown, and each takes little more than its text.
TEST(LogRowId, SeenIdsHoldShortIdsInAFewBytesEach) {
    constexpr std::size_t kIds = 800'000;
    std::string plain = "[", escaped = "[";
    for (std::size_t i = 0; i < kIds; ++i) {
        const char* comma = i ? "," : "";
        plain += fmt::format(R"({}{{"id":"{}"}})", comma, i);
        // The first digit written as an escape.
        const std::string id = std::to_string(i);
        escaped +=
            fmt::format(R"({}{{"id":"\u00{:x}{}"}})", comma, static_cast<int>(id[0]), id.substr(1));
    }
    const Ids first(plain + "]"), again(escaped + "]");
    ASSERT_EQ(first.views.size(), kIds);
    SeenIds seen;
    const std::size_t before = test::heap_in_use();
    std::size_t texts = 0;
    for (const RowView& row : first.views) {
        EXPECT_TRUE(seen.add(row));
        texts += row[Field::Id].size();
    }
    const std::size_t after = test::heap_in_use();
    // The texts, and at most 32 bytes each beside them (they took about 70).
    EXPECT_LT(after - before, texts + 32 * kIds);
    std::size_t found = 0;
    for (const RowView& row : again.views) found += seen.add(row) ? 0 : 1;
    EXPECT_EQ(found, kIds);
    for (const RowView& row : first.views) EXPECT_FALSE(seen.add(row));
    const Ids other(R"([{"id":"800000"},{"id":"-1"},{"id":"01"}])");
    for (const RowView& row : other.views) EXPECT_TRUE(seen.add(row));
}

}  // namespace
}  // namespace tavro::logs
