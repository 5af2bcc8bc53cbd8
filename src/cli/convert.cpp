// From the parser's levels to the plain Cli value. Each level becomes the command struct
// whose kName is the level's name; each field is read back by its parse id with the kind
// its declaration gives it. A read that disagrees with the table is a programming error
// and stops the program.
#include "cli/convert.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/number.h"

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
    Reader(const Levels& levels, std::size_t depth, std::string& why)
        : levels_(levels), depth_(depth), level_(levels[depth]), why_(why) {}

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
        auto v = parse_i64(*t);
        if (!v) mismatch(id, "the value is not a checked integer");
        return *v;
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
    // The sub-command given below this level, as the alternative of V of that name;
    // nothing when none was given.
    template <class V>
    std::optional<V> optional_sub();
    // The same where the parser requires a sub-command.
    template <class V>
    V sub();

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
        auto v = parse_u64(*t);
        if (!v) mismatch(id, "the value is not a checked integer");
        return *v;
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

    const Levels& levels_;
    std::size_t depth_;
    const Level& level_;
    std::string& why_;
};

// How each command struct is filled from its level, in the order of the grammar table.
// A struct without fields needs no entry.

void fill(Reader& r, cmd::Login& c) {
    c = {r.opt_text("email"), r.flag("no_browser")};
}
void fill(Reader& r, cmd::ConfigureDocker& c) {
    c = {r.text("registry")};
}
void fill(Reader& r, cmd::Init& c) {
    c = {r.opt_text("name"), r.opt_text("image"), r.opt_i64("port"), r.text("kind")};
}
void fill(Reader& r, cmd::Launch& c) {
    c = {r.opt_text("name"), r.opt_text("image"), r.opt_i64("port"),
         r.text("kind"),     r.flag("detach"),    r.text("timeout")};
}
void fill(Reader& r, cmd::Deploy& c) {
    c = {r.opt_text("image"), r.flag("detach"), r.text("timeout")};
}

void fill(Reader& r, logs_cmd::Stats& c) {
    c = {r.size("buckets")};
}
void fill(Reader& r, logs_cmd::Sql& c) {
    c = {r.text("statement")};
}
void fill(Reader& r, cmd::Logs& c) {
    c.cmd = r.optional_sub<LogsCmd>();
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
}

void fill(Reader& r, cmd::Rollback& c) {
    c = {r.opt_i64("to")};
}
void fill(Reader& r, cmd::Destroy& c) {
    c = {r.flag("yes")};
}
void fill(Reader& r, cmd::Events& c) {
    c = {r.flag("follow")};
}
void fill(Reader& r, cmd::Docs& c) {
    c = {r.flag("full")};
}
void fill(Reader& r, cmd::Scale& c) {
    c = {r.opt_i64("replicas"), r.opt_text("size")};
}
void fill(Reader& r, cmd::Run& c) {
    c = {r.opt_text("image"), r.texts("command")};
}

void fill(Reader& r, secrets_cmd::Set& c) {
    c = {r.texts("pairs"), r.flag("stage")};
}
void fill(Reader& r, secrets_cmd::Unset& c) {
    c = {r.text("key"), r.flag("stage")};
}
void fill(Reader& r, secrets_cmd::Import& c) {
    c = {r.flag("stage")};
}
void fill(Reader& r, cmd::Secrets& c) {
    c = {r.sub<SecretsCmd>()};
}

void fill(Reader& r, domains_cmd::Add& c) {
    c = {r.text("host")};
}
void fill(Reader& r, domains_cmd::Remove& c) {
    c = {r.text("host")};
}
void fill(Reader& r, domains_cmd::Check& c) {
    c = {r.text("host")};
}
void fill(Reader& r, cmd::Domains& c) {
    c = {r.sub<DomainsCmd>()};
}

void fill(Reader& r, projects_cmd::Use& c) {
    c = {r.text("project")};
}
void fill(Reader& r, cmd::Projects& c) {
    c = {r.sub<ProjectsCmd>()};
}

void fill(Reader& r, pg_cmd::Create& c) {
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
}
void fill(Reader& r, pg_cmd::Failover& c) {
    c = {r.text("name"), r.text("state"), r.opt_u64("after")};
}
void fill(Reader& r, pg_cmd::Uri& c) {
    c = {r.text("name")};
}
void fill(Reader& r, pg_cmd::Attach& c) {
    c = {r.text("name")};
}
void fill(Reader& r, pg_cmd::Destroy& c) {
    c = {r.text("name"), r.flag("yes")};
}
void fill(Reader& r, cmd::Pg& c) {
    c = {r.sub<PgCmd>()};
}

void fill(Reader& r, cmd::Upgrade& c) {
    c = {r.flag("check"), r.opt_text("version"), r.flag("force")};
}
void fill(Reader& r, cmd::Completions& c) {
    c = {r.shell("shell")};
}
void fill(Reader& r, cmd::Skill& c) {
    c = {r.flag("install"), r.opt_text("dir")};
}
void fill(Reader& r, cmd::CredentialHelper& c) {
    c = {r.text("verb")};
}

// The alternative of V whose kName is the name of the command at `depth`, filled from
// that level; nothing (with `why` set) when V has no such alternative.
template <class V>
std::optional<V> read_named(const Levels& levels, std::size_t depth, std::string& why) {
    const std::string_view name = levels[depth].cmd->name;
    std::optional<V> result;
    auto read_if_named = [&]<class T>(std::type_identity<T>) {
        if (result || name != T::kName) return;
        T command{};
        if constexpr (!std::is_empty_v<T>) {
            Reader r(levels, depth, why);
            fill(r, command);
        }
        result.emplace(std::move(command));
    };
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (read_if_named(std::type_identity<std::variant_alternative_t<I, V>>{}), ...);
    }
    (std::make_index_sequence<std::variant_size_v<V>>{});
    if (!result && why.empty()) why = fmt::format("the subcommand '{}' wasn't recognized", name);
    return result;
}

template <class V>
std::optional<V> Reader::optional_sub() {
    if (depth_ + 1 >= levels_.size()) return std::nullopt;
    return read_named<V>(levels_, depth_ + 1, why_);
}

template <class V>
V Reader::sub() {
    std::optional<V> v = optional_sub<V>();
    if (v) return std::move(*v);
    if (why_.empty()) why_ = "a subcommand is required but one was not provided";
    return V{};
}

}  // namespace

Expected<Cli, std::string> convert(const Levels& levels) {
    std::string why;
    Reader r(levels, 0, why);
    Cli cli;
    cli.json = r.flag("json");
    cli.api_base = r.opt_text("api");
    cli.project = r.opt_text("project");
    cli.app = r.opt_text("app");
    cli.cmd = r.sub<Cmd>();
    if (!why.empty()) return Unexpected(std::move(why));
    return cli;
}

}  // namespace tavro::cli
