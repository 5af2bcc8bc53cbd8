#pragma once
// One page of log rows with its continuation cursor and scan meta, and the request
// that fetches it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/exit.h"
#include "core/expected.h"
#include "core/json.h"
#include "logs/rows.h"
#include "session/api.h"

namespace tavro::logs {

struct Page {
    // In the server's order (newest first).
    Rows rows;
    std::optional<std::string> next_cursor;
    // Held as a document read from outside is, so that freeing it takes no memory.
    std::optional<JsonDocument> meta;

    // A next cursor (even empty), or a scan meta object whose "partial" is true.
    bool partial() const;
};

// The exit code of a failed log-row request: the scan budget is Budget (9).
Exit exit_for(long status, const std::optional<std::string>& code);

// The cursor in a "link" header value, or nothing without "cursor=".
std::optional<std::string> link_cursor(std::string_view link);

// Reads a 2xx body: a JSON array gives the rows, anything else no rows. The page keeps
// the body (its rows refer to it), and of the rows' fields what `keep` says.
Rows rows_from_body(std::string&& body, Keep keep = Keep::All);

// GET `path` (from query_url) with the API's base and bearer token.
Result<Page> get_log_page(const session::Api& api, std::string_view path, Keep keep = Keep::All);

}  // namespace tavro::logs
