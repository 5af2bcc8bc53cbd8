// The saved login: where it lives, how it is read, written and removed, and which
// credentials a run uses.
#include "session/credentials.h"

#include "core/json.h"
#include "core/text.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/input_limits.h"
#include "session/env.h"
#include "session/json_record.h"

namespace tavro::session {

namespace {

// The record's field names in the order of Credentials' members; from_json pairs them by index
// with its slots.
constexpr const char* kFields[] = {"api_base", "account", "session_token", "refresh_token"};

// Accepts two shapes: an array of exactly four strings in kFields order, or an object holding all
// four as strings. Extra object members are ignored, and anything else yields nothing.
std::optional<Credentials> from_json(const Json& doc) {
    Credentials c;
    std::string* slots[] = {&c.api_base, &c.account, &c.session_token, &c.refresh_token};
    if (doc.is_array()) {
        if (doc.size() != 4) return std::nullopt;
        for (std::size_t i = 0; i < 4; ++i) {
            if (!doc[i].is_string()) return std::nullopt;
            *slots[i] = doc[i].get<std::string>();
        }
        return c;
    }
    if (!doc.is_object()) return std::nullopt;
    for (std::size_t i = 0; i < 4; ++i) {
        auto it = doc.find(kFields[i]);
        if (it == doc.end() || !it->is_string()) return std::nullopt;
        *slots[i] = it->get<std::string>();
    }
    return c;
}

std::string quoted(const std::string& s) {
    // Serialized through the JSON library, so quotes, backslashes and control characters in a
    // value are escaped.
    return dump_compact(Json(s));
}

}  // namespace

Expected<std::string, std::string> Credentials::path() {
    auto p = session::config_file("credentials.json");
    // config_file gives nothing when HOME is unset, not UTF-8, empty or relative; each of these
    // reports "HOME not set".
    if (!p) return Unexpected(std::string("HOME not set"));
    return *p;
}

std::optional<Credentials> Credentials::load() {
    auto p = path();
    if (!p) return std::nullopt;
    // The read is bounded by kCredentialsMaxBytes; a missing, unreadable or oversized file all
    // come back as no login.
    auto text = platform::read_file(*p, platform::kCredentialsMaxBytes);
    if (!text) return std::nullopt;
    return parse(*text);
}

std::optional<Credentials> Credentials::parse(std::string_view text) {
    // Text that is not valid UTF-8 is rejected before parsing rather than repaired.
    if (!valid_utf8(text)) return std::nullopt;
    auto doc = parse_json(text);
    if (!doc) return std::nullopt;
    // Duplicate keys are refused for objects, so a file with two session_token members cannot have
    // one of them quietly win.
    if ((*doc)->is_object() &&
        session::has_duplicate_key(text,
                                   {"api_base", "account", "session_token", "refresh_token"})) {
        return std::nullopt;
    }
    return from_json(*doc);
}

std::string Credentials::file_text() const {
    // Two-space indent, kFields order, no final newline; parse reads it back as the same record.
    return "{\n  \"api_base\": " + quoted(api_base) + ",\n  \"account\": " + quoted(account) +
           ",\n  \"session_token\": " + quoted(session_token) +
           ",\n  \"refresh_token\": " + quoted(refresh_token) + "\n}";
}

namespace {

// The credentials file's path, its folders made: the file holds secrets, so it, and the
// folders made for it, are the user's alone.
Expected<std::string, std::string> path_in_made_folder() {
    TAVRO_TRY_ASSIGN(auto p, Credentials::path());
    // Missing parent folders are made with mode 0700.
    if (auto made = platform::make_parent_dirs(p, 0700); !made)
        return Unexpected(std::move(made).error().text);
    return p;
}

}  // namespace

Expected<void, std::string> Credentials::check_savable() {
    TAVRO_TRY_ASSIGN(auto p, Credentials::path());
    if (auto checked = platform::check_replaceable(p, 0700); !checked)
        return Unexpected(std::move(checked).error().text);
    return {};
}

Expected<void, std::string> Credentials::save() const {
    TAVRO_TRY_ASSIGN(auto p, path_in_made_folder());
    if (auto written = platform::replace_file(p, file_text(), 0600); !written)
        return Unexpected(std::move(written).error().text);
    return {};
}

Expected<void, std::string> Credentials::clear() {
    TAVRO_TRY_ASSIGN(auto p, path());
    if (auto removed = platform::remove_file(p); !removed)
        return Unexpected(std::move(removed).error().text);
    return {};
}

std::string api_base_for_run(const std::optional<std::string>& api_override) {
    if (api_override) return strip_trailing_slashes(*api_override);
    if (auto env_base = session::env_text("TAVRO_API")) return strip_trailing_slashes(*env_base);
    return strip_trailing_slashes(kDefaultApiBase);
}

std::optional<std::string> service_account_key() {
    auto key = session::env_text("TAVRO_API_TOKEN");
    if (!key || is_blank(*key)) return std::nullopt;
    return std::string(trim(*key));
}

std::optional<Credentials> Credentials::resolve(const std::optional<std::string>& api_override) {
    // The environment key wins over a saved login; its record has no account and no refresh token,
    // which is what is_static looks for.
    if (auto key = service_account_key())
        return Credentials{api_base_for_run(api_override), "", std::move(*key), ""};
    return load();
}

bool Credentials::is_static() const {
    // A saved login carries a refresh token and so is never static; an empty session token is not
    // static either.
    return refresh_token.empty() && !session_token.empty();
}

}  // namespace tavro::session
