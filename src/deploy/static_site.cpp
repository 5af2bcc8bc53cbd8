#include "deploy/static_site.h"

#include <fmt/format.h>

#include <limits>

#include "core/text.h"
#include "core/url.h"
#include "oci/pack.h"
#include "oci/registry_push.h"
#include "session/resolve.h"
#include "session/routes.h"

namespace tavro::deploy {

using manifest::AppToml;
using session::Api;
using session::find_app;
namespace routes = session::routes;

namespace {

// One more than the app's current version on the platform; 1 when the app is not
// listed or the list cannot be read (that failure does not stop the deploy).
std::int64_t next_version(const Api& api, const std::string& project, const std::string& app) {
    auto found = find_app(api, project, app);
    if (!found.ok() || !*found) return 1;
    std::int64_t current = json_i64(**found, "/status/currentVersion").value_or(0);
    // Saturates instead of overflowing at the top of the range.
    return current == std::numeric_limits<std::int64_t>::max() ? current : current + 1;
}

// The project and the app are the two components of the site's repository. A registry
// decodes and cleans the request path, so a component that is empty or only dots, or that
// holds a separator, would move the push to another repository however it is encoded:
// such a name is refused before anything is asked.
Result<void> check_repository_component(std::string_view what, const std::string& name) {
    if (!leaves_a_cleaned_path(name)) return {};
    return fail(CliError::usage(
        fmt::format("{} '{}' cannot be part of a registry repository name — it must not be "
                    "empty or only dots, nor hold \"/\" or \"\\\"",
                    what, name)));
}

}  // namespace

Result<std::string> static_site_step(const Api& api, const std::string& project, const AppToml& t,
                                     Output& out) {
    TAVRO_TRY(check_repository_component("project", project));
    TAVRO_TRY(check_repository_component("app", t.app));
    const std::string dir = t.static_site.dir.value_or("dist");

    TAVRO_TRY_ASSIGN(auto settings, api.get(routes::registry_settings(project)));
    auto domain = json_string(settings, "/spec/domain");
    if (!domain || is_blank(*domain)) {
        return fail(
            CliError::failure("this platform has no OCI registry configured, so there is nowhere "
                              "to store the site artifact "
                              "(an operator must set it under Admin → Registry)"));
    }

    auto packed = oci::pack_dir(dir);
    if (!packed) return fail(CliError::usage(std::move(packed).error()));
    out.event(fmt::format("→ packed {} — {} files, {} KiB compressed", dir, packed->files,
                          packed->size / 1024),
              Json{{"bytes", packed->size},
                   {"digest", packed->digest},
                   {"files", packed->files},
                   {"phase", "packed"}});

    std::int64_t n = next_version(api, project, t.app);
    std::vector<std::string> tags = {fmt::format("v{}", n), "latest"};

    auto push = oci::RegistryPush::connect(api.url(routes::registry_token()), api.token, *domain,
                                           project, t.app);
    if (!push) return fail(CliError::auth(std::move(push).error()));
    auto pushed = push->push_site(*packed, tags);
    if (!pushed) return fail(CliError::failure(std::move(pushed).error()));
    const auto& [digest, reference] = *pushed;

    out.event(
        fmt::format("→ pushed {}/{}/{} @ {}", shown(*domain), project, t.app, digest.substr(0, 19)),
        Json{{"digest", digest}, {"phase", "pushed"}, {"reference", reference}});
    return reference;
}

}  // namespace tavro::deploy
