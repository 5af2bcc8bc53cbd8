#pragma once
// The parsed command line: plain values owned by one Cli, read by the command handlers and
// never changed by them. Every command and sub-command struct carries its name in the
// grammar table as `kName`: the parse is converted to the struct of that name
// (cli/convert.cpp), and commands/entry.cpp hands the struct to the handler
// `run(cli, command, out)` declared by its family under commands/.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "cli/global_options.h"

namespace tavro::cli {

using OptText = std::optional<std::string>;
using OptI64 = std::optional<std::int64_t>;
using OptU64 = std::optional<std::uint64_t>;
using Texts = std::vector<std::string>;

namespace logs_cmd {
struct Stats {
    static constexpr const char* kName = "stats";
    std::size_t buckets = 60;
};
struct Sql {
    static constexpr const char* kName = "sql";
    std::string statement;
};
}  // namespace logs_cmd
using LogsCmd = std::variant<logs_cmd::Stats, logs_cmd::Sql>;

namespace secrets_cmd {
struct List {
    static constexpr const char* kName = "list";
};
struct Set {
    static constexpr const char* kName = "set";
    Texts pairs;
    bool stage = false;
};
struct Unset {
    static constexpr const char* kName = "unset";
    std::string key;
    bool stage = false;
};
struct Import {
    static constexpr const char* kName = "import";
    bool stage = false;
};
}  // namespace secrets_cmd
using SecretsCmd =
    std::variant<secrets_cmd::List, secrets_cmd::Set, secrets_cmd::Unset, secrets_cmd::Import>;

namespace domains_cmd {
struct List {
    static constexpr const char* kName = "list";
};
struct Add {
    static constexpr const char* kName = "add";
    std::string host;
};
struct Remove {
    static constexpr const char* kName = "remove";
    std::string host;
};
struct Check {
    static constexpr const char* kName = "check";
    std::string host;
};
}  // namespace domains_cmd
using DomainsCmd =
    std::variant<domains_cmd::List, domains_cmd::Add, domains_cmd::Remove, domains_cmd::Check>;

namespace projects_cmd {
struct Use {
    static constexpr const char* kName = "use";
    std::string project;
};
struct List {
    static constexpr const char* kName = "list";
};
}  // namespace projects_cmd
using ProjectsCmd = std::variant<projects_cmd::Use, projects_cmd::List>;

namespace pg_cmd {
struct Create {
    static constexpr const char* kName = "create";
    std::string name;
    std::string offering = "postgres";
    std::string plan = "dev";
    OptText network;
    Texts security_group;
    OptText topology;
    OptText persistence;
    OptText fsync;
    bool auto_failover = false;
    OptU64 failover_after;
    bool detach = false;
};
struct Failover {
    static constexpr const char* kName = "failover";
    std::string name;
    std::string state;
    OptU64 after;
};
struct List {
    static constexpr const char* kName = "list";
};
struct Uri {
    static constexpr const char* kName = "uri";
    std::string name;
};
struct Attach {
    static constexpr const char* kName = "attach";
    std::string name;
};
struct Destroy {
    static constexpr const char* kName = "destroy";
    std::string name;
    bool yes = false;
};
}  // namespace pg_cmd
using PgCmd = std::variant<pg_cmd::Create, pg_cmd::Failover, pg_cmd::List, pg_cmd::Uri,
                           pg_cmd::Attach, pg_cmd::Destroy>;

namespace cmd {
struct Login {
    static constexpr const char* kName = "login";
    OptText email;
    bool no_browser = false;
};
struct Logout {
    static constexpr const char* kName = "logout";
};
struct Whoami {
    static constexpr const char* kName = "whoami";
};
struct ConfigureDocker {
    static constexpr const char* kName = "configure-docker";
    std::string registry;
};
struct Init {
    static constexpr const char* kName = "init";
    OptText name;
    OptText image;
    OptI64 port;
    std::string kind = "web";
};
struct Launch {
    static constexpr const char* kName = "launch";
    OptText name;
    OptText image;
    OptI64 port;
    std::string kind = "web";
    bool detach = false;
    std::string timeout = "5m";
};
struct Deploy {
    static constexpr const char* kName = "deploy";
    OptText image;
    bool detach = false;
    std::string timeout = "5m";
};
struct Status {
    static constexpr const char* kName = "status";
};
struct Logs {
    static constexpr const char* kName = "logs";
    std::optional<LogsCmd> cmd;
    bool follow = false;
    bool no_follow = false;
    OptText since, until, level, source, stream, process, instance, q, context;
    bool all = false;
    OptText resource;
    bool platform = false;
    OptText node, component;
    std::int64_t limit = 200;
    OptText cursor;
    bool schema = false;
    bool no_color = false;
    bool utc = false;
};
struct Open {
    static constexpr const char* kName = "open";
};
struct Releases {
    static constexpr const char* kName = "releases";
};
struct Rollback {
    static constexpr const char* kName = "rollback";
    OptI64 to;
};
struct Destroy {
    static constexpr const char* kName = "destroy";
    bool yes = false;
};
struct Validate {
    static constexpr const char* kName = "validate";
};
struct Diff {
    static constexpr const char* kName = "diff";
};
struct Events {
    static constexpr const char* kName = "events";
    bool follow = false;
};
struct Doctor {
    static constexpr const char* kName = "doctor";
};
struct Docs {
    static constexpr const char* kName = "docs";
    bool full = false;
};
struct Sizes {
    static constexpr const char* kName = "sizes";
};
struct Scale {
    static constexpr const char* kName = "scale";
    OptI64 replicas;
    OptText size;
};
struct Run {
    static constexpr const char* kName = "run";
    OptText image;
    Texts command;
};
struct Runs {
    static constexpr const char* kName = "runs";
};
struct Secrets {
    static constexpr const char* kName = "secrets";
    SecretsCmd cmd;
};
struct Domains {
    static constexpr const char* kName = "domains";
    DomainsCmd cmd;
};
struct Projects {
    static constexpr const char* kName = "projects";
    ProjectsCmd cmd;
};
struct Pg {
    static constexpr const char* kName = "pg";
    PgCmd cmd;
};
struct Upgrade {
    static constexpr const char* kName = "upgrade";
    bool check = false;
    OptText version;
    bool force = false;
};
enum class Shell { Bash, Elvish, Fish, Powershell, Zsh };
struct Completions {
    static constexpr const char* kName = "completions";
    Shell shell = Shell::Bash;
};
struct Skill {
    static constexpr const char* kName = "skill";
    bool install = false;
    OptText dir;
};
struct CredentialHelper {
    static constexpr const char* kName = "credential-helper";
    std::string verb;
};
}  // namespace cmd

// The top-level commands, in the order of the grammar table.
using Cmd = std::variant<cmd::Login, cmd::Logout, cmd::Whoami, cmd::ConfigureDocker, cmd::Init,
                         cmd::Launch, cmd::Deploy, cmd::Status, cmd::Logs, cmd::Open, cmd::Releases,
                         cmd::Rollback, cmd::Destroy, cmd::Validate, cmd::Diff, cmd::Events,
                         cmd::Doctor, cmd::Docs, cmd::Sizes, cmd::Scale, cmd::Run, cmd::Runs,
                         cmd::Secrets, cmd::Domains, cmd::Projects, cmd::Pg, cmd::Upgrade,
                         cmd::Completions, cmd::Skill, cmd::CredentialHelper>;

// The command's fixed name ("pg" also when typed as "db").
inline const char* command_name(const Cmd& c) {
    return std::visit([](const auto& command) { return std::decay_t<decltype(command)>::kName; },
                      c);
}

// The global options, then the command.
struct Cli : GlobalOptions {
    Cmd cmd;
};

}  // namespace tavro::cli
