#pragma once
// The options that stand before (or beside) any command and apply to the whole run. The
// parsed command line (`Cli`, cli/cli.h) holds them; the session layer reads only these.
#include <optional>
#include <string>

namespace tavro::cli {

struct GlobalOptions {
    bool json = false;                   // --json: one JSON envelope (NDJSON for streams)
    std::optional<std::string> api;      // --api: the API base URL of this run
    std::optional<std::string> project;  // --project: present even when empty
    std::optional<std::string> app;      // -a/--app: present even when empty
};

}  // namespace tavro::cli
