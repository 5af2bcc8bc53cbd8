// `tavro pg failover NAME on|off [--after S]`: the one setting of a running database
// that can change, who promotes its replica.
#include <fmt/format.h>

#include <array>

#include "commands/pg/pg.h"
#include "core/text.h"
#include "session/routes.h"

namespace tavro::commands {

namespace routes = session::routes;

namespace {

std::optional<bool> state_word(const std::string& word) {
    static constexpr std::array<std::string_view, 5> kOn{"on", "yes", "true", "enable", "enabled"};
    static constexpr std::array<std::string_view, 5> kOff{"off", "no", "false", "disable",
                                                          "disabled"};
    for (auto w : kOn) {
        if (word == w) return true;
    }
    for (auto w : kOff) {
        if (word == w) return false;
    }
    return std::nullopt;
}

// "{n} s" from the platform's answer, which may differ from what was asked.
std::string grace_text(const Json& reply) {
    const Json* grace = json_at(reply, "/spec/params/autoFailoverGraceSeconds");
    if (grace && grace->is_number_unsigned())
        return fmt::format("{} s", grace->get<std::uint64_t>());
    if (grace && grace->is_number_integer() && grace->get<std::int64_t>() >= 0) {
        return fmt::format("{} s", grace->get<std::int64_t>());
    }
    return "the provider's default";
}

}  // namespace

Result<void> pg_failover(const PgSession& s, const pg_cmd::Failover& c, Output& out) {
    std::string word = ascii_lower(trim(c.state));
    auto on = state_word(word);
    if (!on) return fail(CliError::usage(fmt::format("expected `on` or `off`, got '{}'", word)));
    if (!*on && c.after) return fail(CliError::usage("--after only means something with `on`"));

    TAVRO_TRY_ASSIGN(auto id, pg_database_id(s, c.name));

    Json params{{"autoFailover", *on},
                {"autoFailoverGraceSeconds", *on && c.after ? Json(*c.after) : Json(nullptr)}};
    TAVRO_TRY_ASSIGN(auto reply, s.api.patch(routes::service_instance(s.project, id),
                                             Json{{"spec", {{"params", params}}}}));

    if (*on) {
        out.line(fmt::format(
            "✓ {}: the platform promotes the replica after {} of an unreachable primary.", c.name,
            grace_text(reply)));
        out.line(
            "  It promotes only when the replica also reports its link down; the unreplicated tail "
            "is discarded.");
    } else {
        out.line(
            fmt::format("✓ {}: automatic failover off — nothing moves the write address until you "
                        "promote the replica yourself.",
                        c.name));
    }
    // The data holds a part of the reply: it is freed as a document is.
    JsonDocument data(Json{{"autoFailover", *on}, {"name", c.name}, {"params", nullptr}});
    if (Json* kept = json_at(*reply, "/spec/params")) (*data)["params"] = std::move(*kept);
    out.success(data);
    return {};
}

}  // namespace tavro::commands
