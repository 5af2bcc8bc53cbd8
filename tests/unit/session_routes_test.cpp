// The API's paths: each name or id a route is given stays one segment of it, in its own
// place. The requests each command makes are checked end to end in tests/e2e.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>

#include "session/routes.h"

namespace {

namespace routes = tavro::session::routes;
using tavro::session::ServerId;

// The id as the check makes it (the test's ids are never empty).
ServerId id(std::string text) {
    return ServerId::check(std::move(text), "thing").value();
}

TEST(Routes, EachNameOrIdIsOneSegmentInItsPlace) {
    // A different hostile text in each position, so that swapped or unencoded arguments
    // show.
    const std::string p = "my proj/..";  // project
    const std::string P = "my%20proj%2F..";
    const ServerId i = id("..");  // the id of an app, secret or database
    const std::string I = "%2E%2E";
    const ServerId d = id("a?b#c\\d");  // a domain id
    const std::string D = "a%3Fb%23c%5Cd";
    struct Case {
        std::string got;
        std::string want;
    } cases[] = {
        {routes::org_projects(id("o/1")), "/v1/orgs/o%2F1/projects"},
        {routes::apps(p), "/v1/projects/" + P + "/apps"},
        {routes::apps(".."), "/v1/projects/%2E%2E/apps"},
        {routes::app(p, i), "/v1/projects/" + P + "/apps/" + I},
        {routes::app("proj", id("../../q/apps/other")),
         "/v1/projects/proj/apps/..%2F..%2Fq%2Fapps%2Fother"},
        {routes::app_deployments(p, i), "/v1/projects/" + P + "/apps/" + I + "/deployments"},
        {routes::app_events(p, i), "/v1/projects/" + P + "/apps/" + I + "/events"},
        {routes::app_rollback(p, i), "/v1/projects/" + P + "/apps/" + I + "/rollback"},
        {routes::app_runs(p, i), "/v1/projects/" + P + "/apps/" + I + "/runs"},
        {routes::app_domains(p, i), "/v1/projects/" + P + "/apps/" + I + "/domains"},
        {routes::app_domain(p, i, d), "/v1/projects/" + P + "/apps/" + I + "/domains/" + D},
        {routes::secrets(p), "/v1/projects/" + P + "/secrets"},
        {routes::secret(p, i), "/v1/projects/" + P + "/secrets/" + I},
        {routes::secret_reveal(p, i), "/v1/projects/" + P + "/secrets/" + I + "/reveal"},
        {routes::registry_settings(p), "/v1/projects/" + P + "/registry"},
        {routes::networks(p), "/v1/projects/" + P + "/networks"},
        {routes::service_catalog(p), "/v1/projects/" + P + "/service-catalog"},
        {routes::service_instances(p), "/v1/projects/" + P + "/service-instances"},
        {routes::service_instance(p, i), "/v1/projects/" + P + "/service-instances/" + I},
        {routes::service_instance_endpoints(p, i),
         "/v1/projects/" + P + "/service-instances/" + I + "/endpoints"},
        {routes::service_endpoints(p), "/v1/projects/" + P + "/service-endpoints"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Routes, TheUrlIsTheBaseWithoutItsTrailingSlashesThenTheRoute) {
    EXPECT_EQ(routes::url("https://api.example//", routes::me()), "https://api.example/v1/me");
    EXPECT_EQ(routes::url("http://h:8/base", routes::auth_refresh()),
              "http://h:8/base/v1/auth/cli/refresh");
}

// The empty id would make a route name the collection: only a non-empty id passes, and
// nothing but the check makes an id a route takes.
static_assert(!std::is_default_constructible_v<ServerId>);
static_assert(!std::is_constructible_v<ServerId, std::string>);
static_assert(!std::is_constructible_v<ServerId, const char*>);
static_assert(!std::is_constructible_v<ServerId, std::string_view>);

TEST(Routes, OnlyAnIdThatIsNotEmptyPasses) {
    EXPECT_EQ(ServerId::check("a1", "app")->text(), "a1");
    auto empty = ServerId::check("", "database");
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error().code, tavro::Exit::Failure);
    EXPECT_EQ(empty.error().message, "bad response: the database has no id");
}

}  // namespace
