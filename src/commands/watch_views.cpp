// Event identities and lines of `events`, and the host that `doctor` looks up.
#include "commands/app/app.h"

namespace tavro::views {

std::string event_key(const Json& event) {
    return std::to_string(json_i64(event, "/at").value_or(0)) + "-" +
           json_string(event, "/kind").value_or("");
}

std::string event_line(const Json& event) {
    return json_string(event, "/kind").value_or("") + "  " +
           json_string(event, "/message").value_or("");
}

std::optional<std::string> dns_host(const std::string& url) {
    constexpr std::string_view kScheme = "https://";
    if (url.rfind(kScheme, 0) != 0) return std::nullopt;
    // The authority ends at the path, query or fragment; a port or user part is not
    // part of the name the resolver is asked for.
    std::string host = url.substr(kScheme.size());
    host = host.substr(0, host.find_first_of("/?#"));
    if (auto at = host.rfind('@'); at != std::string::npos) host.erase(0, at + 1);
    if (!host.empty() && host.front() == '[') {
        auto close = host.find(']');
        host = close == std::string::npos ? host.substr(1) : host.substr(1, close - 1);
    } else if (auto colon = host.rfind(':'); colon != std::string::npos) {
        host.erase(colon);
    }
    return host;
}

}  // namespace tavro::views
