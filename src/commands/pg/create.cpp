// `tavro pg create`: order a database, wire a private endpoint into a project network,
// and wait until the database answers. Every step reuses what already exists, so running
// it again resumes where the platform is.
#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

#include "commands/pg/pg.h"
#include "platform/clock.h"
#include "session/routes.h"

namespace tavro::commands {

using session::find_named;
namespace routes = session::routes;

namespace {

// How long `pg create` waits for a database (it looks every platform::kPollInterval).
constexpr std::int64_t kPgReadySecs = 180;

// What one poll of the wait saw.
struct PgPoll {
    std::string phase;
    std::optional<std::string> message;  // "/status/status_message"
    std::string vip;                     // "" when none
};

// Polls until the database is "Ready" with a VIP (returns the VIP), "Failed" (Failure),
// or the wall clock passes 180 seconds (DeployFailed): a poll every 2 seconds. A failed
// poll ends the wait. The time and the sleeps come from platform::clock().
Result<std::string> pg_wait_ready(const std::function<Result<PgPoll>()>& poll,
                                  const std::string& name) {
    platform::Clock& clock = platform::clock();
    const std::int64_t start = clock.unix_secs();
    const std::int64_t deadline = start > std::numeric_limits<std::int64_t>::max() - kPgReadySecs
                                      ? std::numeric_limits<std::int64_t>::max()
                                      : start + kPgReadySecs;
    for (;;) {
        TAVRO_TRY_ASSIGN(auto seen, poll());
        if (seen.phase == "Ready" && !seen.vip.empty()) return seen.vip;
        if (seen.phase == "Failed") {
            return fail(CliError::failure(
                fmt::format("provisioning failed: {}", seen.message.value_or("unknown"))));
        }
        if (clock.unix_secs() > deadline) {
            return fail(CliError::make(
                Exit::DeployFailed,
                fmt::format("timed out waiting for {} (phase {})", name, seen.phase)));
        }
        clock.sleep(platform::kPollInterval);
    }
}

bool named(const Json& network, std::string_view pointer, std::string_view text) {
    auto v = json_string(network, pointer);
    return v && *v == text;
}

constexpr const char* kReplicaWithoutPersistence =
    "--topology replica needs a persistence mode: a restarted non-persistent primary comes back "
    "empty and its replica resyncs the void over the last surviving copy. Use --topology single "
    "for a pure cache, or give the pair a persistence mode.";

Json endpoint_spec(const std::string& network, const Texts& security_groups) {
    Json spec{{"network", network}};
    if (!security_groups.empty()) spec["securityGroups"] = security_groups;
    return spec;
}

// The instance id: the existing instance's, or that of the one ordered now.
Result<std::string> order_instance(const PgSession& s, const pg_cmd::Create& c,
                                   const std::string& offering_id) {
    TAVRO_TRY_ASSIGN(auto instances, s.api.get(routes::service_instances(s.project)));
    if (const Json* found = pg_find_instance(instances, c.name)) return pg_instance_id(*found);

    TAVRO_TRY_ASSIGN(auto ordered, s.api.post(routes::service_instances(s.project),
                                              Json{{"spec", pg_instance_spec(c, offering_id)}}));
    return pg_instance_id(ordered);
}

Result<void> wire_endpoint(const PgSession& s, const pg_cmd::Create& c,
                           const std::string& endpoints_path, const std::string& network,
                           Output& out) {
    TAVRO_TRY_ASSIGN(auto endpoints, s.api.get(endpoints_path));
    if (endpoints->is_array() && !endpoints->empty()) {
        if (auto existing = json_string((*endpoints)[0], "/spec/network")) {
            if (*existing != network) {
                out.line_of({"• ", c.name, " is already reachable in network ",
                             outside_text(*existing), "; leaving it there."});
            }
            return {};
        }
    }
    TAVRO_TRY(s.api.send_unread("POST", endpoints_path,
                                Json{{"spec", endpoint_spec(network, c.security_group)}}));
    out.line("✓ Wiring private endpoint into your network…");
    return {};
}

}  // namespace

// Choosing the project network in which the database endpoint is wired.
Result<std::string> resolve_pg_network(const PgSession& s, const OptText& wanted) {
    TAVRO_TRY_ASSIGN(auto reply, s.api.get(routes::networks(s.project)));
    const Json empty = Json::array();
    const Json& networks = reply->is_array() ? *reply : empty;

    if (wanted) {
        for (const Json& n : networks) {
            if (named(n, "/metadata/id", *wanted) || named(n, "/spec/name", *wanted))
                return pg_instance_id(n);
        }
        return fail(
            CliError::not_found(fmt::format("network '{}' not found in {}", *wanted, s.project)));
    }
    for (const Json& n : networks) {
        if (json_bool(n, "/spec/default") == true) return pg_instance_id(n);
    }
    for (const Json& n : networks) {
        if (named(n, "/spec/name", "paas")) return pg_instance_id(n);
    }
    if (networks.size() == 1) return pg_instance_id(networks[0]);
    if (networks.empty()) {
        return fail(
            CliError::usage("no network in this project — create one first or pass --network"));
    }
    return fail(CliError::usage("multiple networks — pass --network"));
}

Json pg_instance_spec(const pg_cmd::Create& c, const std::string& offering_id) {
    Json params = Json::object();
    if (c.topology) params["topology"] = *c.topology;
    if (c.persistence || c.fsync) {
        Json persistence = Json::object();
        if (c.persistence) persistence["mode"] = *c.persistence;
        if (c.fsync) persistence["fsync"] = *c.fsync;
        params["persistence"] = std::move(persistence);
    }
    // Failover only means something for a replicated database.
    if (c.auto_failover && c.topology == "replica") {
        params["autoFailover"] = true;
        if (c.failover_after) params["autoFailoverGraceSeconds"] = *c.failover_after;
    }
    Json spec{{"name", c.name}, {"offering", offering_id}, {"plan", c.plan}};
    if (!params.empty()) spec["params"] = std::move(params);
    return spec;
}

Result<void> pg_create(const PgSession& s, const pg_cmd::Create& c, Output& out) {
    if (c.topology == "replica" && c.persistence == "none")
        return fail(CliError::usage(kReplicaWithoutPersistence));

    TAVRO_TRY_ASSIGN(auto catalog, s.api.get(routes::service_catalog(s.project)));
    const Json* offering = find_named(catalog, c.offering);
    if (!offering) {
        return fail(CliError::not_found(fmt::format(
            "no offering '{}' in the catalog — ask an operator to publish one", c.offering)));
    }
    const std::string offering_id = pg_instance_id(*offering);

    TAVRO_TRY_ASSIGN(auto ordered_id, order_instance(s, c, offering_id));
    out.line(fmt::format("✓ Ordered {} ({}/{}).", c.name, c.offering, c.plan));

    TAVRO_TRY_ASSIGN(auto network, resolve_pg_network(s, c.network));
    // An instance known only as the empty text is not asked about: its paths would name
    // the collection of instances.
    TAVRO_TRY_ASSIGN(auto id, session::ServerId::check(std::move(ordered_id), "database"));
    const std::string instance_path = routes::service_instance(s.project, id);
    const std::string endpoints_path = routes::service_instance_endpoints(s.project, id);
    TAVRO_TRY(wire_endpoint(s, c, endpoints_path, network, out));

    if (c.detach) {
        out.success(Json{{"detached", true}, {"instance", id.text()}, {"name", c.name}});
        return {};
    }

    auto poll = [&]() -> Result<PgPoll> {
        TAVRO_TRY_ASSIGN(auto instance, s.api.get(instance_path));
        TAVRO_TRY_ASSIGN(auto endpoints, s.api.get(endpoints_path));
        PgPoll seen;
        seen.phase = json_string(instance, "/status/phase").value_or("");
        seen.message = json_string(instance, "/status/status_message");
        if (endpoints->is_array() && !endpoints->empty()) {
            seen.vip = json_string((*endpoints)[0], "/status/vip").value_or("");
        }
        return seen;
    };
    out.flush();  // the steps so far are shown while the database comes up
    TAVRO_TRY_ASSIGN(auto vip, pg_wait_ready(poll, c.name));

    // A credential secret that is not there yet is no failure: the database is ready.
    std::string uri;
    if (auto revealed = pg_reveal_uri(s, c.name)) uri = std::move(*revealed);
    out.line_of({"✓ ", c.name, " is ready at ", outside_text(vip), "."});
    if (!uri.empty()) {
        out.line_of({"  DATABASE_URL = ", outside_text(mask_uri_password(uri))});
        out.line(fmt::format("  reference it in an app:  tavro pg attach {}", c.name));
    }
    out.success(Json{{"instance", id.text()},
                     {"name", c.name},
                     {"phase", "Ready"},
                     {"secret", "svc-" + c.name},
                     {"uri", uri},
                     {"vip", vip}});
    return {};
}

}  // namespace tavro::commands
