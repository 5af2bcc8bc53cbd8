// The `logs` command: schema, stats/SQL, context around hits, one page, or follow.
#include <limits>

#include "commands/app/app.h"
#include "logs/context.h"
#include "logs/page.h"
#include "logs/query.h"
#include "logs/raw_json.h"
#include "logs/render.h"
#include "logs/row_id.h"
#include "logs/schema.h"
#include "logs/stats.h"
#include "logs/table.h"
#include "logs/time.h"
#include "manifest/app_toml.h"
#include "platform/clock.h"
#include "platform/fd.h"
#include "platform/terminal.h"
#include "session/resolve.h"
#include "session/routes.h"

namespace tavro::commands {

using cli::LogsCmd;
using manifest::AppToml;
using manifest::load_app_toml;
using session::Api;
using session::resolve_app;
using session::resolve_project;
namespace routes = session::routes;

namespace {

// One second in nanoseconds. The default window is one hour, 3600 × 10⁹ ns.
constexpr std::int64_t kNanos = 1'000'000'000;
constexpr std::int64_t kDefaultWindow = 3'600 * kNanos;

// The precedence is --platform, then --resource, then --all, then the single app. An app.toml that
// fails to load is ignored, so names then come only from the command line.
Result<logs::Scope> resolve_scope(const Cli& cli, const cmd::Logs& l) {
    if (l.platform) return logs::Scope(logs::scope::Platform{});
    std::optional<AppToml> manifest;
    if (auto m = load_app_toml(); m.ok()) manifest = std::move(*m);
    const AppToml* mp = manifest ? &*manifest : nullptr;
    TAVRO_TRY_ASSIGN(auto project, resolve_project(cli, mp));
    if (l.resource) return logs::Scope(logs::scope::Resource{project, *l.resource});
    if (l.all) return logs::Scope(logs::scope::Project{project});
    TAVRO_TRY_ASSIGN(auto app, resolve_app(cli, mp));
    return logs::Scope(logs::scope::App{project, app});
}

// The spec is read against now_ns as either a clock time or a duration. A parse failure becomes a
// usage error carrying the parser's text.
Result<std::int64_t> window_bound(const std::string& spec, std::int64_t now_ns) {
    auto t = logs::clock_or_duration(spec, now_ns);
    if (!t) return fail(CliError::usage(t.error()));
    return *t;
}

// |a - b|, saturated to the largest instant.
std::int64_t distance(std::int64_t a, std::int64_t b) {
    // The difference is taken in unsigned arithmetic so it cannot overflow. For a = INT64_MAX and
    // b = INT64_MIN it is 2⁶⁴−1, which is then clamped to INT64_MAX.
    const auto ua = static_cast<std::uint64_t>(a), ub = static_cast<std::uint64_t>(b);
    const std::uint64_t d = a >= b ? ua - ub : ub - ua;
    constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(d > max ? max : d);
}

// Stats is a GET with its bucket count, and SQL is POSTed as a body. The cost line goes to stderr
// so stdout holds only the result.
Result<void> run_analytic(const LogsCmd& verb, const Api& api, const logs::Scope& scope,
                          const logs::Filters& f, const Output& out) {
    TAVRO_TRY_ASSIGN(
        const JsonDocument resp,
        std::holds_alternative<logs_cmd::Stats>(verb)
            ? api.get(logs::stats_url(scope, f, std::get<logs_cmd::Stats>(verb).buckets))
            : api.post(routes::logs_query(),
                       logs::sql_body(scope, f, std::get<logs_cmd::Sql>(verb).statement)));
    if (out.json) {
        out.raw_out(dump_compact(resp) + "\n");
    } else if (std::holds_alternative<logs_cmd::Stats>(verb)) {
        out.raw_out(logs::render_stats(resp));
    } else {
        out.raw_out(logs::render_table(resp));
    }
    if (auto line = logs::analytic_cost_line(resp)) out.raw_err(*line + "\n");
    return {};
}

std::optional<std::int64_t> created_at(const logs::RowView& row) {
    return logs::raw_i64(row[logs::Field::CreatedAt]);
}

// The first page seeds the seen ids and the newest created_at. If no row carries a time, the
// watermark starts at now_ns.
Result<void> follow(const Api& api, const logs::Scope& scope, logs::Filters f, logs::Page first,
                    std::int64_t now_ns, const logs::RenderOpts& opts, const Output& out) {
    logs::SeenIds seen;
    std::optional<std::int64_t> newest;
    first.rows.for_each([&](const logs::RowView& row) {
        seen.add(row);
        if (auto t = created_at(row); t && (!newest || *t > *newest)) newest = t;
    });
    std::int64_t watermark = newest.value_or(now_ns);
    // Only the ids are kept while following. The page goes now: moved out, which frees its
    // body (assigning an empty page would keep the body's room).
    { const logs::Page gone = std::move(first); }

    for (;;) {
        // The pause comes first because the first page has already been emitted by the caller.
        TAVRO_TRY(pause_following(out));
        // Asking from watermark + 1 keeps the newest shown row out of the next reply. At INT64_MAX
        // the +1 would overflow, so the watermark is used as is.
        f.since_ns =
            watermark == std::numeric_limits<std::int64_t>::max() ? watermark : watermark + 1;
        // Each poll is open-ended from the watermark: an --until bound or a resumed cursor would
        // pin it to the old window.
        f.until_ns.reset();
        f.cursor.reset();
        TAVRO_TRY_ASSIGN(auto page, logs::get_log_page(api, logs::query_url(scope, f),
                                                       logs::keep_for(out.json)));
        logs::Page quiet;
        std::int64_t raised = watermark;
        page.rows.for_each([&](const logs::RowView& row) {
            // `add` is false for an id already shown, for example rows sharing the watermark's
            // instant.
            if (!seen.add(row)) return;
            if (auto t = created_at(row); t && *t > raised) raised = *t;
            quiet.rows.push_back(row);
        });
        // A poll with nothing new leaves the watermark where it was.
        if (quiet.rows.empty()) continue;
        watermark = raised;
        logs::emit(quiet, scope, f, out.json, opts, out);
    }
}

}  // namespace

Result<void> run(const Cli& cli, const cmd::Logs& l, Output& out) {
    if (l.schema) {
        out.raw_out(dump_pretty(logs::row_schema()) + "\n");
        out.success(Json{{"schema", "printed"}});
        return {};
    }
    // Whole seconds here; they are scaled to nanoseconds below with a wrapping multiply.
    const std::int64_t now = platform::clock().unix_secs();
    TAVRO_TRY_ASSIGN(auto api, Api::connect(cli));
    TAVRO_TRY_ASSIGN(auto scope, resolve_scope(cli, l));

    logs::Filters f;
    if (l.level) std::tie(f.level, f.severity_min) = logs::parse_level(*l.level);
    const std::int64_t now_ns = logs::wrap_mul(now, kNanos);
    if (l.since) {
        TAVRO_TRY_ASSIGN(f.since_ns, window_bound(*l.since, now_ns));
    } else {
        // With no --since, the window starts one hour before now.
        f.since_ns = logs::wrap_sub(now_ns, kDefaultWindow);
    }
    if (l.until) {
        TAVRO_TRY_ASSIGN(f.until_ns, window_bound(*l.until, now_ns));
    }
    // Any explicit bound or cursor makes this a single page unless --follow is given. With none of
    // them, the command follows unless --no-follow.
    const bool timed = l.since || l.until || l.cursor;
    const bool following = l.follow || (!timed && !l.no_follow);
    f.source = l.source;
    f.stream = l.stream;
    f.process = l.process;
    f.instance = l.instance;
    f.component = l.component;
    f.node_id = l.node;
    f.q = l.q;
    f.limit = l.limit;
    f.cursor = l.cursor;

    logs::RenderOpts opts;
    // Color needs a terminal on stdout and no --no-color.
    opts.color = !l.no_color && platform::is_terminal(platform::kStandardOutput);
    opts.utc = l.utc;

    // Analytic verbs skip the page fetch, context and following.
    if (l.cmd) return run_analytic(*l.cmd, api, scope, f, out);

    const logs::Keep keep = logs::keep_for(out.json);
    TAVRO_TRY_ASSIGN(auto page, logs::get_log_page(api, logs::query_url(scope, f), keep));

    // Context needs both a query and --context. It passes how far the chosen instant lies from
    // now, in either direction.
    if (l.q && l.context) {
        auto at = logs::parse_time(*l.context, now_ns);
        if (!at) return fail(CliError::usage(at.error()));
        TAVRO_TRY_ASSIGN(auto ctx,
                         logs::fetch_context(api, scope, page, distance(now_ns, *at), f, keep));
        logs::emit(ctx, scope, f, out.json, opts, out);
        out.success(Json{{"rows", ctx.rows.size()}, {"context", *l.context}});
        return {};
    }

    logs::emit(page, scope, f, out.json, opts, out);
    // The cursor, or null, lets a later run resume where this page stopped.
    if (!following) {
        out.success(Json{{"rows", page.rows.size()},
                         {"partial", page.partial()},
                         {"cursor", page.next_cursor ? Json(*page.next_cursor) : Json(nullptr)}});
        return {};
    }
    return follow(api, scope, f, std::move(page), now_ns, opts, out);
}

}  // namespace tavro::commands
