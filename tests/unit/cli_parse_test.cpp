// Command lines the grammar accepts (with the values they yield) and rejects.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "cli/parse.h"

namespace tavro::cli {
namespace {

// Builds a full argument list with "tavro" as the program path in front of the given words.
std::vector<std::string> argv_of(std::initializer_list<const char*> words) {
    std::vector<std::string> args{"tavro"};
    for (const char* w : words) args.emplace_back(w);
    return args;
}

// Renders the words for trace and failure messages, each in brackets and separated by spaces, so
// empty words stay visible: {"a", ""} gives "[a] []".
std::string joined(std::initializer_list<const char*> words) {
    std::string s;
    for (const char* w : words) s += std::string(s.empty() ? "" : " ") + "[" + w + "]";
    return s;
}

// Parses the words and returns the Cli. A refusal is recorded as a non-fatal failure together with
// the parser's text. A default Cli is then returned, so the case's own check still runs and
// reports its mismatches against the defaults.
Cli accepted(std::initializer_list<const char*> words) {
    ParseOutcome out = parse_args(argv_of(words));
    if (auto* e = std::get_if<ParseExit>(&out)) {
        ADD_FAILURE() << joined(words) << " was refused:\n" << e->text;
        return Cli{};
    }
    return std::get<Cli>(out);
}

// Returns the command alternative T held by the Cli. On a mismatch it records a failure that names
// the command actually parsed, and returns a reference to a static default T, so the reference
// stays valid after the call.
template <class T>
const T& as(const Cli& cli) {
    static const T fallback{};
    const T* v = std::get_if<T>(&cli.cmd);
    if (!v) {
        ADD_FAILURE() << "unexpected command " << command_name(cli.cmd);
        return fallback;
    }
    return *v;
}

// Works like as(), but on the nested verb variant of a group command, such as the cmd member of
// cmd::Pg. A bare call whose result is unused only asserts which verb was chosen.
template <class T, class V>
const T& sub(const V& v) {
    static const T fallback{};
    const T* s = std::get_if<T>(&v);
    if (!s) {
        ADD_FAILURE() << "unexpected sub-command";
        return fallback;
    }
    return *s;
}

// One accepted command line and the checks to run on its parsed Cli.
struct Accepted {
    std::initializer_list<const char*> words;
    std::function<void(const Cli&)> check;
};

TEST(Parse, AcceptedCommandLinesYieldTheirValues) {
    const Accepted cases[] = {
        // Root and global options at any depth.
        {{"status", "--json"}, [](const Cli& c) { EXPECT_TRUE(c.json); as<cmd::Status>(c); }},
        {{"--json", "status"}, [](const Cli& c) { EXPECT_TRUE(c.json); }},
        {{"logs", "-a", "web"}, [](const Cli& c) { EXPECT_EQ(c.app, "web"); }},
        {{"-a", "web", "logs"}, [](const Cli& c) { EXPECT_EQ(c.app, "web"); }},
        {{"-aweb", "status"}, [](const Cli& c) { EXPECT_EQ(c.app, "web"); }},
        {{"status", "--app=web", "--api", "http://x"},
         [](const Cli& c) {
             // The attached --app=web form and global options given after the command both land in
             // the Cli. Options that were not given stay unset, including project, which is
             // optional, so the next cases can tell an empty project from no project.
             EXPECT_EQ(c.app, "web");
             EXPECT_EQ(c.api, "http://x");
             EXPECT_FALSE(c.json);
             EXPECT_FALSE(c.project);
         }},
        {{"--project", "", "status"}, [](const Cli& c) { EXPECT_EQ(c.project, ""); }},
        {{"--project=", "status"}, [](const Cli& c) { EXPECT_EQ(c.project, ""); }},
        {{"--project", "pröjekt-\xf0\x9f\x9a\x80", "status"},
         [](const Cli& c) { EXPECT_EQ(c.project, "pröjekt-\xf0\x9f\x9a\x80"); }},
        {{"logs", "stats", "--project", "p", "--json"},
         [](const Cli& c) {
             // Global options are accepted after a verb of logs as well.
             EXPECT_EQ(c.project, "p");
             EXPECT_TRUE(c.json);
         }},
        {{"db", "list"},
         [](const Cli& c) {
             // db is an alias of pg: it yields cmd::Pg, and command_name reports "pg", not the
             // word that was typed.
             sub<pg_cmd::List>(as<cmd::Pg>(c).cmd);
             EXPECT_STREQ(command_name(c.cmd), "pg");
         }},
        {{"credential-helper", "get"}, [](const Cli& c) { EXPECT_EQ(as<cmd::CredentialHelper>(c).verb, "get"); }},
        {{"credential-helper", "foo"}, [](const Cli& c) { EXPECT_EQ(as<cmd::CredentialHelper>(c).verb, "foo"); }},
        // Account and app commands.
        {{"login"},
         [](const Cli& c) {
             // Optional values that were not given stay empty, and flags stay false.
             EXPECT_FALSE(as<cmd::Login>(c).email);
             EXPECT_FALSE(as<cmd::Login>(c).no_browser);
         }},
        {{"login", "--email", "a@b", "--no-browser"},
         [](const Cli& c) {
             EXPECT_EQ(as<cmd::Login>(c).email, "a@b");
             EXPECT_TRUE(as<cmd::Login>(c).no_browser);
         }},
        {{"configure-docker"},
         [](const Cli& c) { EXPECT_EQ(as<cmd::ConfigureDocker>(c).registry, TAVRO_DEFAULT_REGISTRY); }},
        {{"init"},
         [](const Cli& c) {
             // kind defaults to "web", while name, image and port are optional and stay absent.
             const auto& v = as<cmd::Init>(c);
             EXPECT_FALSE(v.name);
             EXPECT_FALSE(v.image);
             EXPECT_FALSE(v.port);
             EXPECT_EQ(v.kind, "web");
         }},
        {{"init", "--port", "8080", "--name", "", "--kind", "worker"},
         [](const Cli& c) {
             // An empty --name is kept as present but empty. The port cases that follow give the
             // integer rules. The attached "--port=-1" takes a negative value, while a separate
             // "-1" is refused as a missing value. Leading zeros and a plus sign still mean
             // decimal, so "010" gives 10 and "+7" gives 7. The whole signed 64-bit range,
             // INT64_MIN to INT64_MAX, is accepted.
             EXPECT_EQ(as<cmd::Init>(c).port, 8080);
             EXPECT_EQ(as<cmd::Init>(c).name, "");
             EXPECT_EQ(as<cmd::Init>(c).kind, "worker");
         }},
        {{"init", "--port=-1"}, [](const Cli& c) { EXPECT_EQ(as<cmd::Init>(c).port, -1); }},
        {{"init", "--port", "010"}, [](const Cli& c) { EXPECT_EQ(as<cmd::Init>(c).port, 10); }},
        {{"init", "--port", "+7"}, [](const Cli& c) { EXPECT_EQ(as<cmd::Init>(c).port, 7); }},
        {{"init", "--port", "9223372036854775807"},
         [](const Cli& c) { EXPECT_EQ(as<cmd::Init>(c).port, INT64_MAX); }},
        {{"init", "--port=-9223372036854775808"},
         [](const Cli& c) { EXPECT_EQ(as<cmd::Init>(c).port, INT64_MIN); }},
        {{"launch"},
         [](const Cli& c) {
             // launch and deploy default their timeout to the text "5m" and detach to false;
             // launch also defaults kind to "web".
             EXPECT_FALSE(as<cmd::Launch>(c).detach);
             EXPECT_EQ(as<cmd::Launch>(c).timeout, "5m");
             EXPECT_EQ(as<cmd::Launch>(c).kind, "web");
         }},
        {{"deploy"},
         [](const Cli& c) {
             EXPECT_FALSE(as<cmd::Deploy>(c).detach);
             EXPECT_EQ(as<cmd::Deploy>(c).timeout, "5m");
         }},
        {{"deploy", "--timeout", "90", "--detach", "--image", "r/i:1"},
         [](const Cli& c) {
             // timeout stays text: "90" is kept as given, and the next case's "--timeout=" yields
             // an empty string. The one-line cases after it show that rollback takes zero, that -f
             // and --follow set the same field, and that "--replicas=-0" parses to 0.
             EXPECT_EQ(as<cmd::Deploy>(c).timeout, "90");
             EXPECT_TRUE(as<cmd::Deploy>(c).detach);
             EXPECT_EQ(as<cmd::Deploy>(c).image, "r/i:1");
         }},
        {{"deploy", "--timeout="}, [](const Cli& c) { EXPECT_EQ(as<cmd::Deploy>(c).timeout, ""); }},
        {{"rollback", "--to", "0"}, [](const Cli& c) { EXPECT_EQ(as<cmd::Rollback>(c).to, 0); }},
        {{"destroy"}, [](const Cli& c) { EXPECT_FALSE(as<cmd::Destroy>(c).yes); }},
        {{"destroy", "--yes"}, [](const Cli& c) { EXPECT_TRUE(as<cmd::Destroy>(c).yes); }},
        {{"events", "-f"}, [](const Cli& c) { EXPECT_TRUE(as<cmd::Events>(c).follow); }},
        {{"events", "--follow"}, [](const Cli& c) { EXPECT_TRUE(as<cmd::Events>(c).follow); }},
        {{"docs", "--full"}, [](const Cli& c) { EXPECT_TRUE(as<cmd::Docs>(c).full); }},
        {{"scale", "--replicas=-0"}, [](const Cli& c) { EXPECT_EQ(as<cmd::Scale>(c).replicas, 0); }},
        {{"scale", "--replicas=-3", "--size", "small-1"},
         [](const Cli& c) {
             // A negative replica count is accepted in the attached form.
             EXPECT_EQ(as<cmd::Scale>(c).replicas, -3);
             EXPECT_EQ(as<cmd::Scale>(c).size, "small-1");
         }},
        // The trailing words of run.
        {{"run", "--image", "REF", "--", "migrate", "--force"},
         [](const Cli& c) {
             // Everything after "--" goes to the command unchanged, including words that look like
             // options of run.
             EXPECT_EQ(as<cmd::Run>(c).image, "REF");
             EXPECT_EQ(as<cmd::Run>(c).command, (Texts{"migrate", "--force"}));
         }},
        {{"run", "echo", "--image", "x"},
         [](const Cli& c) {
             // The first positional word ends option parsing for run. The "--image x" after "echo"
             // therefore belongs to the command, and image stays absent.
             EXPECT_FALSE(as<cmd::Run>(c).image);
             EXPECT_EQ(as<cmd::Run>(c).command, (Texts{"echo", "--image", "x"}));
         }},
        {{"run", "--force", "now"},
         [](const Cli& c) { EXPECT_EQ(as<cmd::Run>(c).command, (Texts{"--force", "now"})); }},
        {{"run", "-x", "--json"},
         [](const Cli& c) {
             // A dash word that run does not know also begins the command, as "--force" does in
             // the case above. The "--json" after it is a command word and does not set the global
             // flag.
             EXPECT_EQ(as<cmd::Run>(c).command, (Texts{"-x", "--json"}));
             EXPECT_FALSE(c.json);
         }},
        {{"run", "echo", "--", "x"},
         [](const Cli& c) { EXPECT_EQ(as<cmd::Run>(c).command, (Texts{"echo", "--", "x"})); }},
        {{"run", "--json", "--", "--", "x"},
         [](const Cli& c) {
             // Options before "--" are still parsed, so --json is global here. Only the first "--"
             // is dropped as a separator; the second is kept. In "run echo -- x" above, the "--"
             // comes after the first word and is kept too.
             EXPECT_TRUE(c.json);
             EXPECT_EQ(as<cmd::Run>(c).command, (Texts{"--", "x"}));
         }},
        {{"run"},
         [](const Cli& c) {
             // With no words, run still parses and leaves the command empty. The cases that follow
             // show that "--" alone also leaves it empty, that help and version flags after the
             // first word are command words, and that a lone "-" is a word.
             EXPECT_FALSE(as<cmd::Run>(c).image);
             EXPECT_TRUE(as<cmd::Run>(c).command.empty());
         }},
        {{"run", "--"}, [](const Cli& c) { EXPECT_TRUE(as<cmd::Run>(c).command.empty()); }},
        {{"run", "ls", "-h", "--help", "-V"},
         [](const Cli& c) { EXPECT_EQ(as<cmd::Run>(c).command, (Texts{"ls", "-h", "--help", "-V"})); }},
        {{"run", "-"}, [](const Cli& c) { EXPECT_EQ(as<cmd::Run>(c).command, Texts{"-"}); }},
        // logs and its verbs.
        {{"logs"},
         [](const Cli& c) {
             // Bare logs chooses no verb: every flag is false, every optional filter is absent and
             // limit defaults to 200.
             const auto& l = as<cmd::Logs>(c);
             EXPECT_FALSE(l.cmd);
             EXPECT_FALSE(l.follow || l.no_follow || l.all || l.platform || l.schema || l.no_color || l.utc);
             EXPECT_FALSE(l.since || l.until || l.level || l.source || l.stream || l.process);
             EXPECT_FALSE(l.instance || l.q || l.context || l.resource || l.node || l.component || l.cursor);
             EXPECT_EQ(l.limit, 200);
         }},
        {{"logs", "stats"},
         [](const Cli& c) { EXPECT_EQ(sub<logs_cmd::Stats>(*as<cmd::Logs>(c).cmd).buckets, 60u); }},
        {{"logs", "stats", "--buckets", "0"},
         [](const Cli& c) { EXPECT_EQ(sub<logs_cmd::Stats>(*as<cmd::Logs>(c).cmd).buckets, 0u); }},
        {{"logs", "stats", "--buckets=+18446744073709551615"},
         [](const Cli& c) { EXPECT_EQ(sub<logs_cmd::Stats>(*as<cmd::Logs>(c).cmd).buckets, SIZE_MAX); }},
        {{"logs", "--limit=-5"}, [](const Cli& c) { EXPECT_EQ(as<cmd::Logs>(c).limit, -5); }},
        {{"logs", "sql", "SELECT 1"},
         [](const Cli& c) { EXPECT_EQ(sub<logs_cmd::Sql>(*as<cmd::Logs>(c).cmd).statement, "SELECT 1"); }},
        {{"logs", "sql", ""},
         [](const Cli& c) { EXPECT_EQ(sub<logs_cmd::Sql>(*as<cmd::Logs>(c).cmd).statement, ""); }},
        {{"logs", "sql", "x", "--since", "2h", "--limit", "5"},
         [](const Cli& c) {
             // Options such as --since and --limit still set the logs fields when they come after
             // the sql verb; the next case gives them before it. The cases above show that stats
             // defaults buckets to 60, accepts 0 and accepts a plus-signed maximum equal to
             // SIZE_MAX. They also show that --limit takes a negative attached value and that the
             // sql statement may be empty.
             EXPECT_EQ(as<cmd::Logs>(c).since, "2h");
             EXPECT_EQ(as<cmd::Logs>(c).limit, 5);
             EXPECT_EQ(sub<logs_cmd::Sql>(*as<cmd::Logs>(c).cmd).statement, "x");
         }},
        {{"logs", "--since", "2h", "--limit", "5", "sql", "x"},
         [](const Cli& c) {
             EXPECT_EQ(as<cmd::Logs>(c).since, "2h");
             EXPECT_EQ(as<cmd::Logs>(c).limit, 5);
         }},
        {{"logs", "--schema", "stats"},
         [](const Cli& c) {
             // --schema is accepted before the stats verb, but the rejection list refuses it after
             // stats. The same holds for -f, so only some logs options may follow a verb.
             EXPECT_TRUE(as<cmd::Logs>(c).schema);
             sub<logs_cmd::Stats>(*as<cmd::Logs>(c).cmd);
         }},
        {{"logs", "-f", "--since", "1h"},
         [](const Cli& c) {
             EXPECT_TRUE(as<cmd::Logs>(c).follow);
             EXPECT_EQ(as<cmd::Logs>(c).since, "1h");
         }},
        {{"logs", "--platform", "--node", "nodeA", "--component", "vmm"},
         [](const Cli& c) {
             // The platform filters are accepted together with --platform, unlike --process and
             // --instance, which the rejection list refuses alongside it.
             EXPECT_TRUE(as<cmd::Logs>(c).platform);
             EXPECT_EQ(as<cmd::Logs>(c).node, "nodeA");
             EXPECT_EQ(as<cmd::Logs>(c).component, "vmm");
         }},
        {{"logs", "--platform", "--resource", "pod-1"},
         [](const Cli& c) { EXPECT_EQ(as<cmd::Logs>(c).resource, "pod-1"); }},
        {{"logs", "-q", "timeout", "--context", "30s"},
         [](const Cli& c) {
             EXPECT_EQ(as<cmd::Logs>(c).q, "timeout");
             EXPECT_EQ(as<cmd::Logs>(c).context, "30s");
         }},
        {{"logs", "--query", "timeout"}, [](const Cli& c) { EXPECT_EQ(as<cmd::Logs>(c).q, "timeout"); }},
        {{"logs", "-fq", "x"},
         [](const Cli& c) {
             // "-fq x" is a cluster: -f is a flag, and the value-taking option at the cluster's
             // end takes its value from the next word.
             EXPECT_TRUE(as<cmd::Logs>(c).follow);
             EXPECT_EQ(as<cmd::Logs>(c).q, "x");
         }},
        {{"logs", "--since", ""}, [](const Cli& c) { EXPECT_EQ(as<cmd::Logs>(c).since, ""); }},
        {{"logs", "stats", "--all", "--utc", "--no-color"},
         [](const Cli& c) {
             // --all, --utc and --no-color are among the logs options that a verb still accepts
             // after it.
             EXPECT_TRUE(as<cmd::Logs>(c).all);
             EXPECT_TRUE(as<cmd::Logs>(c).utc);
             EXPECT_TRUE(as<cmd::Logs>(c).no_color);
         }},
        // secrets, domains, projects.
        {{"secrets", "list"}, [](const Cli& c) { sub<secrets_cmd::List>(as<cmd::Secrets>(c).cmd); }},
        {{"secrets", "set", "A=1", "B=2"},
         [](const Cli& c) {
             // set collects every following word as a pair, and stage stays false.
             const auto& s = sub<secrets_cmd::Set>(as<cmd::Secrets>(c).cmd);
             EXPECT_EQ(s.pairs, (Texts{"A=1", "B=2"}));
             EXPECT_FALSE(s.stage);
         }},
        {{"secrets", "set", "--stage", "A=1"},
         [](const Cli& c) { EXPECT_TRUE(sub<secrets_cmd::Set>(as<cmd::Secrets>(c).cmd).stage); }},
        {{"secrets", "set", "A=1", "--stage", "B=2"},
         [](const Cli& c) {
             // A flag between the pairs does not end the list. The cases that follow show that the
             // parser does not check the KEY=VALUE shape, since "foo" is taken. They also show
             // that "--" lets a pair start with a dash, and that a global option may follow the
             // pairs.
             const auto& s = sub<secrets_cmd::Set>(as<cmd::Secrets>(c).cmd);
             EXPECT_EQ(s.pairs, (Texts{"A=1", "B=2"}));
             EXPECT_TRUE(s.stage);
         }},
        {{"secrets", "set", "foo"},
         [](const Cli& c) { EXPECT_EQ(sub<secrets_cmd::Set>(as<cmd::Secrets>(c).cmd).pairs, Texts{"foo"}); }},
        {{"secrets", "set", "--", "-X=1"},
         [](const Cli& c) { EXPECT_EQ(sub<secrets_cmd::Set>(as<cmd::Secrets>(c).cmd).pairs, Texts{"-X=1"}); }},
        {{"secrets", "set", "A=1", "--project", "p"}, [](const Cli& c) { EXPECT_EQ(c.project, "p"); }},
        {{"secrets", "unset", "A", "--stage"},
         [](const Cli& c) {
             // unset takes exactly one key and a flag after it; the rejection list refuses a
             // second key.
             EXPECT_EQ(sub<secrets_cmd::Unset>(as<cmd::Secrets>(c).cmd).key, "A");
             EXPECT_TRUE(sub<secrets_cmd::Unset>(as<cmd::Secrets>(c).cmd).stage);
         }},
        {{"secrets", "import", "--stage"},
         [](const Cli& c) { EXPECT_TRUE(sub<secrets_cmd::Import>(as<cmd::Secrets>(c).cmd).stage); }},
        {{"domains", "add", "example-host"},
         [](const Cli& c) { EXPECT_EQ(sub<domains_cmd::Add>(as<cmd::Domains>(c).cmd).host, "example-host"); }},
        {{"domains", "remove", "h"},
         [](const Cli& c) { EXPECT_EQ(sub<domains_cmd::Remove>(as<cmd::Domains>(c).cmd).host, "h"); }},
        {{"domains", "check", "h"},
         [](const Cli& c) { EXPECT_EQ(sub<domains_cmd::Check>(as<cmd::Domains>(c).cmd).host, "h"); }},
        {{"domains", "list"}, [](const Cli& c) { sub<domains_cmd::List>(as<cmd::Domains>(c).cmd); }},
        {{"projects", "use", "p1"},
         [](const Cli& c) { EXPECT_EQ(sub<projects_cmd::Use>(as<cmd::Projects>(c).cmd).project, "p1"); }},
        {{"projects", "use", ""},
         [](const Cli& c) { EXPECT_EQ(sub<projects_cmd::Use>(as<cmd::Projects>(c).cmd).project, ""); }},
        {{"projects", "list"}, [](const Cli& c) { sub<projects_cmd::List>(as<cmd::Projects>(c).cmd); }},
        // pg / db.
        {{"db", "create", "shop"},
         [](const Cli& c) {
             // Defaults of pg create: offering "postgres", plan "dev", an empty security-group
             // list, and no optional setting or flag.
             const auto& p = sub<pg_cmd::Create>(as<cmd::Pg>(c).cmd);
             EXPECT_EQ(p.name, "shop");
             EXPECT_EQ(p.offering, "postgres");
             EXPECT_EQ(p.plan, "dev");
             EXPECT_FALSE(p.network || p.topology || p.persistence || p.fsync || p.failover_after);
             EXPECT_TRUE(p.security_group.empty());
             EXPECT_FALSE(p.auto_failover || p.detach);
         }},
        {{"pg", "create", "s", "--security-group", "a", "--security-group", "b,c", "--topology", "triple",
          "--failover-after", "0", "--auto-failover", "--detach", "--offering", "valkey", "--plan", "p",
          "--network", "n", "--persistence", "aof", "--fsync", "no"},
         [](const Cli& c) {
             // Repeated --security-group values are appended in order, and a comma does not split
             // a value, so "b,c" stays one entry. --failover-after accepts 0.
             const auto& p = sub<pg_cmd::Create>(as<cmd::Pg>(c).cmd);
             EXPECT_EQ(p.security_group, (Texts{"a", "b,c"}));
             EXPECT_EQ(p.topology, "triple");
             EXPECT_EQ(p.failover_after, 0u);
             EXPECT_TRUE(p.auto_failover && p.detach);
             EXPECT_EQ(p.offering, "valkey");
             EXPECT_EQ(p.plan, "p");
             EXPECT_EQ(p.network, "n");
             EXPECT_EQ(p.persistence, "aof");
             EXPECT_EQ(p.fsync, "no");
         }},
        {{"pg", "failover", "shop", "on", "--after", "30"},
         [](const Cli& c) {
             // failover takes the name and the state as positionals, and --after is unsigned. The
             // next case accepts 18446744073709551615, which is UINT64_MAX.
             const auto& p = sub<pg_cmd::Failover>(as<cmd::Pg>(c).cmd);
             EXPECT_EQ(p.name, "shop");
             EXPECT_EQ(p.state, "on");
             EXPECT_EQ(p.after, 30u);
         }},
        {{"pg", "failover", "shop", "off", "--after", "18446744073709551615"},
         [](const Cli& c) { EXPECT_EQ(sub<pg_cmd::Failover>(as<cmd::Pg>(c).cmd).after, UINT64_MAX); }},
        {{"pg", "uri", "x"}, [](const Cli& c) { EXPECT_EQ(sub<pg_cmd::Uri>(as<cmd::Pg>(c).cmd).name, "x"); }},
        {{"pg", "attach", "x"}, [](const Cli& c) { EXPECT_EQ(sub<pg_cmd::Attach>(as<cmd::Pg>(c).cmd).name, "x"); }},
        {{"pg", "destroy", "shop"}, [](const Cli& c) { EXPECT_FALSE(sub<pg_cmd::Destroy>(as<cmd::Pg>(c).cmd).yes); }},
        {{"pg", "destroy", "shop", "--yes"},
         [](const Cli& c) { EXPECT_TRUE(sub<pg_cmd::Destroy>(as<cmd::Pg>(c).cmd).yes); }},
        // Maintenance commands.
        {{"upgrade"},
         [](const Cli& c) {
             // upgrade has its own --version option, which takes a value and is separate from the
             // root version flag. When it is not given, version stays absent.
             EXPECT_FALSE(as<cmd::Upgrade>(c).check || as<cmd::Upgrade>(c).force);
             EXPECT_FALSE(as<cmd::Upgrade>(c).version);
         }},
        {{"upgrade", "--check", "--version", "1.2.3", "--force"},
         [](const Cli& c) {
             EXPECT_TRUE(as<cmd::Upgrade>(c).check && as<cmd::Upgrade>(c).force);
             EXPECT_EQ(as<cmd::Upgrade>(c).version, "1.2.3");
         }},
        {{"upgrade", "--version", "0.2.0"}, [](const Cli& c) { EXPECT_EQ(as<cmd::Upgrade>(c).version, "0.2.0"); }},
        {{"completions", "zsh"}, [](const Cli& c) { EXPECT_EQ(as<cmd::Completions>(c).shell, cmd::Shell::Zsh); }},
        {{"completions", "powershell"},
         [](const Cli& c) { EXPECT_EQ(as<cmd::Completions>(c).shell, cmd::Shell::Powershell); }},
        {{"completions", "elvish"}, [](const Cli& c) { EXPECT_EQ(as<cmd::Completions>(c).shell, cmd::Shell::Elvish); }},
        {{"skill"},
         [](const Cli& c) {
             // skill defaults to install false and dir absent; --dir sets only dir.
             EXPECT_FALSE(as<cmd::Skill>(c).install);
             EXPECT_FALSE(as<cmd::Skill>(c).dir);
         }},
        {{"skill", "--dir", "out"},
         [](const Cli& c) {
             EXPECT_FALSE(as<cmd::Skill>(c).install);
             EXPECT_EQ(as<cmd::Skill>(c).dir, "out");
         }},
    };
    // Each case is parsed afresh and checked, and SCOPED_TRACE adds the bracketed words to every
    // failure message.
    for (const Accepted& a : cases) {
        SCOPED_TRACE(joined(a.words));
        a.check(accepted(a.words));
    }
}

struct Rejected {
    std::initializer_list<const char*> words;
    // Only has to occur somewhere in the error text, so a case can pin a whole phrase or only a
    // key word.
    const char* message;  // a part of the error text
};

// The cases include a group without a verb and names that are case-sensitive ("Stats", "Zsh").
// Value options do not take a following dash word as their value. Integers allow only decimal
// digits with an optional sign, and values just past the 64-bit bounds are reported as "too large"
// or "too small". Flags refuse any attached value, even an empty one. A repeat is refused even
// when two spellings of one option are mixed.
TEST(Parse, RejectedCommandLinesAreUsageErrorsOnStderr) {
    // For logs, conflicting options are refused in either order and across the verb. An option
    // given both before and after a verb counts as a repeat, and a verb refuses options it does
    // not take. Unsigned options refuse an attached "-1" as an invalid value and a separate "-1"
    // as a missing value.
    const Rejected cases[] = {
        {{"--json"}, "'tavro' requires a subcommand"},
        {{"secrets", "--json"}, "'tavro secrets' requires a subcommand"},
        {{"pg", "-a", "x"}, "'tavro pg' requires a subcommand"},
        {{"nope"}, "unrecognized subcommand 'nope'"},
        {{"secrets", "show"}, "unrecognized subcommand 'show'"},
        {{"logs", "Stats"}, "unrecognized subcommand 'Stats'"},
        {{"status", "extra"}, "unexpected argument 'extra' found"},
        {{"status", "--bogus"}, "unexpected argument '--bogus' found"},
        {{"status", "-x"}, "unexpected argument '-x' found"},
        {{"status", "-V"}, "unexpected argument '-V' found"},
        {{"status", "--version"}, "unexpected argument '--version' found"},
        {{"--project", "--json", "status"}, "a value is required for '--project <PROJECT>'"},
        {{"status", "--project"}, "a value is required for '--project <PROJECT>'"},
        {{"status", "-a"}, "a value is required for '--app <APP>'"},
        {{"init", "--port", "-1"}, "a value is required for '--port <PORT>'"},
        {{"init", "--port", "abc"}, "invalid value 'abc' for '--port <PORT>'"},
        {{"init", "--port", "0x10"}, "invalid value '0x10'"},
        {{"init", "--port", "1e3"}, "invalid value '1e3'"},
        {{"init", "--port", " 1"}, "invalid value ' 1'"},
        {{"init", "--port", ""}, "invalid value ''"},
        {{"init", "--port", "9223372036854775808"}, "too large"},
        {{"init", "--port=-9223372036854775809"}, "too small"},
        {{"scale", "--replicas", "1.5"}, "invalid value '1.5'"},
        {{"rollback", "--to", "x"}, "invalid value 'x' for '--to <TO>'"},
        {{"destroy", "--yes=true"}, "unexpected value 'true' for '--yes'"},
        {{"events", "-f=1"}, "unexpected value '1' for '-f'"},
        {{"docs", "--full="}, "unexpected value '' for '--full'"},
        {{"--json=1", "status"}, "unexpected value '1' for '--json'"},
        {{"events", "-f", "--follow"}, "'--follow' cannot be used multiple times"},
        {{"--json", "status", "--json"}, "'--json' cannot be used multiple times"},
        {{"deploy", "--image", "a", "--image", "b"},
         "'--image <IMAGE>' cannot be used multiple times"},
        {{"pg", "create", "x", "--plan", "a", "--plan", "b"}, "cannot be used multiple times"},
        {{"logs", "-f", "--no-follow"}, "'--follow' cannot be used with '--no-follow'"},
        {{"logs", "--no-follow", "--follow"}, "cannot be used with"},
        {{"logs", "--platform", "--process", "web"},
         "'--platform' cannot be used with '--process <PROCESS>'"},
        {{"logs", "--instance", "2", "--platform"}, "cannot be used with"},
        {{"logs", "--all", "--platform"}, "cannot be used with"},
        {{"logs", "stats", "--platform", "--all"}, "cannot be used with"},
        {{"logs", "--all", "stats", "--platform"}, "cannot be used with"},
        {{"logs", "stats", "--schema"}, "unexpected argument '--schema'"},
        {{"logs", "stats", "-f"}, "unexpected argument '-f'"},
        {{"logs", "sql", "x", "--no-follow"}, "unexpected argument '--no-follow'"},
        {{"logs", "sql", "x", "--buckets", "3"}, "unexpected argument '--buckets'"},
        {{"logs", "--buckets", "3"}, "unexpected argument '--buckets'"},
        {{"logs", "stats", "--buckets=-1"}, "invalid value '-1'"},
        {{"logs", "stats", "--buckets", "ten"}, "invalid value 'ten'"},
        {{"logs", "stats", "--buckets", "18446744073709551616"}, "too large"},
        {{"logs", "--limit", "9223372036854775808"}, "too large"},
        {{"logs", "sql"}, "<STATEMENT>"},
        {{"logs", "sql", "a", "b"}, "unexpected argument 'b'"},
        {{"logs", "--since", "1h", "stats", "--since", "2h"}, "cannot be used multiple times"},
        {{"secrets", "set"}, "<KEY=VALUE>..."},
        {{"secrets", "set", "-X=1"}, "unexpected argument '-X'"},
        {{"secrets", "unset", "A", "B"}, "unexpected argument 'B'"},
        {{"secrets", "list", "--stage"}, "unexpected argument '--stage'"},
        {{"secrets", "list", "x"}, "unexpected argument 'x'"},
        {{"secrets", "unset", "A", "--stage", "--stage"}, "cannot be used multiple times"},
        {{"domains", "add"}, "<HOST>"},
        {{"domains", "list", "--stage"}, "unexpected argument '--stage'"},
        {{"projects", "use"}, "<PROJECT>"},
        {{"pg", "create"}, "<NAME>"},
        {{"pg", "failover", "shop"}, "<STATE>"},
        {{"pg", "failover", "shop", "on", "--after", "-1"},
         "a value is required for '--after <SECONDS>'"},
        {{"pg", "failover", "shop", "on", "--after=-1"}, "invalid value '-1'"},
        {{"pg", "create", "x", "--failover-after", "1.5"}, "invalid value '1.5'"},
        {{"pg", "create", "x", "--failover-after", "18446744073709551616"}, "too large"},
        {{"pg", "list", "x"}, "unexpected argument 'x'"},
        {{"upgrade", "--version"}, "a value is required for '--version <VERSION>'"},
        {{"upgrade", "x"}, "unexpected argument 'x'"},
        {{"upgrade", "--check=yes"}, "unexpected value 'yes'"},
        {{"completions"}, "<SHELL>"},
        {{"completions", "Zsh"},
         "invalid value 'Zsh' for '<SHELL>'\n  [possible values: bash, elvish, fish, powershell, "
         "zsh]"},
        {{"completions", "sh"}, "invalid value 'sh'"},
        {{"completions", "bash", "zsh"}, "unexpected argument 'zsh'"},
        {{"skill", "--dir"}, "a value is required for '--dir <DIR>'"},
        {{"credential-helper"}, "<VERB>"},
        {{"credential-helper", "get", "x"}, "unexpected argument 'x'"},
        {{"help", "nope"}, "unrecognized subcommand 'nope'"},
        {{"status", "\xff"}, "invalid UTF-8"},
        {{"--project", "\xc0\xaf", "status"}, "invalid UTF-8"},  // overlong "/"
        {{"run", "echo", "\xed\xa0\x80"}, "invalid UTF-8"},      // a surrogate
        {{"secrets", "set", "A=\xe2\x82"}, "invalid UTF-8"},     // cut short
        {{"status", "-\xc3\xa9"}, "unexpected argument '-\xc3\xa9' found"},
        {{"logs", "-f\xe2\x82\xac"}, "unexpected argument '-\xe2\x82\xac' found"},
        {{"logs", "-\xf0\x9f\x9a\x80"}, "unexpected argument '-\xf0\x9f\x9a\x80' found"},
    };
    // Malformed UTF-8 in any word is refused. In the last three rows the short cluster first
    // consumes any flag it knows. It then reports the remaining multi-byte character, whole and
    // with a leading dash, as the unexpected argument.
    for (const Rejected& r : cases) {
        SCOPED_TRACE(joined(r.words));
        ParseOutcome out = parse_args(argv_of(r.words));
        const auto* e = std::get_if<ParseExit>(&out);
        // Every refusal must be a ParseExit with exit 2 on stderr that starts with "error: ",
        // names the problem, shows a usage line and ends with a newline.
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->code, 2);
        EXPECT_TRUE(e->to_stderr);
        EXPECT_TRUE(e->text.starts_with("error: ")) << e->text;
        EXPECT_NE(e->text.find(r.message), std::string::npos) << e->text;
        EXPECT_NE(e->text.find("\nUsage: tavro"), std::string::npos) << e->text;
        EXPECT_TRUE(e->text.ends_with("\n"));
        // No case may put the quoted word "ok" into the error text, including the cases that pass
        // --json.
        EXPECT_EQ(e->text.find("\"ok\""), std::string::npos);
    }
}

TEST(Parse, ErrorsShowTheUsageOfTheCommandConcerned) {
    // std::get throws std::bad_variant_access if the words parse, so a line that was expected to
    // fail cannot pass silently.
    auto text = [](std::initializer_list<const char*> words) {
        ParseOutcome out = parse_args(argv_of(words));
        return std::get<ParseExit>(out).text;
    };
    // An error has this full layout: the message with the parser's reason, a blank line, the usage
    // line of the command concerned, another blank line, and a pointer to --help.
    EXPECT_EQ(text({"init", "--port", "abc"}),
              "error: invalid value 'abc' for '--port <PORT>': invalid digit found in string\n\n"
              "Usage: tavro init [OPTIONS]\n\n"
              "For more information, try '--help'.\n");
    // When a positional is missing, the usage line of the verb lists each of its positionals.
    EXPECT_NE(
        text({"pg", "failover", "x"}).find("Usage: tavro pg failover [OPTIONS] <NAME> <STATE>\n"),
        std::string::npos);
    EXPECT_NE(text({"logs", "stats", "-f"}).find("Usage: tavro logs stats [OPTIONS]\n"),
              std::string::npos);
    // A refused group shows the group's own usage, not the root's.
    EXPECT_NE(text({"secrets", "--json"}).find("Usage: tavro secrets [OPTIONS] <COMMAND>\n"),
              std::string::npos);
    // The program name in usage lines is the file name the program was started under.
    ParseOutcome out = parse_args({"/opt/bin/tv", "status", "x"});
    // Only the part after the last slash of element zero is used, so "/opt/bin/tv" gives "tv".
    EXPECT_NE(std::get<ParseExit>(out).text.find("Usage: tv status [OPTIONS]\n"),
              std::string::npos);
}

}  // namespace
}  // namespace tavro::cli

