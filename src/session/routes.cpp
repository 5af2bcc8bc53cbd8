/*
 * Builds the platform API paths by putting fixed route text around project names and server ids,
 * each of which goes through path_segment. Project-scoped routes go through project_path, which
 * prefixes "/v1/projects/{project}". App and service-instance routes first add their own encoded
 * id through app_path and instance_path. ServerId::check is the only way to make an id, and it
 * turns an empty one into a Failure. url joins a route to the API base once the base's trailing
 * slashes are stripped.
 */
#include "session/routes.h"

#include <fmt/format.h>

#include "core/text.h"
#include "core/url.h"

namespace tavro::session {

Result<ServerId> ServerId::check(std::string id, std::string_view what) {
    // Only emptiness is checked here. Any other characters are left for path_segment to handle
    // when a route uses the id.
    if (id.empty())
        return fail(CliError::failure(fmt::format("bad response: the {} has no id", what)));
    return ServerId(std::move(id));
}

}  // namespace tavro::session

namespace tavro::session::routes {

namespace {

std::string project_path(std::string_view project, std::string_view rest) {
    // rest is appended without encoding, so callers pass fixed text that starts with '/' or is
    // empty.
    return fmt::format("/v1/projects/{}{}", path_segment(project), rest);
}

std::string app_path(std::string_view project, const ServerId& app_id, std::string_view rest) {
    // The app id is encoded as its own segment, and "/apps/{id}{rest}" then becomes the rest of
    // the project path.
    return project_path(project, fmt::format("/apps/{}{}", path_segment(app_id.text()), rest));
}

std::string instance_path(std::string_view project, const ServerId& instance_id,
                          std::string_view rest) {
    return project_path(
        project, fmt::format("/service-instances/{}{}", path_segment(instance_id.text()), rest));
}

}  // namespace

std::string url(std::string_view api_base, std::string_view route) {
    // Every trailing slash of the base is dropped before the route, which starts with '/', is
    // appended. Example: base "h//" with "/v1/me" gives "h/v1/me".
    return strip_trailing_slashes(api_base) + std::string(route);
}

std::string auth_hrd() {
    return "/v1/auth/cli/hrd";
}
std::string auth_pair() {
    return "/v1/auth/cli/pair";
}
std::string auth_claim() {
    return "/v1/auth/cli/claim";
}
std::string auth_refresh() {
    return "/v1/auth/cli/refresh";
}
std::string auth_logout() {
    return "/v1/auth/cli/logout";
}

std::string me() {
    return "/v1/me";
}
std::string openapi() {
    return "/v1/openapi.json";
}
std::string registry_token() {
    return "/v1/registry/token";
}
std::string orgs() {
    return "/v1/orgs";
}
std::string org_projects(const ServerId& org_id) {
    // Org routes are not under a project, so the org id is encoded directly into
    // "/v1/orgs/{id}/projects".
    return fmt::format("/v1/orgs/{}/projects", path_segment(org_id.text()));
}

std::string logs() {
    return "/v1/logs";
}
std::string logs_stats() {
    return "/v1/logs/stats";
}
std::string logs_query() {
    return "/v1/logs/query";
}

std::string apps(std::string_view project) {
    return project_path(project, "/apps");
}
std::string app(std::string_view project, const ServerId& app_id) {
    // An empty rest gives the app's own path, with no trailing slash.
    return app_path(project, app_id, "");
}
std::string app_deployments(std::string_view project, const ServerId& app_id) {
    return app_path(project, app_id, "/deployments");
}
std::string app_events(std::string_view project, const ServerId& app_id) {
    return app_path(project, app_id, "/events");
}
std::string app_rollback(std::string_view project, const ServerId& app_id) {
    return app_path(project, app_id, "/rollback");
}
std::string app_runs(std::string_view project, const ServerId& app_id) {
    return app_path(project, app_id, "/runs");
}
std::string app_domains(std::string_view project, const ServerId& app_id) {
    return app_path(project, app_id, "/domains");
}
std::string app_domain(std::string_view project, const ServerId& app_id,
                       const ServerId& domain_id) {
    // The domain id becomes one more segment after "/domains/", under the app's path.
    return app_path(project, app_id, "/domains/" + path_segment(domain_id.text()));
}

std::string secrets(std::string_view project) {
    return project_path(project, "/secrets");
}
std::string secret(std::string_view project, const ServerId& secret_id) {
    return project_path(project, "/secrets/" + path_segment(secret_id.text()));
}
std::string secret_reveal(std::string_view project, const ServerId& secret_id) {
    // Built on secret, so both routes share one encoding of the project and the id.
    return secret(project, secret_id) + "/reveal";
}

std::string registry_settings(std::string_view project) {
    return project_path(project, "/registry");
}
std::string networks(std::string_view project) {
    return project_path(project, "/networks");
}

std::string service_catalog(std::string_view project) {
    return project_path(project, "/service-catalog");
}
std::string service_instances(std::string_view project) {
    return project_path(project, "/service-instances");
}
std::string service_instance(std::string_view project, const ServerId& instance_id) {
    // As with app, an empty rest gives the instance's own path.
    return instance_path(project, instance_id, "");
}
std::string service_instance_endpoints(std::string_view project, const ServerId& instance_id) {
    return instance_path(project, instance_id, "/endpoints");
}
std::string service_endpoints(std::string_view project) {
    return project_path(project, "/service-endpoints");
}

}  // namespace tavro::session::routes
