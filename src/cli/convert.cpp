// From the parser's levels to the plain Cli value. Each field is read back by its parse
// id with the kind its declaration gives it; a read that disagrees with the table is a
// programming error and stops the program.
#include "cli/convert.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

#include "cli/number.h"

namespace tavro::cli {

namespace {

[[noreturn]] void mismatch(std::string_view id, std::string_view reason) {
    std::fputs(
        fmt::format("Mismatch between definition and access of `{}`. {}\n", id, reason).c_str(),
        stderr);
    std::abort();
}

// Reads the values of one level. The first missing value is remembered in `why`.
class Reader {
  public:
    Reader(const Level& level, std::string& why) : level_(level), why_(why) {}

    bool flag(const char* id) {
        declared(id, Kind::Flag);
        return level_.find(id) != nullptr;
    }
    OptText opt_text(const char* id) { return value(id, Kind::Text); }
    std::string text(const char* id) { return required(id, value(id, Kind::Text)); }
    Texts texts(const char* id) {
        const Arg& a = declared(id, Kind::Text);
        if (!a.multiple) mismatch(id, "the argument takes one value, not a list");
        const Hit* h = level_.find(id);
        return h ? h->values : Texts{};
    }
    OptI64 opt_i64(const char* id) {
        OptText t = value(id, Kind::I64);
        if (!t) return std::nullopt;
        std::int64_t v = 0;
        if (!parse_i64(*t, v).empty()) mismatch(id, "the value is not a checked integer");
        return v;
    }
    std::int64_t i64(const char* id) {
        OptI64 v = opt_i64(id);
        return v ? *v : missing(id, std::int64_t{0});
    }
    OptU64 opt_u64(const char* id) { return unsigned_value(id, Kind::U64); }
    std::size_t size(const char* id) {
        OptU64 v = unsigned_value(id, Kind::Size);
        return v ? static_cast<std::size_t>(*v) : missing(id, std::size_t{0});
    }
    cmd::Shell shell(const char* id) {
        std::string t = required(id, value(id, Kind::Shell));
        for (std::size_t i = 0; i < std::size(kShellNames); ++i)
            if (t == kShellNames[i]) return static_cast<cmd::Shell>(i);
        return cmd::Shell::Bash;
    }

  private:
    const Arg& declared(std::string_view id, Kind kind) const {
        for (const Arg& a : level_.cmd->args) {
            if (id != a.id) continue;
            if (a.kind != kind) mismatch(id, "the value kind differs from the declared one");
            return a;
        }
        mismatch(id, fmt::format("`{}` declares no such argument", level_.cmd->name));
    }
    // The given value, else the declared default, else nothing.
    OptText value(const char* id, Kind kind) const {
        const Arg& a = declared(id, kind);
        if (a.multiple) mismatch(id, "the argument takes a list, not one value");
        if (const Hit* h = level_.find(id); h && !h->values.empty()) return h->values.front();
        if (a.default_text) return std::string(a.default_text);
        return std::nullopt;
    }
    OptU64 unsigned_value(const char* id, Kind kind) const {
        OptText t = value(id, kind);
        if (!t) return std::nullopt;
        std::uint64_t v = 0;
        if (!parse_u64(*t, v).empty()) mismatch(id, "the value is not a checked integer");
        return v;
    }
    template <class T>
    T missing(const char* id, T fallback) {
        if (why_.empty())
            why_ = fmt::format("the following required argument was not provided: {}", id);
        return fallback;
    }
    std::string required(const char* id, OptText v) {
        return v ? std::move(*v) : missing(id, std::string());
    }

