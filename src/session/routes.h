#pragma once
// Every path of the platform API, in one place. Each function gives the path of one
// resource or collection, relative to the API base (`Api::url` joins the two); each name or
// id it is given becomes exactly one path segment (`path_segment`), so no caller formats a
// path or encodes a name itself. A route that names one resource by the server's id takes
// a `ServerId`, which only the check of an id makes. Query strings are added by the callers
// that build them.
#include <string>
#include <string_view>
#include <utility>

#include "core/expected.h"

namespace tavro::session {

// The id the server gave one resource (an app, a secret, a database...), checked so that a
// route can name that resource with it: the empty text would make the path name the
// collection instead (a DELETE of ".../apps/" is one of every app). Only `check` makes
// one, so a route cannot be handed an id that skipped the check.
class ServerId {
  public:
    // `id` as the server gave it; Failure (1) "bad response: the {what} has no id" when it
    // is empty.
    static Result<ServerId> check(std::string id, std::string_view what);

    const std::string& text() const { return text_; }

  private:
    explicit ServerId(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

}  // namespace tavro::session

namespace tavro::session::routes {

// The URL of `route` (a path below) under the API base: the base without its trailing "/"
// characters, then the route.
std::string url(std::string_view api_base, std::string_view route);

// Signing in and out; these requests carry no bearer token.
std::string auth_hrd();      // the browser sign-in page
std::string auth_pair();     // a device-pairing code
std::string auth_claim();    // the tokens of a paired device
std::string auth_refresh();  // a new session from the refresh token
std::string auth_logout();   // revoking the refresh token

std::string me();
std::string openapi();
std::string registry_token();  // the registry's token service
std::string orgs();
std::string org_projects(const ServerId& org_id);

// Logs of every scope; the scope and the filters go into the query string.
std::string logs();
std::string logs_stats();
std::string logs_query();  // a SQL statement, POSTed

// A project's apps (a deploy is a POST of the deploy body here) and one app by its id.
std::string apps(std::string_view project);
std::string app(std::string_view project, const ServerId& app_id);
std::string app_deployments(std::string_view project, const ServerId& app_id);
std::string app_events(std::string_view project, const ServerId& app_id);
std::string app_rollback(std::string_view project, const ServerId& app_id);
std::string app_runs(std::string_view project, const ServerId& app_id);
std::string app_domains(std::string_view project, const ServerId& app_id);
std::string app_domain(std::string_view project, const ServerId& app_id, const ServerId& domain_id);

std::string secrets(std::string_view project);
std::string secret(std::string_view project, const ServerId& secret_id);
std::string secret_reveal(std::string_view project, const ServerId& secret_id);

std::string registry_settings(std::string_view project);
std::string networks(std::string_view project);

// Managed databases: the offerings, the instances and their private endpoints.
std::string service_catalog(std::string_view project);
std::string service_instances(std::string_view project);
std::string service_instance(std::string_view project, const ServerId& instance_id);
std::string service_instance_endpoints(std::string_view project, const ServerId& instance_id);
std::string service_endpoints(std::string_view project);

}  // namespace tavro::session::routes
