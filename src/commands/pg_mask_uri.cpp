// Hiding the password of a connection string in a line meant for a terminal. The full
// string stays available through `tavro pg uri` and the JSON data.
#include <cctype>

#include "commands/pg/pg.h"

namespace tavro {

namespace {

constexpr std::string_view kMask = "****";

bool is_param_start(std::string_view text, std::size_t at) {
    if (at == 0) return true;
    char before = text[at - 1];
    return before == '?' || before == '&' || before == ';' ||
           std::isspace(static_cast<unsigned char>(before));
}

bool key_at(std::string_view text, std::size_t at, std::string_view key) {
    if (text.size() - at < key.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != key[i]) return false;
    }
    return true;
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
        if (is_param_start(text, i) && key_at(text, i, kKey)) {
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

std::string mask_uri_password(std::string_view uri) {
    return mask_password_params(mask_userinfo(uri));
}

}  // namespace tavro
