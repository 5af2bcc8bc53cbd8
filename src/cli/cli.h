#pragma once
// The parsed command line: plain values owned by one Cli, read by the router and the
// command handlers and never changed by them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tavro {

using OptText = std::optional<std::string>;
using OptI64 = std::optional<std::int64_t>;
using OptU64 = std::optional<std::uint64_t>;
using Texts = std::vector<std::string>;

namespace logs_cmd {
struct Stats { std::size_t buckets = 60; };
struct Sql { std::string statement; };
}  // namespace logs_cmd
using LogsCmd = std::variant<logs_cmd::Stats, logs_cmd::Sql>;

namespace secrets_cmd {
struct List {};
struct Set { Texts pairs; bool stage = false; };
struct Unset { std::string key; bool stage = false; };
struct Import { bool stage = false; };
}  // namespace secrets_cmd
using SecretsCmd = std::variant<secrets_cmd::List, secrets_cmd::Set, secrets_cmd::Unset, secrets_cmd::Import>;

namespace domains_cmd {
struct List {};
struct Add { std::string host; };
struct Remove { std::string host; };
struct Check { std::string host; };
}  // namespace domains_cmd
using DomainsCmd = std::variant<domains_cmd::List, domains_cmd::Add, domains_cmd::Remove, domains_cmd::Check>;

namespace projects_cmd {
struct Use { std::string project; };
struct List {};
}  // namespace projects_cmd
using ProjectsCmd = std::variant<projects_cmd::Use, projects_cmd::List>;

namespace pg_cmd {
struct Create {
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
struct Failover { std::string name; std::string state; OptU64 after; };
struct List {};
struct Uri { std::string name; };
struct Attach { std::string name; };
struct Destroy { std::string name; bool yes = false; };
}  // namespace pg_cmd
using PgCmd = std::variant<pg_cmd::Create, pg_cmd::Failover, pg_cmd::List, pg_cmd::Uri, pg_cmd::Attach,
                           pg_cmd::Destroy>;

namespace cmd {
struct Login { OptText email; bool no_browser = false; };
struct Logout {};
struct Whoami {};
struct ConfigureDocker { std::string registry; };
struct Init { OptText name; OptText image; OptI64 port; std::string kind = "web"; };
struct Launch {
    OptText name;
    OptText image;
    OptI64 port;
    std::string kind = "web";
    bool detach = false;
    std::string timeout = "5m";
};
struct Deploy { OptText image; bool detach = false; std::string timeout = "5m"; };
struct Status {};
struct Logs {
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
struct Open {};
struct Releases {};
struct Rollback { OptI64 to; };
struct Destroy { bool yes = false; };
struct Validate {};
struct Diff {};
struct Events { bool follow = false; };
struct Doctor {};
struct Docs { bool full = false; };
struct Sizes {};
struct Scale { OptI64 replicas; OptText size; };
struct Run { OptText image; Texts command; };
struct Runs {};
struct Secrets { SecretsCmd cmd; };
struct Domains { DomainsCmd cmd; };
struct Projects { ProjectsCmd cmd; };
struct Pg { PgCmd cmd; };
struct Upgrade { bool check = false; OptText version; bool force = false; };
enum class Shell { Bash, Elvish, Fish, Powershell, Zsh };
struct Completions { Shell shell = Shell::Bash; };
struct Skill { bool install = false; OptText dir; };
struct CredentialHelper { std::string verb; };
}  // namespace cmd

// The 30 top-level commands, in declared order.
using Cmd = std::variant<cmd::Login, cmd::Logout, cmd::Whoami, cmd::ConfigureDocker, cmd::Init, cmd::Launch,
                         cmd::Deploy, cmd::Status, cmd::Logs, cmd::Open, cmd::Releases, cmd::Rollback,
                         cmd::Destroy, cmd::Validate, cmd::Diff, cmd::Events, cmd::Doctor, cmd::Docs,
                         cmd::Sizes, cmd::Scale, cmd::Run, cmd::Runs, cmd::Secrets, cmd::Domains,
                         cmd::Projects, cmd::Pg, cmd::Upgrade, cmd::Completions, cmd::Skill,
                         cmd::CredentialHelper>;

// The command's fixed name ("pg" also when typed as "db").
const char* command_name(const Cmd& c);

struct Cli {
    bool json = false;
    OptText api;
    OptText project;
    OptText app;
    Cmd cmd;
};

}  // namespace tavro
