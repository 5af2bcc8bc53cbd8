/*
 * Builds the deploy body from a manifest and parses duration texts. deploy_spec picks the image,
 * with the override first. It resolves the size to CPU and memory and copies env and the optional
 * fields. Then it adds either the static configuration or the HTTP and network fields, depending
 * on kind.
 */
#include "deploy/spec.h"

#include <limits>

#include "core/number.h"
#include "core/text.h"
#include "session/sizes.h"

namespace tavro::deploy {

using manifest::AppToml;
using manifest::HttpChecks;
using manifest::StaticTable;
using session::resolve_size;

namespace {

constexpr const char* kStaticNoImage =
    "internal: a static deploy reached the spec builder without a pushed artifact";
constexpr const char* kNoImage = "no image — set [deploy].image in app.toml or pass --image";

// On overflow the result saturates toward the sign of the true product: opposite signs give the
// minimum, equal signs the maximum.
std::int64_t saturating_mul(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_mul_overflow(a, b, &r)) {
        return (a < 0) != (b < 0) ? std::numeric_limits<std::int64_t>::min()
                                  : std::numeric_limits<std::int64_t>::max();
    }
    return r;
}

Json texts_json(const std::vector<std::string>& items) {
    Json a = Json::array();
    for (const auto& s : items) a.push_back(s);
    return a;
}

}  // namespace

std::optional<std::int64_t> parse_duration_secs(std::string_view text) {
    std::string_view s = trim(text);
    // A bare integer is seconds; trimming first lets " 90 " pass.
    if (auto whole = parse_i64(s)) return *whole;
    // A suffixed form needs at least one digit and the unit.
    if (s.size() < 2) return std::nullopt;
    unsigned char unit = static_cast<unsigned char>(s.back());
    if (unit >= 0x80) return std::nullopt;  // the last character is not ASCII
    auto number = parse_i64(s.substr(0, s.size() - 1));
    if (!number) return std::nullopt;
    // "5m" gives 5 × 60 = 300 and "2h" gives 7200. Any other unit letter is refused.
    switch (unit) {
        case 's':
            return *number;
        case 'm':
            return saturating_mul(*number, 60);
        case 'h':
            return saturating_mul(*number, 3600);
        default:
            return std::nullopt;
    }
}

Result<Json> deploy_spec(const AppToml& t, const std::optional<std::string>& image) {
    const bool is_static = t.kind == "static";
    // The override wins whenever present, even when blank. A blank --image therefore fails the
    // check below rather than falling back to [deploy].image.
    const std::optional<std::string>& candidate = image ? image : t.deploy.image;
    if (!candidate || is_blank(*candidate))
        return fail(CliError::usage(is_static ? kStaticNoImage : kNoImage));

    auto [cpu, mem] = resolve_size(t.scale.size);
    Json env = Json::object();
    for (const auto& [k, v] : t.env) env[k] = v;

    Json spec = Json::object();
    spec["name"] = t.app;
    spec["kind"] = t.kind;
    spec["image"] = *candidate;
    spec["env"] = std::move(env);
    // Replicas default to 1 when the manifest gives none.
    spec["replicas"] = t.scale.replicas.value_or(1);
    spec["cpuMillis"] = cpu;
    spec["memoryMb"] = mem;
    if (t.scale.size) spec["size"] = *t.scale.size;
    if (t.cron.schedule) spec["cronSchedule"] = *t.cron.schedule;
    if (t.cron.command) spec["cronCommand"] = texts_json(*t.cron.command);

    if (is_static) {
        const StaticTable& st = t.static_site;
        spec["staticConfig"] = Json{
            {"spa", st.spa},
            {"notFound", st.not_found ? Json(*st.not_found) : Json(nullptr)},
            {"immutable", st.immutable ? texts_json(*st.immutable) : Json(nullptr)},
        };
    } else {
        const HttpChecks& checks = t.http.checks;
        if (t.http.port) spec["httpPort"] = *t.http.port;
        if (checks.path) spec["healthPath"] = *checks.path;
        if (checks.interval)
            if (auto s = parse_duration_secs(*checks.interval)) spec["healthIntervalS"] = *s;
        if (checks.timeout)
            if (auto s = parse_duration_secs(*checks.timeout)) spec["healthTimeoutS"] = *s;
        if (t.network.network) spec["network"] = *t.network.network;
        if (t.network.security_groups)
            spec["securityGroups"] = texts_json(*t.network.security_groups);
    }
    return Json{{"spec", std::move(spec)}};
}

}  // namespace tavro::deploy
