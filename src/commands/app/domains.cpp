// `domains`: the custom host names of one app, with the DNS and certificate state the
// platform reports.
#include <fmt/format.h>

#include <optional>
#include <variant>

#include "commands/app/app.h"
#include "session/resolve.h"
#include "session/routes.h"

namespace tavro::commands {

using session::Api;
using session::AppTarget;
using session::resolve_app_target;
namespace routes = session::routes;

namespace {

std::string_view dns_word(const Json& domain) {
    // "?" stands in whenever json_text finds no text at dnsState.
    return json_text(domain, "/dnsState").value_or("?");
}

const char* cert_word(const Json& domain) {
    const Json* c = domain.is_object() ? json_at(domain, "/certificate") : nullptr;
    // Only the presence of a certificate string is reported: any string gives "requested", and
    // anything else, or a domain that is not an object, gives "none"; the certificate itself is
    // never printed.
    return c != nullptr && c->is_string() ? "requested" : "none";
}

// The first element that is an object whose "hostname" is the host, byte for byte.
const Json* find_domain(const Json& list, const std::string& host) {
    // A reply that is not an array matches nothing, so remove and check report the host as not
    // found.
    if (!list.is_array()) return nullptr;
    for (const Json& d : list) {
        // Entries that are not objects are skipped, and when a host is listed twice the first
        // entry wins.
        if (d.is_object() && json_string(d, "/hostname") == host) return &d;
    }
    return nullptr;
}

// Used by both remove and check, so a host missing from the list fails the same way in each.
CliError not_attached(const std::string& host) {
    return CliError::not_found(fmt::format("domain '{}' not found", host));
}

Result<void> list(const Api& api, const std::string& path, Output& out) {
    TAVRO_TRY_ASSIGN(auto reply, api.get(path));
    // A reply that is not an array prints no lines but is still returned whole as the JSON result.
    if (reply->is_array()) {
        for (const Json& d : *reply) {
            // Only a literal true marks the default domain; a missing or non-boolean value does
            // not.
            bool is_default = json_bool(d, "/isDefault") == true;
            out.line_of({outside_text(json_text(d, "/hostname").value_or("")),
                         is_default ? " (default)" : "", "  dns=", outside_text(dns_word(d)),
                         " cert=", cert_word(d)});
        }
    }
    out.success(reply);
    return {};
}

Result<void> add(const Api& api, const std::string& path, const std::string& host, Output& out) {
    TAVRO_TRY_ASSIGN(auto reply, api.post(path, Json{{"spec", Json{{"hostname", host}}}}));
    out.line(fmt::format("✓ Added {}.", host));
    out.line(fmt::format(
        "  Point an A record for {0} at your project's ingress VIP (the load balancer's "
        "front-end), then `tavro domains check {0}`.",
        host));
    out.success(reply);
    return {};
}

Result<void> remove(const AppTarget& t, const std::string& host, Output& out) {
    // The delete route takes the domain's id, so the current list is fetched to find the id for
    // this host name.
    TAVRO_TRY_ASSIGN(auto reply, t.api.get(routes::app_domains(t.project, t.app_id)));
    const Json* d = find_domain(reply, host);
    // A matching entry without a string id counts as not attached.
    std::optional<std::string> id = d != nullptr ? json_string(*d, "/id") : std::nullopt;
    if (!id) return fail(not_attached(host));
    // The id is checked before it is put into the route.
    TAVRO_TRY_ASSIGN(auto domain_id, session::ServerId::check(*id, "domain"));
    // Any successful reply counts as removed; its body is not read.
    TAVRO_TRY(t.api.send_unread("DELETE", routes::app_domain(t.project, t.app_id, domain_id)));
    out.line(fmt::format("✓ Removed {}.", host));
    out.success(Json{{"removed", host}});
    return {};
}

Result<void> check(const Api& api, const std::string& path, const std::string& host, Output& out) {
    TAVRO_TRY_ASSIGN(auto reply, api.get(path));
    const Json* d = find_domain(reply, host);
    if (d == nullptr) return fail(not_attached(host));
    out.line_of(
        {outside_text(host), ": dns=", outside_text(dns_word(*d)), " cert=", cert_word(*d)});
    // The JSON result is the matched entry alone, not the whole list.
    out.success(*d);
    return {};
}

// One handler per sub-command: the visit below does not compile while one is missing.
Result<void> run_sub(const AppTarget& t, const domains_cmd::List&, Output& out) {
    return list(t.api, routes::app_domains(t.project, t.app_id), out);
}
Result<void> run_sub(const AppTarget& t, const domains_cmd::Add& c, Output& out) {
    return add(t.api, routes::app_domains(t.project, t.app_id), c.host, out);
}
Result<void> run_sub(const AppTarget& t, const domains_cmd::Remove& c, Output& out) {
    return remove(t, c.host, out);
}
Result<void> run_sub(const AppTarget& t, const domains_cmd::Check& c, Output& out) {
    return check(t.api, routes::app_domains(t.project, t.app_id), c.host, out);
}

}  // namespace

Result<void> run(const Cli& cli, const cmd::Domains& c, Output& out) {
    TAVRO_TRY_ASSIGN(auto target, resolve_app_target(cli));
    // The app target is resolved once, before any sub-command runs, so even `list` fails when the
    // app cannot be resolved.
    return std::visit([&](const auto& sub) { return run_sub(target, sub, out); }, c.cmd);
}

}  // namespace tavro::commands
