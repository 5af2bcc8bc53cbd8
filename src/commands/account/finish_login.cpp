// The common end of both login flows, and the account's display label.
#include <fmt/format.h>

#include "commands/account/account.h"
#include "core/text.h"
#include "session/api.h"
#include "session/credentials.h"

namespace tavro {

// Keys are tried in this order, and the first string that is not blank once trimmed wins. Example:
// {"displayName":"  ","email":"a@b"} gives "a@b". A non-object body, or one without such a key,
// gives the account id.
std::string account_label(const Json& me, const std::string& account) {
    if (me.is_object()) {
        for (const char* key : {"displayName", "display_name", "username", "email"}) {
            auto it = me.find(key);
            if (it == me.end() || !it->is_string()) continue;
            std::string_view value = trim(it->get_ref<const std::string&>());
            if (!value.empty()) return std::string(value);
        }
    }
    return account;
}

Status finish_login(Output& out, const std::string& api_base, const std::string& token, const std::string& refresh,
                    const std::string& account) {
    Api api{api_base, token};
    auto me = api.get("/v1/me");
    // A failed lookup only costs the label: the login is still saved, and it is shown by its
    // account id.
    std::string label = me ? account_label(*me, account) : account;
    auto saved = Credentials{api_base, account, token, refresh}.save();
    // A failed save is the only error, and nothing is printed before it.
    if (!saved) return fail(CliError::failure(fmt::format("could not save credentials: {}", saved.error())));
    out.line(fmt::format("✓ Logged in as {}.", label));
    out.success(Json{{"account", account}, {"api", api_base}, {"label", label}});
    return {};
}

}  // namespace tavro
