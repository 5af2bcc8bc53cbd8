// The log page reader: the bytes of a reply body to rows. Compared with the JSON reader
// and writer on the same body read as text (each invalid UTF-8 sequence as U+FFFD): the
// same rows, and of each the same members in the writer's form. Reading the rows in
// reverse gives them in reverse, and a copy of every row keeps them. (The JSON reader
// stops at a nesting depth that the page reader goes beyond: deeper bodies are compared
// with nothing.) Rows matched by their ids, as followed and as merged context windows,
// match a plain model over the strings the ids stand for.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "harness/log_reference.h"
#include "logs/context.h"
#include "logs/raw_json.h"
#include "logs/row_id.h"
#include "logs/rows.h"

using tavro::logs::Field;
using tavro::logs::Page;
using tavro::logs::Rows;
using tavro::logs::RowView;

namespace {

// Followed twice, and merged as the two windows of two hits that both answer the page.
void check_matched_by_id(const std::string& body, const Rows& rows,
                         const std::vector<std::string>& texts) {
    std::set<std::string> ids;
    struct Kept {
        std::int64_t created;
        std::string text;
    };
    std::vector<Kept> merged;
    tavro::logs::SeenIds seen;
    for (int pass = 0; pass < 2; ++pass) {
        std::size_t i = 0;
        rows.for_each([&](const RowView& row) {
            bool fresh = true;
            if (tavro::logs::raw_is_string(row[Field::Id])) {
                std::string id;
                tavro::logs::append_string_field(id, row, Field::Id);
                fresh = ids.insert(std::move(id)).second;
            }
            FUZZ_CHECK(seen.add(row) == fresh);
            if (fresh)
                merged.push_back(
                    {tavro::logs::raw_i64(row[Field::CreatedAt]).value_or(0), texts[i]});
            ++i;
        });
    }
    std::stable_sort(merged.begin(), merged.end(),
                     [](const Kept& a, const Kept& b) { return a.created > b.created; });
    std::vector<std::string> expected;
    for (Kept& k : merged) expected.push_back(std::move(k.text));

    Page hits;
    hits.rows.push_back(R"({"resourceId":"r","createdAt":1})");
    hits.rows.push_back(R"({"resourceId":"r","createdAt":2})");
    auto context = tavro::logs::fetch_context(
        [&body](std::string_view) -> tavro::Result<Page> {
            Page page;
            page.rows = Rows::from_body(std::string(body));
            return page;
        },
        tavro::logs::scope::App{"p", "a"}, hits, 10, tavro::logs::Filters{});
    FUZZ_CHECK(context.ok());
    FUZZ_CHECK(context->rows.texts() == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    const Rows rows = Rows::from_body(std::string(body));
    const std::vector<std::string> texts = rows.texts();
    FUZZ_CHECK(texts.size() == rows.size());
    if (tavro::test::within_reference_depth(body))
        FUZZ_CHECK(texts == tavro::test::log_rows_reference(body));

    std::size_t i = texts.size();
    Rows copy;
    rows.for_each_reversed([&](const RowView& row) {
        FUZZ_CHECK(i > 0);
        --i;
        copy.push_back(row);
    });
    FUZZ_CHECK(i == 0);
    const std::vector<std::string> back = copy.texts();
    FUZZ_CHECK(std::vector<std::string>(back.rbegin(), back.rend()) == texts);
    check_matched_by_id(body, rows, texts);
    return 0;
}
