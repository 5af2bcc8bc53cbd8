// `open`: prints the app's URL and hands a web URL to the browser.
#include "commands/app/app.h"
#include "commands/handlers.h"
#include "platform/open_browser.h"
#include "session/resolve.h"

namespace tavro {

Status cmd_open(const Cli& cli, Output& out) {
    auto target = resolve_app_target(cli);
    if (!target) return fail(std::move(target).error());
    auto app = target->api.get(target->base);
    if (!app) return fail(std::move(app).error());
    auto url = json_string(*app, "/status/url");
    if (!url) return fail(CliError::not_found("the app has no URL yet"));
    out.line(*url);
    // Only a web address reaches the opener: any other scheme from the server (a file or
    // a custom handler) is shown and left alone.
    if (!out.json && views::browsable_url(*url)) platform::open_browser(*url);
    out.success(Json{{"url", *url}});
    return {};
}

}  // namespace tavro
