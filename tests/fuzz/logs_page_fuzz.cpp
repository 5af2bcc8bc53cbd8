// The log page reader: the bytes of a reply body to rows. Compared with the JSON reader
// and writer on the same body read as text (each invalid UTF-8 sequence as U+FFFD): the
// same rows, and of each the same members in the writer's form. Reading the rows in
// reverse gives them in reverse, and a copy of every row keeps them. (The JSON reader
// stops at a nesting depth that the page reader goes beyond: deeper bodies are compared
// with nothing.)
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "harness/log_reference.h"
#include "logs/rows.h"

using tavro::logs::Rows;
using tavro::logs::RowView;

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
    return 0;
}
