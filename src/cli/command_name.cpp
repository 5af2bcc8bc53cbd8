/*
 * Maps a Cmd to its command name by looking up the index of the alternative it holds.
 */
#include "cli/cli.h"

namespace tavro {

const char* command_name(const Cmd& c) {
    // The order must follow Cmd's alternatives, since c.index() picks the entry; the static_assert
    // checks only the count.
    static constexpr const char* kNames[] = {
        "login",  "logout",   "whoami",   "configure-docker", "init",    "launch",   "deploy",
        "status", "logs",     "open",     "releases",         "rollback", "destroy", "validate",
        "diff",   "events",   "doctor",   "docs",             "sizes",   "scale",    "run",
        "runs",   "secrets",  "domains",  "projects",         "pg",      "upgrade",  "completions",
        "skill",  "credential-helper"};
    static_assert(std::size(kNames) == std::variant_size_v<Cmd>);
    return kNames[c.index()];
}

}  // namespace tavro
