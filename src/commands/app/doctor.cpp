// `doctor`: connectivity, authentication and DNS checks; failed checks are results.
#include <vector>

#include "commands/app/app.h"
#include "platform/host_lookup.h"
#include "session/resolve.h"
#include "session/routes.h"

namespace tavro::commands {

using manifest::AppToml;
using manifest::load_app_toml;
using session::Api;
using session::app_id_by_name;
using session::resolve_project;
namespace routes = session::routes;

namespace views {

std::optional<std::string> dns_host(const std::string& url) {
    constexpr std::string_view kScheme = "https://";
    if (url.rfind(kScheme, 0) != 0) return std::nullopt;
    // The authority ends at the path, query or fragment; a port or user part is not
    // part of the name the resolver is asked for.
    std::string host = url.substr(kScheme.size());
    host = host.substr(0, host.find_first_of("/?#"));
    if (auto at = host.rfind('@'); at != std::string::npos) host.erase(0, at + 1);
    if (!host.empty() && host.front() == '[') {
        auto close = host.find(']');
        host = close == std::string::npos ? host.substr(1) : host.substr(1, close - 1);
    } else if (auto colon = host.rfind(':'); colon != std::string::npos) {
        host.erase(colon);
    }
    return host;
}

}  // namespace views

namespace {

struct Check {
    std::string check;
    bool ok = false;
    std::string detail;
};

// The app object of the manifest's app, when everything needed to find it is there.
std::optional<JsonDocument> manifest_app(const Cli& cli, const Api& api, const AppToml& manifest) {
    auto project = resolve_project(cli, &manifest);
    if (!project) return std::nullopt;
    auto id = app_id_by_name(api, *project, manifest.app);
    if (!id) return std::nullopt;
    auto app = api.get(routes::app(*project, *id));
    if (!app) return std::nullopt;
    return std::move(*app);
}

}  // namespace

Result<void> run(const Cli& cli, const cmd::Doctor&, Output& out) {
    std::vector<Check> checks;
    auto api = Api::connect(cli);
    if (api) {
        checks.push_back({"auth", true, "credentials resolved"});
        // Reachability only: whatever a successful reply holds is not read.
        auto spec = api->send_unread("GET", routes::openapi());
        checks.push_back(spec ? Check{"api", true, api->base}
                              : Check{"api", false, spec.error().message});
    } else {
        checks.push_back({"auth", false, api.error().message});
    }

    auto manifest = load_app_toml();
    if (api && manifest) {
        if (auto app = manifest_app(cli, *api, *manifest)) {
            std::string phase = json_string(*app, "/status/phase").value_or("?");
            checks.push_back({"app", true, manifest->app + " is " + phase});
            if (auto host = views::dns_host(json_string(*app, "/status/url").value_or(""))) {
                bool ok =
                    host->find('\0') == std::string::npos && platform::host_resolves(*host, "443");
                checks.push_back(
                    {"dns", ok,
                     *host + (ok ? " resolves" : " does NOT resolve (cert cannot issue)")});
            }
        }
    }

    bool all_ok = true;
    Json list = Json::array();
    for (const Check& c : checks) {
        all_ok = all_ok && c.ok;
        list.push_back(Json{{"check", c.check}, {"detail", c.detail}, {"ok", c.ok}});
    }
    // A detail may quote the platform (an error's detail, a phase, a host name).
    for (const Check& c : checks)
        out.line_of({c.ok ? "✓ " : "✗ ", c.check, ": ", outside_text(c.detail)});
    out.success(Json{{"checks", std::move(list)}, {"ok", all_ok}});
    return {};
}

}  // namespace tavro::commands