    const Level& level_;
    std::string& why_;
};

LogsCmd logs_verb(const Level& level, std::string& why) {
    Reader r(level, why);
    if (std::string_view(level.cmd->name) == "stats") return logs_cmd::Stats{r.size("buckets")};
    return logs_cmd::Sql{r.text("statement")};
}

SecretsCmd secrets(const Level& level, std::string& why) {
    Reader r(level, why);
    std::string_view name = level.cmd->name;
    if (name == "set") return secrets_cmd::Set{r.texts("pairs"), r.flag("stage")};
    if (name == "unset") return secrets_cmd::Unset{r.text("key"), r.flag("stage")};
    if (name == "import") return secrets_cmd::Import{r.flag("stage")};
    return secrets_cmd::List{};
}

DomainsCmd domains(const Level& level, std::string& why) {
    Reader r(level, why);
    std::string_view name = level.cmd->name;
    if (name == "add") return domains_cmd::Add{r.text("host")};
    if (name == "remove") return domains_cmd::Remove{r.text("host")};
    if (name == "check") return domains_cmd::Check{r.text("host")};
    return domains_cmd::List{};
}

ProjectsCmd projects(const Level& level, std::string& why) {
    Reader r(level, why);
    if (std::string_view(level.cmd->name) == "use") return projects_cmd::Use{r.text("project")};
    return projects_cmd::List{};
}

PgCmd pg(const Level& level, std::string& why) {
    Reader r(level, why);
    std::string_view name = level.cmd->name;
    if (name == "create") {
        pg_cmd::Create c;
        c.name = r.text("name");
        c.offering = r.text("offering");
        c.plan = r.text("plan");
        c.network = r.opt_text("network");
        c.security_group = r.texts("security_group");
        c.topology = r.opt_text("topology");
        c.persistence = r.opt_text("persistence");
        c.fsync = r.opt_text("fsync");
        c.auto_failover = r.flag("auto_failover");
        c.failover_after = r.opt_u64("failover_after");
        c.detach = r.flag("detach");
        return c;
    }
    if (name == "failover")
        return pg_cmd::Failover{r.text("name"), r.text("state"), r.opt_u64("after")};
    if (name == "uri") return pg_cmd::Uri{r.text("name")};
    if (name == "attach") return pg_cmd::Attach{r.text("name")};
    if (name == "destroy") return pg_cmd::Destroy{r.text("name"), r.flag("yes")};
    return pg_cmd::List{};
}

cmd::Logs logs(const Levels& levels, std::string& why) {
    Reader r(levels[1], why);
    cmd::Logs c;
    if (levels.size() > 2) c.cmd = logs_verb(levels[2], why);
    c.follow = r.flag("follow");
    c.no_follow = r.flag("no_follow");
    c.since = r.opt_text("since");
    c.until = r.opt_text("until");
    c.level = r.opt_text("level");
    c.source = r.opt_text("source");
    c.stream = r.opt_text("stream");
    c.process = r.opt_text("process");
    c.instance = r.opt_text("instance");
    c.q = r.opt_text("q");
    c.context = r.opt_text("context");
    c.all = r.flag("all");
    c.resource = r.opt_text("resource");
    c.platform = r.flag("platform");
    c.node = r.opt_text("node");
    c.component = r.opt_text("component");
    c.limit = r.i64("limit");
    c.cursor = r.opt_text("cursor");
    c.schema = r.flag("schema");
    c.no_color = r.flag("no_color");
    c.utc = r.flag("utc");
    return c;
}

// The sub-command level of a group; the parser guarantees it exists.
const Level* sub_level(const Levels& levels, std::string& why) {
    if (levels.size() > 2) return &levels[2];
    if (why.empty()) why = "a subcommand is required but one was not provided";
    return nullptr;
}

std::optional<Cmd> command(const Levels& levels, std::string& why) {
    if (levels.size() < 2) {
        why = "a subcommand is required but one was not provided";
        return std::nullopt;
    }
    Reader r(levels[1], why);
    std::string_view name = levels[1].cmd->name;
    if (name == "login") return cmd::Login{r.opt_text("email"), r.flag("no_browser")};
    if (name == "logout") return cmd::Logout{};
    if (name == "whoami") return cmd::Whoami{};
    if (name == "configure-docker") return cmd::ConfigureDocker{r.text("registry")};
    if (name == "init")
        return cmd::Init{r.opt_text("name"), r.opt_text("image"), r.opt_i64("port"),
                         r.text("kind")};
    if (name == "launch") {
        return cmd::Launch{r.opt_text("name"), r.opt_text("image"), r.opt_i64("port"),
                           r.text("kind"),     r.flag("detach"),    r.text("timeout")};
    }
    if (name == "deploy")
        return cmd::Deploy{r.opt_text("image"), r.flag("detach"), r.text("timeout")};
    if (name == "status") return cmd::Status{};
    if (name == "logs") return logs(levels, why);
    if (name == "open") return cmd::Open{};
    if (name == "releases") return cmd::Releases{};
    if (name == "rollback") return cmd::Rollback{r.opt_i64("to")};
    if (name == "destroy") return cmd::Destroy{r.flag("yes")};
    if (name == "validate") return cmd::Validate{};
    if (name == "diff") return cmd::Diff{};
    if (name == "events") return cmd::Events{r.flag("follow")};
    if (name == "doctor") return cmd::Doctor{};
    if (name == "docs") return cmd::Docs{r.flag("full")};
    if (name == "sizes") return cmd::Sizes{};
    if (name == "scale") return cmd::Scale{r.opt_i64("replicas"), r.opt_text("size")};
    if (name == "run") return cmd::Run{r.opt_text("image"), r.texts("command")};
    if (name == "runs") return cmd::Runs{};
    if (name == "upgrade")
        return cmd::Upgrade{r.flag("check"), r.opt_text("version"), r.flag("force")};
    if (name == "completions") return cmd::Completions{r.shell("shell")};
    if (name == "skill") return cmd::Skill{r.flag("install"), r.opt_text("dir")};
    if (name == "credential-helper") return cmd::CredentialHelper{r.text("verb")};
    const Level* sub = sub_level(levels, why);
    if (!sub) return std::nullopt;
    if (name == "secrets") return cmd::Secrets{secrets(*sub, why)};
    if (name == "domains") return cmd::Domains{domains(*sub, why)};
    if (name == "projects") return cmd::Projects{projects(*sub, why)};
    if (name == "pg") return cmd::Pg{pg(*sub, why)};
    why = fmt::format("the subcommand '{}' wasn't recognized", name);
    return std::nullopt;
}

}  // namespace

std::optional<Cli> convert(const Levels& levels, std::string& why) {
    why.clear();
    Reader r(levels[0], why);
    Cli cli;
    cli.json = r.flag("json");
    cli.api = r.opt_text("api");
    cli.project = r.opt_text("project");
    cli.app = r.opt_text("app");
    std::optional<Cmd> c = command(levels, why);
    if (!c || !why.empty()) return std::nullopt;
    cli.cmd = std::move(*c);
    return cli;
}

}  // namespace tavro::cli
