// `tavro pg uri` reveals a database's connection string; `tavro pg attach` tells how an
// app refers to it without copying it. The string comes from the credential secret
// "svc-{name}"; where a terminal line shows it, its password is masked.
#include <fmt/format.h>

#include <cctype>

#include "commands/pg/pg.h"
#include "core/text.h"
#include "manifest/toml_text.h"
#include "session/routes.h"

namespace tavro::commands {

using session::find_named;
namespace routes = session::routes;

namespace {

constexpr std::string_view kMask = "****";

bool is_param_start(std::string_view text, std::size_t at) {
    if (at == 0) return true;
    char before = text[at - 1];
    return before == '?' || before == '&' || before == ';' ||
           std::isspace(static_cast<unsigned char>(before));
}

// "scheme://user:secret@host" keeps the user and hides the secret.
std::string mask_userinfo(std::string_view uri) {
    std::size_t scheme_end = uri.find("://");
    if (scheme_end == std::string_view::npos) return std::string(uri);
    std::size_t start = scheme_end + 3;
    std::size_t end = uri.find_first_of("/?#", start);
    if (end == std::string_view::npos) end = uri.size();
    std::string_view authority = uri.substr(start, end - start);
    std::size_t at = authority.rfind('@');
    if (at == std::string_view::npos) return std::string(uri);
    std::size_t colon = authority.find(':');
    if (colon == std::string_view::npos || colon > at || colon + 1 == at) return std::string(uri);
    std::string out(uri.substr(0, start + colon + 1));
    out += kMask;
    out += uri.substr(start + at);
    return out;
}

// "password=secret" as a query parameter or a key/value setting.
std::string mask_password_params(std::string_view text) {
    constexpr std::string_view kKey = "password=";
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (is_param_start(text, i) && starts_with_ci(text.substr(i), kKey)) {
            out += text.substr(i, kKey.size());
            i += kKey.size();
            std::size_t end = i;
            if (end < text.size() && text[end] == '\'') {
                std::size_t close = text.find('\'', end + 1);
                end = close == std::string_view::npos ? text.size() : close + 1;
            } else {
                while (end < text.size() && text[end] != '&' && text[end] != ';' &&
                       text[end] != '#' && !std::isspace(static_cast<unsigned char>(text[end]))) {
                    ++end;
                }
            }
            if (end > i) out += kMask;
            i = end;
            continue;
        }
        out.push_back(text[i]);
        ++i;
    }
    return out;
}

}  // namespace

// Reads the connection URI from the credential secret "svc-{name}".
Result<std::string> pg_reveal_uri(const PgSession& s, const std::string& name) {
    TAVRO_TRY_ASSIGN(auto secrets, s.api.get(routes::secrets(s.project)));
    const std::string secret = "svc-" + name;

    std::optional<std::string> id;
    if (const Json* found = find_named(secrets, secret)) id = json_string(*found, "/metadata/id");
    if (!id)
        return fail(
            CliError::not_found(fmt::format("credential secret for '{}' not ready yet", name)));

    TAVRO_TRY_ASSIGN(auto secret_id, session::ServerId::check(*id, "secret"));
    TAVRO_TRY_ASSIGN(auto revealed,
                     s.api.post(routes::secret_reveal(s.project, secret_id), Json::object()));
    return json_string(revealed, "/data/uri").value_or("");
}

// Hides the password of a connection string in a line meant for a terminal; the full
// string stays available through `tavro pg uri` and the JSON data.
std::string mask_uri_password(std::string_view uri) {
    return mask_password_params(mask_userinfo(uri));
}

Result<void> pg_uri(const PgSession& s, const pg_cmd::Uri& c, Output& out) {
    TAVRO_TRY_ASSIGN(auto uri, pg_reveal_uri(s, c.name));
    out.line_of({outside_text(uri)});
    out.success(Json{{"name", c.name}, {"uri", uri}});
    return {};
}

Result<void> pg_attach(const PgSession& s, const pg_cmd::Attach& c, Output& out) {
    const std::string secret = "svc-" + c.name;
    // Proves the secret exists and can be read before an app is told to use it.
    TAVRO_TRY(pg_reveal_uri(s, c.name));

    out.line("Reference the database from an app via secretKeyRef:");
    out.line(fmt::format("  env:  DATABASE_URL  ←  secret '{}' key 'uri'", secret));
    out.line("  app.toml:  [env]");
    out.line(fmt::format("  DATABASE_URL = {{ secret = {}, key = \"uri\" }}",
                         manifest::toml_basic_string(secret)));
    out.success(
        Json{{"env", "DATABASE_URL"}, {"key", "uri"}, {"name", c.name}, {"secret", secret}});
    return {};
}

}  // namespace tavro::commands
