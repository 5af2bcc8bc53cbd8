// The command tree. Everything here is a compile-time constant: building the tree costs
// nothing at start-up.
#include "cli/grammar.h"

#include <array>

namespace tavro::cli {

namespace {

// Short names for the kinds the tables use most. Size and Shell are written out at their single
// uses, and an Arg that sets no `.kind` keeps the default of its type.
constexpr Kind kFlag = Kind::Flag;
constexpr Kind kI64 = Kind::I64;
constexpr Kind kU64 = Kind::U64;

// "Update this CLI to the version published on " + the release site's host name.
constexpr auto kUpgradeAbout = [] {
    // Runs at compile time. The text is built into a fixed char array that lives as long as the
    // program, so the upgrade entry's `.about` can point at it through `data()` from inside a
    // constexpr table.
    constexpr std::string_view prefix = "Update this CLI to the version published on ";
    constexpr std::string_view base = TAVRO_DEFAULT_CLI_BASE;
    std::string_view host = base;
    // Without a `://` the host is taken from the start of the base.
    if (auto scheme = host.find("://"); scheme != std::string_view::npos)
        host.remove_prefix(scheme + 3);
    host = host.substr(0, host.find_first_of("/:?#"));
    // The host is a piece of base, so prefix + base + 1 slots always hold the text and its NUL.
    // Example: a 30-character base gives 44 + 30 + 1 = 75 slots, and the 44-character prefix plus
    // a host of at most 30 uses at most 74.
    std::array<char, prefix.size() + base.size() + 1> text{};
    std::size_t n = 0;
    for (char c : prefix) text[n++] = c;
    for (char c : host) text[n++] = c;
    // Ends the C string that `.about` reads; the slots after it stay zero from the `{}`
    // initialiser.
    text[n] = '\0';
    return text;
}();

// Global options of the root: accepted before or after any command, at any depth.
constexpr Arg kRootArgs[] = {
    {.id = "json",
     .long_name = "json",
     .kind = kFlag,
     .global = true,
     .help = "Machine output: one JSON envelope (streams are NDJSON). Branch on the exit code"},
    {.id = "api",
     .long_name = "api",
     .value_name = "API",
     .global = true,
     .help = "Override the API base (else $TAVRO_API, else the compiled default)"},
    {.id = "project",
     .long_name = "project",
     .value_name = "PROJECT",
     .global = true,
     .help = "Override the project (else app.toml's `project`, else the saved context)"},
    {.id = "app",
     .long_name = "app",
     .short_name = 'a',
     .value_name = "APP",
     .global = true,
     .help = "Override the app name (else app.toml's `app`)"},
};

// ---- account and app commands

constexpr Arg kLoginArgs[] = {
    {.id = "email", .long_name = "email", .value_name = "EMAIL"},
    {.id = "no_browser",
     .long_name = "no-browser",
     .kind = kFlag,
     .help = "Don't open/expect a local browser — print a URL to open on any device and poll for "
             "the result. Auto-enabled over SSH. Use this for remote/headless shells where the "
             "loopback callback can't reach your terminal"},
};
// The default is a build-time constant, so a missing --registry still yields a value: the
// conversion falls back to `default_text` when no value was given.
constexpr Arg kConfigureDockerArgs[] = {
    {.id = "registry",
     .long_name = "registry",
     .value_name = "REGISTRY",
     .default_text = TAVRO_DEFAULT_REGISTRY},
};
// `port` has the signed integer kind. The conversion runs a checked parse on it and stops the
// program on text that does not parse, a case the parser refuses first. `kind` is "web" when not
// given.
constexpr Arg kInitArgs[] = {
    {.id = "name", .long_name = "name", .value_name = "NAME"},
    {.id = "image", .long_name = "image", .value_name = "IMAGE"},
    {.id = "port", .long_name = "port", .value_name = "PORT", .kind = kI64},
    {.id = "kind", .long_name = "kind", .value_name = "KIND", .default_text = "web"},
};
// The four arguments of init followed by deploy's detach and timeout, each written out again. A
// change to the init or deploy arguments needs the same change here for launch to stay the sum of
// both.
constexpr Arg kLaunchArgs[] = {
    {.id = "name", .long_name = "name", .value_name = "NAME"},
    {.id = "image", .long_name = "image", .value_name = "IMAGE"},
    {.id = "port", .long_name = "port", .value_name = "PORT", .kind = kI64},
    {.id = "kind", .long_name = "kind", .value_name = "KIND", .default_text = "web"},
    {.id = "detach", .long_name = "detach", .kind = kFlag},
    {.id = "timeout", .long_name = "timeout", .value_name = "TIMEOUT", .default_text = "5m"},
};
// `timeout` is text ("5m"); it has no numeric kind, so the conversion hands it on unparsed.
constexpr Arg kDeployArgs[] = {
    {.id = "image", .long_name = "image", .value_name = "IMAGE"},
    {.id = "detach", .long_name = "detach", .kind = kFlag},
    {.id = "timeout", .long_name = "timeout", .value_name = "TIMEOUT", .default_text = "5m"},
};
// --to has no default, so the value read is empty when it is absent.
constexpr Arg kRollbackArgs[] = {
    {.id = "to", .long_name = "to", .value_name = "TO", .kind = kI64},
};
// Only the top-level `destroy` uses this table; `pg destroy` has its own, which adds the database
// name.
constexpr Arg kYesArgs[] = {
    {.id = "yes", .long_name = "yes", .kind = kFlag},
};
// -f and --follow share one id, so the flag reads true when either spelling was found.
constexpr Arg kEventsArgs[] = {
    {.id = "follow", .long_name = "follow", .short_name = 'f', .kind = kFlag},
};
constexpr Arg kDocsArgs[] = {
    {.id = "full", .long_name = "full", .kind = kFlag},
};
// Neither has a default, so either may be left out. replicas is parsed as a signed integer, while
// size stays text.
constexpr Arg kScaleArgs[] = {
    {.id = "replicas", .long_name = "replicas", .value_name = "REPLICAS", .kind = kI64},
    {.id = "size", .long_name = "size", .value_name = "SIZE"},
};
// The only trailing argument in the tree. After `--`, every word, dashes included, goes into this
// positional list, which is why the zsh script still offers files for a dash word when its slots
// string holds `t`.
constexpr Arg kRunArgs[] = {
    {.id = "image", .long_name = "image", .value_name = "IMAGE"},
    {.id = "command",
     .value_name = "COMMAND",
     .help = "The command to run (after `--`)",
     .positional = true,
     .multiple = true,
     .trailing = true},
};

// ---- logs

constexpr const char* kFollowConflicts[] = {"follow"};
// Conflict lists name argument ids, not command-line spellings: --platform cannot be given with
// --all, --process or --instance, and --no-follow cannot be given with --follow.
constexpr const char* kPlatformConflicts[] = {"all", "process", "instance"};

// Ids are the struct's member names, so they may differ from the spelling on the command line:
// `no_follow` is --no-follow and `q` is --query or -q. Every entry except follow, no_follow and
// schema is global, which by the rule stated for the root options lets it also stand after `logs
// stats` or `logs sql`. limit is a signed integer whose default "200" is kept as text and parsed
// only at conversion.
constexpr Arg kLogsArgs[] = {
    {.id = "follow",
     .long_name = "follow",
     .short_name = 'f',
     .kind = kFlag,
     .help = "Follow the tail. The default when no time flag is given"},
    {.id = "no_follow",
     .long_name = "no-follow",
     .kind = kFlag,
     .help = "Print matching rows and exit, even without a time flag",
     .conflicts = slice(kFollowConflicts)},
    {.id = "since",
     .long_name = "since",
     .value_name = "SINCE",
     .global = true,
     .help = "Lower time bound: a duration (`2h`, `30m`, `7d`) or an RFC-3339 instant. Implies "
             "--no-follow"},
    {.id = "until",
     .long_name = "until",
     .value_name = "UNTIL",
     .global = true,
     .help = "Upper time bound, same forms. Implies --no-follow"},
    {.id = "level",
     .long_name = "level",
     .value_name = "LEVEL",
     .global = true,
     .help = "Exact level (`error`) or a minimum (`warn+`)"},
    {.id = "source",
     .long_name = "source",
     .value_name = "SOURCE",
     .global = true,
     .help = "Record origin: container | kernel | console | app"},
    {.id = "stream",
     .long_name = "stream",
     .value_name = "STREAM",
     .global = true,
     .help = "Container stream: stdout | stderr"},
    {.id = "process",
     .long_name = "process",
     .value_name = "PROCESS",
     .global = true,
     .help = "One process of the app (the container name: web, worker, …)"},
    {.id = "instance",
     .long_name = "instance",
     .value_name = "INSTANCE",
     .global = true,
     .help = "One instance: the replica ordinal (`2`) or a full resource id"},
    {.id = "q",
     .long_name = "query",
     .short_name = 'q',
     .value_name = "Q",
     .global = true,
     .help = "Server-side text match over the body AND the extracted attributes"},
    {.id = "context",
     .long_name = "context",
     .value_name = "CONTEXT",
     .global = true,
     .help = "With -q: also fetch ±this window of the same stream around each hit (`30s`)"},
    {.id = "all",
     .long_name = "all",
     .kind = kFlag,
     .global = true,
     .help = "Read the whole project instead of one app (every resource, one time axis)"},
    {.id = "resource",
     .long_name = "resource",
     .value_name = "RESOURCE",
     .global = true,
     .help = "Read one resource id (pod-… / ctr-…) instead of the app scope"},
    {.id = "platform",
     .long_name = "platform",
     .kind = kFlag,
     .global = true,
     .help = "Operator scope (ADR-0062 D8): the platform's OWN infra plane — reconciler narration "
             "plus the node daemons. The `journalctl`-over-SSH replacement; needs fleet-wide read",
     .conflicts = slice(kPlatformConflicts)},
    {.id = "node",
     .long_name = "node",
     .value_name = "NODE",
     .global = true,
     .help = "Operator filter: only records shipped from this node"},
    {.id = "component",
     .long_name = "component",
     .value_name = "COMPONENT",
     .global = true,
     .help = "Operator filter: only records from this platform component (ebpf | vmm | scheduler "
             "| …)"},
    {.id = "limit",
     .long_name = "limit",
     .value_name = "LIMIT",
     .kind = kI64,
     .default_text = "200",
     .global = true},
    {.id = "cursor",
     .long_name = "cursor",
     .value_name = "CURSOR",
     .global = true,
     .help = "Continue a truncated page (the cursor printed on stderr)"},
    {.id = "schema",
     .long_name = "schema",
     .kind = kFlag,
     .help = "Print the JSON-Schema of a --json row and exit"},
    {.id = "no_color", .long_name = "no-color", .kind = kFlag, .global = true},
    {.id = "utc",
     .long_name = "utc",
     .kind = kFlag,
     .global = true,
     .help = "Absolute UTC timestamps instead of HH:MM:SS"},
};
// Kind::Size fills a plain unsigned machine-word field. The default "60" is used when --buckets is
// absent.
constexpr Arg kLogsStatsArgs[] = {
    {.id = "buckets",
     .long_name = "buckets",
     .value_name = "BUCKETS",
     .kind = Kind::Size,
     .default_text = "60",
     .help = "Time buckets in the histogram"},
};
// Required and positional, so `logs sql` without a statement is refused.
constexpr Arg kLogsSqlArgs[] = {
    {.id = "statement",
     .value_name = "STATEMENT",
     .help = "The statement. SELECT/WITH only",
     .positional = true,
     .required = true},
};
// `logs` sets no sub_required, unlike secrets, domains, projects and pg, so a bare `tavro logs` is
// complete and tails. These two sub-commands switch it to stats or to SQL.
constexpr Command kLogsSubs[] = {
    {.name = "stats",
     .about = "Histogram + facet counts for the window instead of rows",
     .args = slice(kLogsStatsArgs)},
    {.name = "sql",
     .about = "Read-only SQL over the window. The table is `logs`; `attr(attributes,'key')` reads "
              "one extracted field. Example: `tavro logs sql \"SELECT attr(attributes,'path') "
              "route, count(*) n FROM logs GROUP BY 1\"`",
     .args = slice(kLogsSqlArgs)},
};

// ---- secrets, domains, projects

constexpr Arg kStageArgs[] = {
    {.id = "stage", .long_name = "stage", .kind = kFlag},
};
// The stage entry is repeated from kStageArgs because each command takes its arguments as one
// array. pairs is required and multiple: one or more KEY=VALUE words, read as a list, and no split
// at `=` is made here.
constexpr Arg kSecretsSetArgs[] = {
    {.id = "pairs",
     .value_name = "KEY=VALUE",
     .positional = true,
     .required = true,
     .multiple = true},
    {.id = "stage", .long_name = "stage", .kind = kFlag},
};
// One key per call, unlike set.
constexpr Arg kSecretsUnsetArgs[] = {
    {.id = "key", .value_name = "KEY", .positional = true, .required = true},
    {.id = "stage", .long_name = "stage", .kind = kFlag},
};
// `list` takes no arguments; `import` takes only --stage, because its pairs come from stdin rather
// than from the command line.
constexpr Command kSecretsSubs[] = {
    {.name = "list", .about = "List the app's secret key names (never values)"},
    {.name = "set",
     .about = "Set one or more `KEY=VALUE` secrets (redeploys unless --stage)",
     .args = slice(kSecretsSetArgs)},
    {.name = "unset",
     .about = "Remove a secret key (redeploys unless --stage)",
     .args = slice(kSecretsUnsetArgs)},
    {.name = "import",
     .about = "Import KEY=VALUE lines from stdin (a `.env` file)",
     .args = slice(kStageArgs)},
};
// Shared by add, remove and check: each takes exactly one required host.
constexpr Arg kHostArgs[] = {
    {.id = "host", .value_name = "HOST", .positional = true, .required = true},
};
// These entries carry no about text.
constexpr Command kDomainsSubs[] = {
    {.name = "list"},
    {.name = "add", .args = slice(kHostArgs)},
    {.name = "remove", .args = slice(kHostArgs)},
    {.name = "check", .args = slice(kHostArgs)},
};
// A required positional, so `projects use` without a name is refused.
constexpr Arg kProjectsUseArgs[] = {
    {.id = "project", .value_name = "PROJECT", .positional = true, .required = true},
};
// The `projects` entry sets sub_required, so a bare `tavro projects` needs one of these two.
constexpr Command kProjectsSubs[] = {
    {.name = "use",
     .about = "Set the default project for this machine",
     .args = slice(kProjectsUseArgs)},
    {.name = "list", .about = "List your projects"},
};

// ---- pg (alias db)

constexpr Arg kPgCreateArgs[] = {
    {.id = "name",
     .value_name = "NAME",
     .help = "The database name (a DNS label)",
     .positional = true,
     .required = true},
    {.id = "offering",
     .long_name = "offering",
     .value_name = "OFFERING",
     .default_text = "postgres",
     .help = "The catalog offering to order — the engine (default: postgres; `valkey` for the "
             "in-memory one)"},
    {.id = "plan",
     .long_name = "plan",
     .value_name = "PLAN",
     .default_text = "dev",
     .help = "The plan (default: dev)"},
    {.id = "network",
     .long_name = "network",
     .value_name = "NETWORK",
     .help = "The network to expose the endpoint in (default: the project's app network)"},
    {.id = "security_group",
     .long_name = "security-group",
     .value_name = "SG",
     .help = "Tenant security group gating the endpoint VIP (repeatable, ADR-0053). Only the "
             "group's INBOUND rules apply — e.g. \"allow tcp/5432 from <app-server-SG>\". Omit ⇒ "
             "no VIP-level filtering (the DB's own provider-side groups still govern its egress + "
             "non-endpoint traffic)",
     .multiple = true},
    {.id = "topology",
     .long_name = "topology",
     .value_name = "SHAPE",
     .help = "How many nodes, and who decides a failover (ADR-0061 §2 — engines that offer a "
             "choice): `single` (one node) or `replica` (a second node you promote yourself). "
             "Fixed for the life of the instance"},
    {.id = "persistence",
     .long_name = "persistence",
     .value_name = "MODE",
     .help = "What survives a restart (ADR-0061 §3): `none` (pure cache — comes back empty), "
             "`snapshot`, `aof`, or `aof+snapshot`. Fixed for the life of the instance"},
    {.id = "fsync",
     .long_name = "fsync",
     .value_name = "WHEN",
     .help = "How often the append-only log is flushed: `everysec` (default), `always`, or `no`"},
    {.id = "auto_failover",
     .long_name = "auto-failover",
     .kind = kFlag,
     .help = "Let the platform promote the replica by itself when the primary stops answering "
             "(ADR-0061 §7a, `--topology replica` only). The unreplicated tail is discarded "
             "without being asked. Unlike the flags above this one can be changed later: `tavro "
             "db failover <name>`"},
    {.id = "failover_after",
     .long_name = "failover-after",
     .value_name = "SECONDS",
     .kind = kU64,
     .help = "How long the primary must be unreachable before an automatic failover promotes, in "
             "seconds (default 20; 0 = as soon as the replica confirms it)"},
    {.id = "detach",
     .long_name = "detach",
     .kind = kFlag,
     .help = "Don't wait for Ready — return once the order is placed"},
};
// state is plain text; only its help names `on` and `off`, and nothing in this table limits it to
// them. --after is an unsigned integer with no default.
constexpr Arg kPgFailoverArgs[] = {
    {.id = "name", .value_name = "NAME", .positional = true, .required = true},
    {.id = "state",
     .value_name = "STATE",
     .help = "`on` or `off`",
     .positional = true,
     .required = true},
    {.id = "after",
     .long_name = "after",
     .value_name = "SECONDS",
     .kind = kU64,
     .help = "How long the primary must be unreachable before promoting, in seconds (with `on`)"},
};
// Shared by uri and attach, which take only the database name.
constexpr Arg kPgNameArgs[] = {
    {.id = "name", .value_name = "NAME", .positional = true, .required = true},
};
// The name plus a --yes flag. Unlike the top-level destroy, this one needs a positional name.
constexpr Arg kPgDestroyArgs[] = {
    {.id = "name", .value_name = "NAME", .positional = true, .required = true},
    {.id = "yes", .long_name = "yes", .kind = kFlag},
};
// `failover` gives a long_about besides its about, and `list` takes no arguments. The table is
// reached as `pg` and, through the hidden alias on the pg entry, as `db`.
constexpr Command kPgSubs[] = {
    {.name = "create",
     .about = "Order a managed database and wire a private endpoint into your network (waits "
              "until ready)",
     .args = slice(kPgCreateArgs)},
    {.name = "failover",
     .about = "Turn automatic failover on or off for a running database (ADR-0061 §7a)",
     .long_about = "Turn automatic failover on or off for a running database (ADR-0061 §7a).\n\n"
                   "The only ordered setting that can be changed while the database serves: it "
                   "decides who promotes, not how the data is stored, so nothing has to be rebuilt "
                   "for it to take effect.",
     .args = slice(kPgFailoverArgs)},
    {.name = "list", .about = "List managed databases in this project"},
    {.name = "uri",
     .about = "Show a database's connection URI (reveals the credential secret)",
     .args = slice(kPgNameArgs)},
    {.name = "attach",
     .about = "Print the credential secret name + key to reference from an app (`DATABASE_URL` "
              "via secretKeyRef)",
     .args = slice(kPgNameArgs)},
    {.name = "destroy",
     .about = "Delete a managed database (drops the endpoint + credential secret)",
     .args = slice(kPgDestroyArgs)},
};

// ---- maintenance and hidden commands

constexpr Arg kUpgradeArgs[] = {
    {.id = "check",
     .long_name = "check",
     .kind = kFlag,
     .help = "Only report whether a newer version exists; change nothing. Exit 0 either way"},
    {.id = "version",
     .long_name = "version",
     .value_name = "VERSION",
     .help = "Install this exact version instead of the published one (also allows going back)"},
    {.id = "force",
     .long_name = "force",
     .kind = kFlag,
     .help = "Reinstall even when the running version already matches"},
};
// The conversion compares the word with kShellNames and casts the matching index to cmd::Shell, so
// that list and the enum must share one order.
constexpr Arg kCompletionsArgs[] = {
    {.id = "shell",
     .value_name = "SHELL",
     .kind = Kind::Shell,
     .positional = true,
     .required = true},
};
// --dir has no default_text. The default named in its help is not applied by the table, so the
// value read is empty when --dir is absent.
constexpr Arg kSkillArgs[] = {
    {.id = "install",
     .long_name = "install",
     .kind = kFlag,
     .help = "Write the skill to the Claude Code skills dir instead of printing it"},
    {.id = "dir",
     .long_name = "dir",
     .value_name = "DIR",
     .help = "Target skill directory (default: ~/.claude/skills/tavro)"},
};
// verb is free text; the four words in its help are not enforced by its kind.
constexpr Arg kCredentialHelperArgs[] = {
    {.id = "verb",
     .value_name = "VERB",
     .help = "One of: get | store | erase | list",
     .positional = true,
     .required = true},
};

// The 30 top-level commands in the order of the Cmd variants.
constexpr Command kCommands[] = {
    {.name = "login",
     .about = "Log in via your identity provider (browser), through the zivazi broker",
     .args = slice(kLoginArgs)},
    {.name = "logout", .about = "Clear the cached login (best-effort server-side revoke)"},
    {.name = "whoami", .about = "Show the current identity / auth mode"},
    {.name = "configure-docker",
     .about = "Wire docker up to authenticate to the registry via tavro",
     .args = slice(kConfigureDockerArgs)},
    {.name = "init",
     .about = "Write an `app.toml` in the current directory (no server effects)",
     .args = slice(kInitArgs)},
    {.name = "launch",
     .about = "Sugar: `init` + `deploy` (the < 5-min demo)",
     .args = slice(kLaunchArgs)},
    {.name = "deploy",
     .about = "Deploy the app.toml spec (create-or-update), stream events → converged",
     .args = slice(kDeployArgs)},
    {.name = "status", .about = "Phase, version, replicas ready, URL"},
    {.name = "logs",
     .about = "The app's logs — tail by default; a time flag switches to query mode (ADR-0062 S2)",
     .args = slice(kLogsArgs),
     .subs = slice(kLogsSubs)},
    {.name = "open", .about = "Print (or open) the app's URL"},
    {.name = "releases", .about = "Release history: version, image, who, when, outcome"},
    {.name = "rollback",
     .about = "Roll back to an earlier version (new deployment from an old snapshot)",
     .args = slice(kRollbackArgs)},
    {.name = "destroy",
     .about = "Destroy the app (level-triggered teardown)",
     .args = slice(kYesArgs)},
    {.name = "validate", .about = "Lint app.toml (+ required fields per kind)"},
    {.name = "diff", .about = "Diff app.toml against the server's desired state"},
    {.name = "events", .about = "The reconciler timeline for the app", .args = slice(kEventsArgs)},
    {.name = "doctor", .about = "Connectivity, auth, and DNS checks for the app"},
    {.name = "docs",
     .about = "The complete machine-readable command + schema reference",
     .args = slice(kDocsArgs)},
    {.name = "sizes", .about = "The instance-size catalog"},
    {.name = "scale",
     .about = "Server-side patch of replicas / size (the imperative escape hatch)",
     .args = slice(kScaleArgs)},
    {.name = "run",
     .about =
         "Run a one-off job for the app (a settled run, e.g. a migration): `tavro run [--image "
         "REF] -- cmd`",
     .args = slice(kRunArgs)},
    {.name = "runs", .about = "List the app's one-off runs (history)"},
    {.name = "secrets",
     .about = "Manage the app's secrets (project secret `app-<name>`)",
     .subs = slice(kSecretsSubs),
     .sub_required = true},
    {.name = "domains",
     .about = "Manage the app's custom domains",
     .subs = slice(kDomainsSubs),
     .sub_required = true},
    {.name = "projects",
     .about = "Project context",
     .subs = slice(kProjectsSubs),
     .sub_required = true},
    {.name = "pg",
     .about = "Managed databases (ADR-0047): order one next to your app and get a connection "
              "string. `--offering` picks the engine — `postgres` by default, `valkey` for the "
              "in-memory one",
     .subs = slice(kPgSubs),
     .hidden_alias = "db",
     .sub_required = true},
    {.name = "upgrade", .about = kUpgradeAbout.data(), .args = slice(kUpgradeArgs)},
    {.name = "completions",
     .about = "Generate a shell completion script",
     .args = slice(kCompletionsArgs)},
    {.name = "skill",
     .about = "Print the bundled Claude Code skill, or install it into ~/.claude/skills",
     .args = slice(kSkillArgs)},
    {.name = "credential-helper",
     .about = "The Docker/Podman credential-helper protocol (hidden; normally reached via the "
              "`docker-credential-tavro` symlink, not invoked by name)",
     .args = slice(kCredentialHelperArgs),
     .hidden = true},
};

// The root of the tree: the global options from kRootArgs, the 30 commands as sub-commands, and
// the version from a build-time macro. sub_required means that `tavro` with no command is not a
// complete command line.
constexpr Command kRoot = {
    .name = "tavro",
    .about = "The tavro CLI — deploy apps and operate the fleet (ADR-0042)",
    .args = slice(kRootArgs),
    .subs = slice(kCommands),
    .version = TAVRO_VERSION,
    .sub_required = true,
};

}  // namespace

// Hands out the constant root by reference. It has static storage, so the reference stays valid
// for the whole run and no tree is built when this is called.
const Command& root_command() {
    return kRoot;
}

}  // namespace tavro::cli
