#pragma once
// The pure parts of the app commands: lines, request bodies and comparisons built from
// API replies and the manifest. The handlers around them only resolve, send and print.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "core/json.h"
#include "manifest/app_toml.h"

namespace tavro::views {

// `status`: the labelled lines for the app object.
std::vector<std::string> status_lines(const std::string& app, const Json& app_object);
// `releases`: one line per deployment record (none for a reply that is not an array).
std::vector<std::string> release_lines(const Json& reply);
// `runs`: one line per run record (none for a reply that is not an array).
std::vector<std::string> run_lines(const Json& reply);
// `open`: true for an http:// or https:// URL (scheme in any letter case).
bool browsable_url(const std::string& url);

// `run`: the command words without their leading run of "--".
Texts run_words(const Texts& command);
// `run`: {"spec": {"command": words, "image": image when given}}.
Json run_body(const Texts& words, const OptText& image);
// `rollback`: {"spec": {"toVersion": to or null}}.
Json rollback_body(const OptI64& to);

// `scale`: {"spec": {...}} with only what was asked for.
Json scale_body(const OptI64& replicas, const OptText& size);
// `sizes`: the table (header and six rows) and its JSON form.
std::vector<std::string> size_lines();
Json sizes_data();

// `validate`: the problem texts, in check order.
std::vector<std::string> manifest_problems(const AppToml& m);
// `diff`: the differences between the manifest and the app object, image first.
Json manifest_diff(const AppToml& m, const Json& app_object);
// `diff`: "~ {field}: local={} server={}" for one difference.
std::string diff_line(const Json& difference);

// `events`: the identity of an event, "{at}-{kind}".
std::string event_key(const Json& event);
// `events`: the human line, "{kind}  {message}".
std::string event_line(const Json& event);

// `doctor`: the host to look up for an https URL, or nothing for any other URL.
std::optional<std::string> dns_host(const std::string& url);

}  // namespace tavro::views
