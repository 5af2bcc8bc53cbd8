/*
 * Fetches the latest published version and a checksum-verified build with HTTP GET. Both go
 * through get, which sets a single deadline and a body-size cap for each request. latest_version
 * accepts the trimmed body only if it parses as semver. download_verified fetches the ".sha256"
 * file first, takes its first word as the expected digest, then downloads the build and compares
 * the build's SHA-256 hex with that digest. Errors come back as text that names the URL or the
 * asset.
 */
#include "upgrade/fetch.h"

#include <fmt/format.h>

#include "core/text.h"
#include "core/url.h"
#include "core/utf8.h"
#include "http/client.h"
#include "platform/input_limits.h"
#include "platform/sha256.h"
#include "upgrade/version.h"

namespace tavro::upgrade {

namespace {

constexpr long kVersionTimeoutSecs = 15;
constexpr long kDownloadTimeoutSecs = 300;
// How many characters of an unparsable version reply are quoted in the error.
constexpr std::size_t kShownChars = 40;

Expected<http::Response, std::string> get(const std::string& url, long timeout_secs,
                                          std::size_t max_bytes) {
    http::Request req;
    req.method = "GET";
    req.url = url;
    req.timeout_secs = timeout_secs;
    req.max_body_bytes = max_bytes;
    req.single_deadline = true;   // the release site and registry get one limit per request
    req.keep_broken_body = true;  // a body that breaks off has texts of its own
    return http::send(req);
}

// The first word of the text; words are separated by white space.
std::string_view first_word(std::string_view s) {
    // A word ends at the first position where trimming the rest moves its start, which is where
    // white space begins. Example: "abc  file" gives "abc".
    s = trim(s);
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::string_view rest = s.substr(i);
        if (trim(rest).data() != rest.data()) return s.substr(0, i);
    }
    return s;
}

}  // namespace

Expected<std::string, std::string> latest_version(std::string_view base) {
    std::string url = fmt::format("{}/version", base);
    auto resp = get(url, kVersionTimeoutSecs, platform::kSmallReplyMaxBytes);
    if (!resp) return Unexpected(fmt::format("could not reach {}: {}", url, resp.error()));
    if (!resp->is_success())
        return Unexpected(fmt::format("{} returned HTTP {}", url, http::status_text(resp->status)));
    if (!resp->body_error.empty())
        return Unexpected(fmt::format("bad response from {}: {}", url, resp->body_error));

    // The body goes through utf8_lossy before trimming, and the trimmed text is returned as it is,
    // whatever parse_semver reads from it.
    std::string text(trim(utf8_lossy(resp->body)));
    if (parse_semver(text)) return text;
    return Unexpected(fmt::format("{} did not return a semver (got {})", url,
                                  quoted_debug(first_chars(text, kShownChars))));
}

Expected<std::string, std::string> download_verified(std::string_view pkg_base,
                                                     std::string_view version,
                                                     std::string_view asset) {
    std::string url =
        fmt::format("{}/{}/{}", pkg_base, path_segment(version, NonAscii::Encoded), asset);
    std::string sum_url = url + ".sha256";

    auto fetch = [](const std::string& u,
                    std::size_t max_bytes) -> Expected<http::Response, std::string> {
        auto resp = get(u, kDownloadTimeoutSecs, max_bytes);
        if (!resp) return Unexpected(fmt::format("download failed ({}): {}", u, resp.error()));
        if (!resp->is_success())
            return Unexpected(
                fmt::format("download failed ({}): HTTP {}", u, http::status_text(resp->status)));
        return std::move(resp).value();
    };

    // The checksum is fetched first, so a bad or missing checksum stops the upgrade before the
    // large download starts.
    TAVRO_TRY_ASSIGN(auto sums, fetch(sum_url, platform::kSmallReplyMaxBytes));
    if (!sums.body_error.empty())
        return Unexpected(fmt::format("bad checksum response: {}", sums.body_error));
    // Lowercased before the comparison with sha256_hex's result. Only the length is checked here,
    // and a SHA-256 hex digest has 64 characters.
    std::string want = ascii_lower(first_word(utf8_lossy(sums.body)));
    if (want.size() != 64)
        return Unexpected(fmt::format("published checksum for {} is not a sha256", asset));

    TAVRO_TRY_ASSIGN(auto build, fetch(url, platform::kLargeReplyMaxBytes));
    if (!build.body_error.empty())
        return Unexpected(fmt::format("download failed: {}", build.body_error));
    TAVRO_TRY_ASSIGN(const std::string got, platform::sha256_hex(build.body));
    if (got != want) {
        return Unexpected(fmt::format(
            "checksum mismatch for {} (want {}, got {}) — refusing to install", asset, want, got));
    }
    // The verified bytes are moved out of the response instead of copied.
    return std::move(build.body);
}

}  // namespace tavro::upgrade
