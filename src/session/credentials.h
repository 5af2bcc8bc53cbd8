#pragma once
// The saved login ($HOME/.config/tavro/credentials.json) or a service-account key from
// TAVRO_API_TOKEN, and the refresh of a session token shortly before it expires.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/expected.h"

namespace tavro::session {

inline constexpr const char* kDefaultApiBase = TAVRO_DEFAULT_API_BASE;

// What a command that needs credentials says when this run has none (Auth, 3).
inline constexpr const char* kNotLoggedIn =
    "not logged in — run `tavro login` or set TAVRO_API_TOKEN";

struct Credentials {
    std::string api_base;
    std::string account;
    std::string session_token;
    std::string refresh_token;

    // The credentials file's path, or "HOME not set".
    static Expected<std::string, std::string> path();
    // The saved login, or nothing on any failure.
    static std::optional<Credentials> load();
    // The saved login from the credentials file's content, or nothing when it is not
    // a well-formed record.
    static std::optional<Credentials> parse(std::string_view text);
    // The credentials of this run: TAVRO_API_TOKEN (with `api_override`, TAVRO_API or the
    // compiled default as base) when set and not blank, else the saved login.
    static std::optional<Credentials> resolve(const std::optional<std::string>& api_override);
    // Deletes the credentials file; a missing file is success.
    static Expected<void, std::string> clear();

    // Checks that save() could make the credentials file's folder and write there, leaving
    // the file system as it was: a login the platform issues is not lost for want of a
    // place to keep it. The reason otherwise ("HOME not set", the system's).
    static Expected<void, std::string> check_savable();
    // Writes the file atomically (pretty JSON, field order, no final line end).
    Expected<void, std::string> save() const;
    // The content save() writes.
    std::string file_text() const;
    // A service-account key: no refresh token, a session token.
    bool is_static() const;
    // The bearer token to use now, refreshing (and saving) first when it has 120
    // seconds or less left or its expiry cannot be read. Returns an error text.
    Expected<std::string, std::string> fresh_session();
    // One refresh through the API, then save. Returns an error text.
    Expected<void, std::string> refresh();

    bool operator==(const Credentials&) const = default;
};

// The API base of this run: `api_override` (--api), else TAVRO_API, else the compiled
// default, without its trailing "/" characters.
std::string api_base_for_run(const std::optional<std::string>& api_override);
// The service-account key of TAVRO_API_TOKEN, trimmed, when it is set and not blank.
std::optional<std::string> service_account_key();

// The integer "exp" claim of a JWT, or nothing.
std::optional<std::int64_t> jwt_exp(const std::string& token);
// Seconds until the token's "exp" (negative once expired, saturated instead of
// overflowing), or nothing when the expiry cannot be read.
std::optional<std::int64_t> seconds_left(const std::string& token);

}  // namespace tavro::session
