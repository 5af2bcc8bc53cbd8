/*
 * Fetches one page of log rows with a GET through the session API and turns the response into a
 * Page. Failures become CliErrors with an exit code. The link header gives the next cursor, an
 * x-tavro-log-meta header holding JSON gives the scan meta, and the body gives the rows.
 */
#include "logs/page.h"

#include <fmt/format.h>

#include "core/text.h"
#include "http/client.h"
#include "session/api.h"

namespace tavro::logs {

using session::Api;
using session::exit_for_status;

bool Page::partial() const {
    if (next_cursor) return true;
    if (!meta) return false;
    return json_bool(**meta, "/partial").value_or(false);
}

Exit exit_for(long status, const std::optional<std::string>& code) {
    // A 429 status, or an error code containing "quota" or "budget", means Budget; any other
    // failure takes its exit code from the status alone.
    if (status == 429) return Exit::Budget;
    if (code &&
        (code->find("quota") != std::string::npos || code->find("budget") != std::string::npos)) {
        return Exit::Budget;
    }
    return exit_for_status(status);
}

std::optional<std::string> link_cursor(std::string_view link) {
    constexpr std::string_view key = "cursor=";
    auto at = link.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = link.substr(at + key.size());
    if (auto next = rest.find(key); next != std::string_view::npos) rest = rest.substr(0, next);
    // The URL ends at its closing angle bracket: parameters after it (rel="next") and
    // further links are not part of the cursor.
    if (auto close = rest.find('>'); close != std::string_view::npos) rest = rest.substr(0, close);
    while (!rest.empty() && (rest.back() == '"' || rest.back() == '>')) rest.remove_suffix(1);
    // Traced on `</logs?cursor=abc&limit=5>; rel="next"`: the text after "cursor=" is cut at '>'
    // to `abc&limit=5`, has no trailing quote or bracket to strip, and is cut at '&' to `abc`.
    if (auto amp = rest.find('&'); amp != std::string_view::npos) rest = rest.substr(0, amp);
    return std::string(rest);
}

Rows rows_from_body(std::string&& body, Keep keep) {
    return Rows::from_body(std::move(body), keep);
}

namespace {

std::optional<std::string> header_text(const http::Response& r, std::string_view name) {
    auto v = r.header(name);
    if (!v || !visible_ascii(*v)) return std::nullopt;
    return v;
}

}  // namespace

Result<Page> get_log_page(const Api& api, std::string_view path, Keep keep) {
    TAVRO_TRY_ASSIGN(http::Response resp, api.exchange("GET", path));
    // A page whose body broke off is no page.
    if (resp.is_success() && !resp.body_error.empty()) {
        return fail(
            CliError::make(Exit::Network, fmt::format("request failed: {}", resp.body_error)));
    }

    if (!resp.is_success()) {
        session::ErrorReply error = session::read_error_reply(resp);
        return fail(CliError::make(exit_for(resp.status, error.code), std::move(error.message)));
    }

    Page page;
    if (auto link = header_text(resp, "link")) page.next_cursor = link_cursor(*link);
    if (auto meta = header_text(resp, "x-tavro-log-meta")) {
        // A meta header that does not parse as JSON is dropped, and the page then has no meta.
        if (auto doc = parse_json(*meta)) page.meta = std::move(*doc);
    }
    page.rows = rows_from_body(std::move(resp.body), keep);
    return page;
}

}  // namespace tavro::logs