namespace tavro::cli {
namespace {

// Every command reports its own fixed name, also through a verb, a sub-command or an alias.
TEST(Parse, CommandNamesFollowTheTable) {
    struct Named {
        std::initializer_list<const char*> words;
        const char* name;
    };
    const Named cases[] = {
        {{"login"}, "login"},
        {{"logout"}, "logout"},
        {{"whoami"}, "whoami"},
        {{"configure-docker"}, "configure-docker"},
        {{"init"}, "init"},
        {{"launch"}, "launch"},
        {{"deploy"}, "deploy"},
        {{"status"}, "status"},
        {{"logs"}, "logs"},
        {{"logs", "stats", "--json"}, "logs"},
        {{"logs", "sql", "SELECT 1"}, "logs"},
        {{"open"}, "open"},
        {{"releases"}, "releases"},
        {{"rollback"}, "rollback"},
        {{"destroy"}, "destroy"},
        {{"validate"}, "validate"},
        {{"diff"}, "diff"},
        {{"events"}, "events"},
        {{"doctor"}, "doctor"},
        {{"docs"}, "docs"},
        {{"sizes"}, "sizes"},
        {{"scale"}, "scale"},
        {{"run"}, "run"},
        {{"runs"}, "runs"},
        {{"secrets", "set", "A=1", "--json"}, "secrets"},
        {{"domains", "list"}, "domains"},
        {{"projects", "list"}, "projects"},
        {{"pg", "create", "x"}, "pg"},
        {{"db", "list", "--json"}, "pg"},
        {{"upgrade"}, "upgrade"},
        {{"completions", "bash"}, "completions"},
        {{"skill"}, "skill"},
        {{"credential-helper", "list"}, "credential-helper"},
    };
    // Each case must parse, and command_name must report the top-level name. Verbs and trailing
    // global options do not change the name, and the db alias reports "pg".
    for (const Named& c : cases) {
        SCOPED_TRACE(joined(c.words));
        EXPECT_STREQ(command_name(accepted(c.words).cmd), c.name);
    }
}

// Odd argument lists: huge words, many words, empty words and a missing program path.
TEST(Parse, OddArgumentListsAreHandled) {
    // 1 << 20 is 1048576 characters, so each huge word is one MiB of 'x'. The parser keeps such
    // words whole as a project value and as command words.
    const std::string huge(1 << 20, 'x');
    ParseOutcome out = parse_args({"tavro", "--project", huge, "run", huge, "--", huge});
    ASSERT_TRUE(std::holds_alternative<Cli>(out));
    EXPECT_EQ(std::get<Cli>(out).project, huge);
    // The "--" between the huge words comes after the first command word, so it is kept.
    EXPECT_EQ(std::get<cmd::Run>(std::get<Cli>(out).cmd).command, (Texts{huge, "--", huge}));

    std::vector<std::string> many{"tavro", "run"};
    // resize keeps the two existing words and appends 199998 copies of "-x", for 200000 words in
    // all. Because "-x" is not an option of run, every copy becomes a command word, which gives
    // 200000 - 2 = 199998.
    many.resize(200000, "-x");
    out = parse_args(many);
    ASSERT_TRUE(std::holds_alternative<Cli>(out));
    EXPECT_EQ(std::get<cmd::Run>(std::get<Cli>(out).cmd).command.size(), 199998u);

    // All of these are refused: an empty word or a huge word where a command is expected, an empty
    // extra word after status, option-like words with a huge name or with no real name ("--=",
    // "---"), and "--" followed by "--".
    const std::vector<std::string> refused[] = {
        {"tavro", ""},         {"tavro", "status", ""}, {"tavro", huge},  {"tavro", "--" + huge},
        {"tavro", "-" + huge}, {"tavro", "--="},        {"tavro", "---"}, {"tavro", "--", "--"},
    };
    for (const auto& args : refused) {
        out = parse_args(args);
        // Only the first 20 characters of the first word are printed, so a failing huge case does
        // not flood the output.
        ASSERT_TRUE(std::holds_alternative<ParseExit>(out)) << args[1].substr(0, 20);
        EXPECT_EQ(std::get<ParseExit>(out).code, 2);
    }
    // No program path at all: usage lines fall back to the program's own name.
    out = parse_args({});
    ASSERT_TRUE(std::holds_alternative<ParseExit>(out));
    EXPECT_EQ(std::get<ParseExit>(out).code, 2);
    EXPECT_NE(std::get<ParseExit>(out).text.find("Usage: tavro"), std::string::npos);
}

}  // namespace
}  // namespace tavro::cli
