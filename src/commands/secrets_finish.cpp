// After a secret change: leave it staged, or redeploy the app of ./app.toml.
#include <fmt/format.h>

#include "commands/secrets/secrets.h"

namespace tavro {

Status finish_secret_change(const Api& api, const std::string& project, const std::string& app, bool stage,
                            Output& out, const std::string& description) {
    if (stage) {
        out.line(fmt::format("✓ Secrets {} (staged — deploy to apply).", description));
        out.success(Json{{"app", app}, {"staged", true}});
        return {};
    }
    auto manifest = load_app_toml();
    if (!manifest) {
        out.line(fmt::format("✓ Secrets {}. Run `tavro deploy` to roll the change out.", description));
    } else {
        auto body = redeploy_body(*manifest);
        if (!body) return Unexpected(std::move(body).error());
        // The project resolved at the start, not the manifest's: the secrets were
        // written there.
        TAVRO_TRY(api.send_unread(
            "POST", fmt::format("/v1/projects/{}/apps", path_segment(project)), *body));
        out.line(fmt::format("✓ Secrets {}; redeploying.", description));
    }
    out.success(Json{{"app", app}, {"applied", true}});
    return {};
}

}  // namespace tavro
