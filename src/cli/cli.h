/*
 * Each level of the command tree is a std::variant of command structs, so one command of a level
 * is held at a time. A command with sub-commands nests its level's variant in a member `cmd`, and
 * no kFields tuple lists that member. Cli joins the inherited GlobalOptions to the chosen
 * top-level Cmd, and command_name reads the held alternative's kName through std::visit. Commands
 * without arguments are empty tags that carry only kName.
 */
#pragma once
// The parsed command line: plain values owned by one Cli, read by the command handlers and
// never changed by them. Every command and sub-command struct carries its name in the
// grammar table as `kName` and, when it has arguments, lists them in `kFields`: one field
// per argument of its level in the grammar, each named by the argument's id
// (cli/field.h). A command's sub-command is its field `cmd`. The parse is converted to the
// struct of that name (cli/convert.cpp), and commands/entry.cpp hands the struct to the
// handler `run(cli, command, out)` declared by its family under commands/.
//
// A field has no default of its own: the conversion writes every field, with the grammar's
// default (the one the help shows) where the command line leaves a value out, else with
// the absence its type holds (`std::nullopt`, an empty list, `false`). A struct made
// elsewhere (a test's) sets the fields of the grammar's defaults itself.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include "cli/field.h"
#include "cli/global_options.h"

