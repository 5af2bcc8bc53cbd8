// `tavro pg` (also typed `db`): the opening shared by the managed-database sub-commands.
#include "commands/pg/pg.h"

#include <fmt/format.h>

#include <thread>
#include <type_traits>

#include "commands/handlers.h"
#include "manifest/app_toml.h"
#include "session/credentials.h"
#include "session/resolve.h"

namespace tavro {

std::string PgSession::path(std::string_view rest) const {
    return fmt::format("/v1/projects/{}{}", path_segment(project), rest);
}

PgClock PgClock::real() {
    return {[] { return tavro::now_secs(); },
            [](std::chrono::seconds s) { std::this_thread::sleep_for(s); }};
}

Status cmd_pg(const Cli& cli, const PgCmd& sub, Output& out) {
    // The manifest only names the project here; a missing or broken one is ignored.
    std::optional<AppToml> manifest;
    if (auto loaded = load_app_toml()) manifest = std::move(*loaded);
    auto project = resolve_project(cli, manifest ? &*manifest : nullptr);
    if (!project) return fail(std::move(project).error());
    auto api = Api::connect(cli);
    if (!api) return fail(std::move(api).error());
    const PgSession s{std::move(*api), std::move(*project)};

    return std::visit(
        [&](const auto& c) -> Status {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, pg_cmd::Create>) {
                return pg_create(s, c, out, PgClock::real());
            } else if constexpr (std::is_same_v<T, pg_cmd::Failover>) {
                return pg_failover(s, c, out);
            } else if constexpr (std::is_same_v<T, pg_cmd::List>) {
                return pg_list(s, out);
            } else if constexpr (std::is_same_v<T, pg_cmd::Uri>) {
                return pg_uri(s, c, out);
            } else if constexpr (std::is_same_v<T, pg_cmd::Attach>) {
                return pg_attach(s, c, out);
            } else {
                static_assert(std::is_same_v<T, pg_cmd::Destroy>);
                return pg_destroy(s, c, out);
            }
        },
        sub);
}

}  // namespace tavro
