// `tavro pg uri` reveals a database's connection string; `tavro pg attach` tells how an
// app refers to it without copying it.
#include <fmt/format.h>

#include "commands/pg/pg.h"

namespace tavro {

namespace {

// A TOML basic string: between double quotes, the quote, the backslash and the control
// characters (DEL included) escaped, so that the line can be pasted as printed.
std::string toml_basic_string(std::string_view text) {
    std::string out = "\"";
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    out += fmt::format("\\u{:04X}", c);
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
    return out;
}

}  // namespace

Status pg_uri(const PgSession& s, const pg_cmd::Uri& c, Output& out) {
    auto uri = pg_reveal_uri(s, c.name);
    if (!uri) return fail(std::move(uri).error());
    out.line(*uri);
    out.success(Json{{"name", c.name}, {"uri", *uri}});
    return {};
}

Status pg_attach(const PgSession& s, const pg_cmd::Attach& c, Output& out) {
    const std::string secret = "svc-" + c.name;
    // Proves the secret exists and can be read before an app is told to use it.
    auto uri = pg_reveal_uri(s, c.name);
    if (!uri) return fail(std::move(uri).error());

    out.line("Reference the database from an app via secretKeyRef:");
    out.line(fmt::format("  env:  DATABASE_URL  ←  secret '{}' key 'uri'", secret));
    out.line("  app.toml:  [env]");
    out.line(fmt::format("  DATABASE_URL = {{ secret = {}, key = \"uri\" }}",
                         toml_basic_string(secret)));
    out.success(
        Json{{"env", "DATABASE_URL"}, {"key", "uri"}, {"name", c.name}, {"secret", secret}});
    return {};
}

}  // namespace tavro
