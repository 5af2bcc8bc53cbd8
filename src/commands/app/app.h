#pragma once
// The app commands: writing a manifest and deploying it (init, deploy, launch), reading an
// app (status, releases, runs, open, events, logs, doctor), changing it (rollback, scale,
// run, destroy, domains), checking the manifest (validate, diff) and the size catalog
// (sizes). Each handler takes its command with the Cli and the Output, and returns
// success or a CliError; handlers never print their own error.
//
// The pure parts live in `views`: lines, request bodies and comparisons built from API
// replies and the manifest. The handlers around them only resolve, send and print.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/command_line.h"
#include "core/expected.h"
#include "core/json.h"
#include "core/output.h"
#include "manifest/app_toml.h"

namespace tavro::commands {

// Writing the manifest and deploying it: init.cpp, deploy.cpp.
Result<void> run(const Cli& cli, const cmd::Init& c, Output& out);
Result<void> run(const Cli& cli, const cmd::Deploy& c, Output& out);
Result<void> run(const Cli& cli, const cmd::Launch& c, Output& out);
// Reading the app: inspect.cpp, logs.cpp, doctor.cpp.
Result<void> run(const Cli& cli, const cmd::Status& c, Output& out);
Result<void> run(const Cli& cli, const cmd::Releases& c, Output& out);
Result<void> run(const Cli& cli, const cmd::Runs& c, Output& out);
Result<void> run(const Cli& cli, const cmd::Open& c, Output& out);
Result<void> run(const Cli& cli, const cmd::Events& c, Output& out);
Result<void> run(const Cli& cli, const cmd::Logs& c, Output& out);
Result<void> run(const Cli& cli, const cmd::Doctor& c, Output& out);
// Changing the app: change.cpp, domains.cpp.
Result<void> run(const Cli& cli, const cmd::Rollback& c, Output& out);
Result<void> run(const Cli& cli, const cmd::Scale& c, Output& out);
Result<void> run(const Cli& cli, const cmd::Sizes& c, Output& out);
Result<void> run(const Cli& cli, const cmd::Run& c, Output& out);
Result<void> run(const Cli& cli, const cmd::Destroy& c, Output& out);
Result<void> run(const Cli& cli, const cmd::Domains& c, Output& out);
// Checking the manifest: manifest.cpp.
Result<void> run(const Cli& cli, const cmd::Validate& c, Output& out);
Result<void> run(const Cli& cli, const cmd::Diff& c, Output& out);

// The pause between two polls of `events --follow` and `logs --follow` (inspect.cpp): the
// lines written so far reach the reader, then the poll interval passes. Nobody reading
// stdout any more (its reader went away, whether or not anything was written since) is
// Failure (1) "stdout is closed; stopped following": polling on would never end. Output
// that failed for another reason (a full disk) is Failure (1) "could not write output:
// <reason>", as at the end of any command.
Result<void> pause_following(const Output& out);

namespace views {

// The human lines of the read-only commands, each written to `out` as it is made (so
// nothing in JSON mode); the texts of the reply are written where they stand, shown as
// write_shown makes them.
// `status`: the labelled lines for the app object.
void write_status(const Output& out, std::string_view app, const Json& app_object);
// `releases`: one line per deployment record (none for a reply that is not an array).
void write_releases(const Output& out, const Json& reply);
// `runs`: one line per run record (none for a reply that is not an array).
void write_runs(const Output& out, const Json& reply);
// `open`: true for an http:// or https:// URL (scheme in any letter case).
bool browsable_url(const std::string& url);

// `run`: the command words without their leading run of "--".
Texts run_words(const Texts& command);
// `run`: {"spec": {"command": words, "image": image when given}}.
Json run_body(const Texts& words, const OptText& image);
// `rollback`: {"spec": {"toVersion": to or null}}.
Json rollback_body(const OptI64& to);

// `sizes`: the table (header and six rows) and its JSON form.
std::vector<std::string> size_lines();
Json sizes_data();

// `validate`: the problem texts, in check order.
std::vector<std::string> manifest_problems(const manifest::AppToml& m);
// `diff`: the differences between the manifest and the app object, image first.
Json manifest_diff(const manifest::AppToml& m, const Json& app_object);
// `diff`: "~ {field}: local={} server={}" for one difference.
std::string diff_line(const Json& difference);

// `events`: the identity of an event, "{at}-{kind}".
std::string event_key(const Json& event);
// `events`: the human line, "{kind}  {message}".
void write_event(const Output& out, const Json& event);

// `doctor`: the host to look up for an https URL, or nothing for any other URL.
std::optional<std::string> dns_host(const std::string& url);

}  // namespace views

}  // namespace tavro::commands