namespace tavro::cli {

using OptText = std::optional<std::string>;
using OptI64 = std::optional<std::int64_t>;
using OptU64 = std::optional<std::uint64_t>;
using Texts = std::vector<std::string>;

namespace logs_cmd {
// A sub-command of `logs`: Logs holds it, or Sql, through LogsCmd.
struct Stats {
    static constexpr const char* kName = "stats";
    // Has no member initializer, so a Stats built outside the conversion must set it before a
    // handler reads it.
    std::size_t buckets;
    static constexpr auto kFields = std::tuple{TAVRO_FIELD(Stats, buckets)};
};
struct Sql {
    static constexpr const char* kName = "sql";
    std::string statement;
    static constexpr auto kFields = std::tuple{TAVRO_FIELD(Sql, statement)};
};
}  // namespace logs_cmd
using LogsCmd = std::variant<logs_cmd::Stats, logs_cmd::Sql>;

namespace secrets_cmd {
// Carries only its name: a command without arguments declares no kFields.
struct List {
    static constexpr const char* kName = "list";
};
struct Set {
    static constexpr const char* kName = "set";
    Texts pairs;
    // The in-class false equals the absence the conversion writes for a flag left out, so a
    // hand-built Set that leaves stage alone matches one parsed without it.
    bool stage = false;
    static constexpr auto kFields = std::tuple{TAVRO_FIELD(Set, pairs), TAVRO_FIELD(Set, stage)};
};
struct Unset {
    static constexpr const char* kName = "unset";
    std::string key;
    bool stage = false;
    static constexpr auto kFields = std::tuple{TAVRO_FIELD(Unset, key), TAVRO_FIELD(Unset, stage)};
};
// Import has no positional, only the stage flag it shares with Set and Unset.
struct Import {
    static constexpr const char* kName = "import";
    bool stage = false;
    static constexpr auto kFields = std::tuple{TAVRO_FIELD(Import, stage)};
};
}  // namespace secrets_cmd
using SecretsCmd =
    std::variant<secrets_cmd::List, secrets_cmd::Set, secrets_cmd::Unset, secrets_cmd::Import>;

namespace domains_cmd {
struct List {
    static constexpr const char* kName = "list";
};
// Add, Remove and Check each take one host text and nothing else.
struct Add {
    static constexpr const char* kName = "add";
    std::string host;
    static constexpr auto kFields = std::tuple{TAVRO_FIELD(Add, host)};
};
struct Remove {
    static constexpr const char* kName = "remove";
    std::string host;
    static constexpr auto kFields = std::tuple{TAVRO_FIELD(Remove, host)};
};
struct Check {
    static constexpr const char* kName = "check";
    std::string host;
    static constexpr auto kFields = std::tuple{TAVRO_FIELD(Check, host)};
};
}  // namespace domains_cmd
using DomainsCmd =
    std::variant<domains_cmd::List, domains_cmd::Add, domains_cmd::Remove, domains_cmd::Check>;

namespace projects_cmd {
struct Use {
    static constexpr const char* kName = "use";
    std::string project;
    static constexpr auto kFields = std::tuple{TAVRO_FIELD(Use, project)};
};
struct List {
    static constexpr const char* kName = "list";
};
}  // namespace projects_cmd
using ProjectsCmd = std::variant<projects_cmd::Use, projects_cmd::List>;

namespace pg_cmd {
// Its three plain strings have no absence of their own, while every OptText stays std::nullopt
// when neither the command line nor the grammar gives a value.
struct Create {
    static constexpr const char* kName = "create";
    std::string name;
    std::string offering;
    std::string plan;
    OptText network;
    // Empty when no group is given.
    Texts security_group;
    OptText topology;
    OptText persistence;
    OptText fsync;
    bool auto_failover = false;
    // Optional, so a handler can tell an explicit 0 from no value; it is a separate field from the
    // auto_failover flag, and the struct ties neither one to the other.
    OptU64 failover_after;
    bool detach = false;
    static constexpr auto kFields =
        std::tuple{TAVRO_FIELD(Create, name),           TAVRO_FIELD(Create, offering),
                   TAVRO_FIELD(Create, plan),           TAVRO_FIELD(Create, network),
                   TAVRO_FIELD(Create, security_group), TAVRO_FIELD(Create, topology),
                   TAVRO_FIELD(Create, persistence),    TAVRO_FIELD(Create, fsync),
                   TAVRO_FIELD(Create, auto_failover),  TAVRO_FIELD(Create, failover_after),
                   TAVRO_FIELD(Create, detach)};
};
struct Failover {
    static constexpr const char* kName = "failover";
    std::string name;
    std::string state;
    // Same optional unsigned form as Create::failover_after: std::nullopt when not given.
    OptU64 after;
    static constexpr auto kFields = std::tuple{
        TAVRO_FIELD(Failover, name), TAVRO_FIELD(Failover, state), TAVRO_FIELD(Failover, after)};
};
struct List {
    static constexpr const char* kName = "list";
};
struct Uri {
    static constexpr const char* kName = "uri";
    std::string name;
    static constexpr auto kFields = std::tuple{TAVRO_FIELD(Uri, name)};
};
struct Attach {
    static constexpr const char* kName = "attach";
    std::string name;
    static constexpr auto kFields = std::tuple{TAVRO_FIELD(Attach, name)};
};
struct Destroy {
    static constexpr const char* kName = "destroy";
    std::string name;
    // Starts false here too, matching the conversion's absence for a flag left out.
    bool yes = false;
    static constexpr auto kFields =
        std::tuple{TAVRO_FIELD(Destroy, name), TAVRO_FIELD(Destroy, yes)};
};
}  // namespace pg_cmd
using PgCmd = std::variant<pg_cmd::Create, pg_cmd::Failover, pg_cmd::List, pg_cmd::Uri,
                           pg_cmd::Attach, pg_cmd::Destroy>;

namespace cmd {
struct Login {
    static constexpr const char* kName = "login";
    // std::nullopt when no email is given and the grammar has no default for it.
    OptText email;
    bool no_browser = false;
    static constexpr auto kFields =
        std::tuple{TAVRO_FIELD(Login, email), TAVRO_FIELD(Login, no_browser)};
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
    static constexpr auto kFields = std::tuple{TAVRO_FIELD(ConfigureDocker, registry)};
};
struct Init {
    static constexpr const char* kName = "init";
    OptText name;
    OptText image;
    // A signed 64-bit port, kept optional so that an absent port differs from any number given.
    OptI64 port;
    // Plain text, so the conversion always writes it: from the command line, or else from the
    // grammar's default.
    std::string kind;
    static constexpr auto kFields = std::tuple{TAVRO_FIELD(Init, name), TAVRO_FIELD(Init, image),
                                               TAVRO_FIELD(Init, port), TAVRO_FIELD(Init, kind)};
};
// Holds Init's four fields in the same order, then adds detach and timeout.
struct Launch {
    static constexpr const char* kName = "launch";
    OptText name;
    OptText image;
    OptI64 port;
    std::string kind;
    bool detach = false;
    // Kept as text, as in Deploy; nothing in this struct parses it.
    std::string timeout;
    static constexpr auto kFields = std::tuple{
        TAVRO_FIELD(Launch, name), TAVRO_FIELD(Launch, image),  TAVRO_FIELD(Launch, port),
        TAVRO_FIELD(Launch, kind), TAVRO_FIELD(Launch, detach), TAVRO_FIELD(Launch, timeout)};
};
struct Deploy {
    static constexpr const char* kName = "deploy";
    OptText image;
    bool detach = false;
    std::string timeout;
    static constexpr auto kFields = std::tuple{
        TAVRO_FIELD(Deploy, image), TAVRO_FIELD(Deploy, detach), TAVRO_FIELD(Deploy, timeout)};
};
struct Status {
    static constexpr const char* kName = "status";
};
struct Logs {
    static constexpr const char* kName = "logs";
    // std::nullopt when `logs` runs without a sub-command. Secrets, Domains, Projects and Pg hold
    // theirs without std::optional, so for them one is always chosen.
    std::optional<LogsCmd> cmd;
    bool follow = false;
    bool no_follow = false;
    // Each is std::nullopt unless the command line or the grammar's default gives it.
    OptText since, until, level, source, stream, process, instance, q, context;
    bool all = false;
    OptText resource;
    bool platform = false;
    OptText node, component;
    // Neither optional nor initialized: the conversion always writes it, with the grammar's
    // default where it is left out, and a Logs built elsewhere must set it.
    std::int64_t limit;
    OptText cursor;
    bool schema = false;
    bool no_color = false;
    bool utc = false;
    // Names every member except `cmd`, in declaration order; the sub-command reaches the handler
    // through the variant, not through kFields.
    static constexpr auto kFields = std::tuple{
        TAVRO_FIELD(Logs, follow),    TAVRO_FIELD(Logs, no_follow), TAVRO_FIELD(Logs, since),
        TAVRO_FIELD(Logs, until),     TAVRO_FIELD(Logs, level),     TAVRO_FIELD(Logs, source),
        TAVRO_FIELD(Logs, stream),    TAVRO_FIELD(Logs, process),   TAVRO_FIELD(Logs, instance),
        TAVRO_FIELD(Logs, q),         TAVRO_FIELD(Logs, context),   TAVRO_FIELD(Logs, all),
        TAVRO_FIELD(Logs, resource),  TAVRO_FIELD(Logs, platform),  TAVRO_FIELD(Logs, node),
        TAVRO_FIELD(Logs, component), TAVRO_FIELD(Logs, limit),     TAVRO_FIELD(Logs, cursor),
        TAVRO_FIELD(Logs, schema),    TAVRO_FIELD(Logs, no_color),  TAVRO_FIELD(Logs, utc)};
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
    static constexpr auto kFields = std::tuple{TAVRO_FIELD(Rollback, to)};
};
struct Destroy {
    static constexpr const char* kName = "destroy";
    bool yes = false;
    static constexpr auto kFields = std::tuple{TAVRO_FIELD(Destroy, yes)};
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
    static constexpr auto kFields = std::tuple{TAVRO_FIELD(Events, follow)};
};
struct Doctor {
    static constexpr const char* kName = "doctor";
};
struct Docs {
    static constexpr const char* kName = "docs";
    bool full = false;
    static constexpr auto kFields = std::tuple{TAVRO_FIELD(Docs, full)};
};
struct Sizes {
    static constexpr const char* kName = "sizes";
};
struct Scale {
    static constexpr const char* kName = "scale";
    // Both are optional, so a Scale can carry a replica count, a size, both or neither.
    OptI64 replicas;
    OptText size;
    static constexpr auto kFields =
        std::tuple{TAVRO_FIELD(Scale, replicas), TAVRO_FIELD(Scale, size)};
};
struct Run {
    static constexpr const char* kName = "run";
    OptText image;
    // A list of texts; empty when none is given.
    Texts command;
    static constexpr auto kFields = std::tuple{TAVRO_FIELD(Run, image), TAVRO_FIELD(Run, command)};
};
struct Runs {
    static constexpr const char* kName = "runs";
};
// No kFields: `secrets` takes no arguments of its own, only the sub-command chosen in `cmd`.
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
    static constexpr auto kFields = std::tuple{
        TAVRO_FIELD(Upgrade, check), TAVRO_FIELD(Upgrade, version), TAVRO_FIELD(Upgrade, force)};
};
// The shells a Completions command can hold.
enum class Shell { Bash, Elvish, Fish, Powershell, Zsh };
struct Completions {
    static constexpr const char* kName = "completions";
    // Initialized to Bash so that a hand-built Completions always names a shell.
    Shell shell = Shell::Bash;
    static constexpr auto kFields = std::tuple{TAVRO_FIELD(Completions, shell)};
};
struct Skill {
    static constexpr const char* kName = "skill";
    bool install = false;
    OptText dir;
    static constexpr auto kFields =
        std::tuple{TAVRO_FIELD(Skill, install), TAVRO_FIELD(Skill, dir)};
};
struct CredentialHelper {
    static constexpr const char* kName = "credential-helper";
    // The verb as typed; the struct does not check it against any list.
    std::string verb;
    static constexpr auto kFields = std::tuple{TAVRO_FIELD(CredentialHelper, verb)};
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
    // std::decay_t strips the const& of the visited reference, so kName is read from the
    // alternative's own type; every alternative of Cmd must therefore declare kName.
    return std::visit([](const auto& command) { return std::decay_t<decltype(command)>::kName; },
                      c);
}

// The global options, then the command.
struct Cli : GlobalOptions {
    // The chosen top-level command; like every `cmd`, it is left out of kFields.
    Cmd cmd;
    // Lists only the four global options inherited from GlobalOptions, by their member names in
    // this struct.
    static constexpr auto kFields = std::tuple{TAVRO_FIELD(Cli, json), TAVRO_FIELD(Cli, api),
                                               TAVRO_FIELD(Cli, project), TAVRO_FIELD(Cli, app)};
};

}  // namespace tavro::cli
