#pragma once
// The published NDJSON log row: 18 snake_case members, whatever the API sent.
#include <string>

#include "core/json.h"

namespace tavro::logs {

// The published row as a new JSON object (members copied from `row`; null when absent).
Json json_row(const Json& row);

// Writes the compact text of json_row(row) to `out`, member by member straight from
// `row`, without building the object. Byte-identical to dump_compact(json_row(row)).
class RowWriter {
public:
    explicit RowWriter(std::string& out);
    ~RowWriter();
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    void write(const Json& row);

private:
    struct Impl;
    Impl* impl_;
};

}  // namespace tavro::logs
