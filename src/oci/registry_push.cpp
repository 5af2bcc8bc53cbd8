/*
 * Pushes a packed site to the registry in a fixed order of requests. connect trades the API
 * session token for a registry bearer token and fixes base, repo and repo_path, which every later
 * call reads. push_site then uploads the layer and the empty config through push_blob, which asks
 * blob_exists first and starts an upload only for missing blobs, and finally puts the manifest
 * under each tag and under its own digest. Every request goes through RegistryHttp::send, which
 * sets one timeout and a small reply bound. site_manifest builds the manifest from the packed
 * counts and digest alone.
 */
#include "oci/registry_push.h"

#include <fmt/format.h>

#include "core/json.h"
#include "core/text.h"
#include "core/url.h"
#include "oci/base64.h"
#include "oci/digest.h"
#include "platform/input_limits.h"

namespace tavro::oci {

namespace {

constexpr std::string_view kHttps = "https://";
// These same two bytes are uploaded as the config blob and described in the manifest by digest and
// size 2, so both must come from this one constant.
constexpr std::string_view kEmptyConfig = "{}";

// The digest of the empty config "{}" every site manifest names.
Expected<std::string, std::string> empty_config_digest() {
    auto digest = sha256_digest(kEmptyConfig);
    if (!digest) return Unexpected("config digest: " + digest.error());
    return digest;
}

}  // namespace

// Every request is given the same timeout and the small-reply bound, whatever the caller set.
Expected<http::Response, std::string> RegistryHttp::send(http::Request request) const {
    request.timeout_secs = timeout_secs;
    request.max_body_bytes = platform::kSmallReplyMaxBytes;
    // A reply whose body breaks off after its status still counts as that reply; the
    // body that cannot be read is the empty text.
    request.keep_broken_body = true;
    auto resp = http::send(request);
    // When the body broke off, the partial text is dropped but body_error is left set, so callers
    // can still tell what happened.
    if (resp && !resp->body_error.empty()) resp->body.clear();
    return resp;
}

Expected<RegistryPush, std::string> RegistryPush::connect(std::string_view token_url,
                                                          std::string_view session_token,
                                                          std::string_view registry_domain,
                                                          std::string_view project,
                                                          std::string_view app) {
    RegistryPush push;
    // repo stays raw for the token scope and the returned reference; repo_path is the encoded form
    // used only inside request URLs.
    push.repo = fmt::format("{}/{}", project, app);
    push.repo_path = fmt::format("{}/{}", path_segment(project), path_segment(app));

    std::string scope = fmt::format("repository:{}:push,pull", push.repo);
    http::Request req;
    req.method = "GET";
    // The scope contains ":" and ",", so it is encoded as one query value.
    req.url = fmt::format("{}?service=tavro-registry&scope={}", token_url, urlencode(scope));
    // Basic auth with the fixed user "_token" and the session token as the password.
    req.headers.emplace_back("Authorization",
                             "Basic " + base64_encode("_token:" + std::string(session_token)));
    auto sent = push.http.send(std::move(req));
    if (!sent) return Unexpected("registry token request failed: " + sent.error());
    const http::Response& res = *sent;
    if (!res.is_success()) {
        return Unexpected(
            fmt::format("registry token denied ({}) — do you have registry.write on {}? {}",
                        http::status_text(res.status), project, res.body));
    }
    // A body that broke off, or ran past its bound, is named for what happened to it.
    if (!res.body_error.empty()) return Unexpected("bad token response: " + res.body_error);
    auto doc = parse_json(res.body);
    if (!doc) return Unexpected("bad token response: " + doc.error());
    // "token" wins whenever present, even if not a string; "access_token" is consulted only when
    // "token" is absent.
    const Json* chosen = nullptr;
    if (const Json& reply = **doc; reply.is_object()) {
        auto it = reply.find("token");
        if (it == reply.end()) it = reply.find("access_token");
        if (it != reply.end()) chosen = &*it;
    }
    if (!chosen || !chosen->is_string())
        return Unexpected(std::string("registry token response had no token"));
    push.token = chosen->get_ref<const std::string&>();

    std::string_view host = registry_domain;
    while (host.starts_with(kHttps)) host.remove_prefix(kHttps.size());
    push.base = std::string(kHttps) + strip_trailing_slashes(host);
    return push;
}

// Any non-success status, 404 included, counts as absent; only a failed request is an error.
Expected<bool, std::string> RegistryPush::blob_exists(const std::string& digest) const {
    http::Request req;
    req.method = "HEAD";
    req.url = fmt::format("{}/v2/{}/blobs/{}", base, repo_path, digest);
    req.headers.emplace_back("Authorization", "Bearer " + token);
    auto sent = http.send(std::move(req));
    if (!sent) return Unexpected("blob HEAD: " + sent.error());
    return sent->is_success();
}

Expected<void, std::string> RegistryPush::push_blob(const std::string& digest,
                                                    std::string_view media_hint,
                                                    std::string_view body) const {
    // A blob the registry already holds is not sent again, so repeating a push of the same site
    // sends no layer.
    TAVRO_TRY_ASSIGN(auto exists, blob_exists(digest));
    if (exists) return {};

    // The upload is started empty and finished by one PUT of the whole body at the Location
    // returned.
    http::Request start;
    start.method = "POST";
    start.url = fmt::format("{}/v2/{}/blobs/uploads/", base, repo_path);
    start.headers.emplace_back("Authorization", "Bearer " + token);
    start.headers.emplace_back("Content-Length", "0");
    auto started = http.send(std::move(start));
    if (!started) return Unexpected("upload start: " + started.error());
    if (!started->is_success()) {
        return Unexpected(fmt::format("upload start for {}: HTTP {}", media_hint,
                                      http::status_text(started->status)));
    }
    // A missing Location, or one with spaces or control bytes, cannot be used as a URL and stops
    // the upload.
    auto location = started->header("Location");
    if (!location || !visible_ascii(*location))
        return Unexpected(std::string("upload start returned no Location"));

    // A Location starting with "http" is taken as absolute; anything else is a path on the
    // registry's own base.
    std::string url = location->starts_with("http") ? *location : base + *location;
    // The bearer token never travels in the clear, whatever the registry answers.
    if (!url.starts_with(kHttps)) {
        return Unexpected(
            std::string("blob upload: refusing to send the registry token to an upload location "
                        "that is not https://"));
    }
    // The Location may already carry a query, such as an upload state, so the digest is added with
    // "&" in that case.
    url += url.find('?') == std::string::npos ? '?' : '&';
    url += "digest=" + urlencode(digest);

    http::Request put;
    put.method = "PUT";
    put.url = std::move(url);
    put.headers.emplace_back("Authorization", "Bearer " + token);
    put.headers.emplace_back("Content-Type", "application/octet-stream");
    // body_view points into the caller's layer, so packed must outlive this call.
    put.body_view = body;  // the layer lives with the caller until the upload is done
    auto uploaded = http.send(std::move(put));
    if (!uploaded) return Unexpected("blob upload: " + uploaded.error());
    if (!uploaded->is_success()) {
        return Unexpected(fmt::format("blob upload for {}: HTTP {}", media_hint,
                                      http::status_text(uploaded->status)));
    }
    return {};
}

// The creation time is fixed at the epoch, so the same packed site always yields the same manifest
// bytes and digest.
Expected<std::string, std::string> site_manifest(const Packed& packed) {
    TAVRO_TRY_ASSIGN(auto config_digest, empty_config_digest());
    try {
        Json m = {
            {"annotations",
             {{"dev.tavro.site.files", std::to_string(packed.files)},
              {"org.opencontainers.image.created", "1970-01-01T00:00:00Z"}}},
            {"artifactType", kSiteArtifactType},
            {"config",
             {{"digest", config_digest},
              {"mediaType", kEmptyConfigMediaType},
              {"size", kEmptyConfig.size()}}},
            {"layers", Json::array({{{"digest", packed.digest},
                                     {"mediaType", kLayerMediaType},
                                     {"size", packed.size}}})},
            {"mediaType", kManifestMediaType},
            {"schemaVersion", 2},
        };
        // dump() with no indent gives compact JSON; these exact bytes are both hashed and sent.
        return m.dump();
    } catch (const Json::exception& e) {
        return Unexpected("manifest encode: " + std::string(e.what()));
    }
}

// Both blobs are uploaded before any manifest, so the manifest never names a blob the registry
// lacks.
Expected<std::pair<std::string, std::string>, std::string> RegistryPush::push_site(
    const Packed& packed, const std::vector<std::string>& tags) const {
    std::string_view layer_bytes(reinterpret_cast<const char*>(packed.layer.data()),
                                 packed.layer.size());
    TAVRO_TRY(push_blob(packed.digest, "site layer", layer_bytes));
    TAVRO_TRY_ASSIGN(auto config_digest, empty_config_digest());
    TAVRO_TRY(push_blob(config_digest, "empty config", kEmptyConfig));

    TAVRO_TRY_ASSIGN(auto manifest, site_manifest(packed));
    // The manifest digest is taken over the same string later sent as each PUT body, so it matches
    // what the registry stores.
    auto manifest_digest = sha256_digest(manifest);
    if (!manifest_digest) return Unexpected("manifest digest: " + manifest_digest.error());
    const std::string& digest = *manifest_digest;

    // The digest goes last, after every tag; a failure on any tag stops before the later
    // references are put.
    std::vector<std::string> refs = tags;
    refs.push_back(digest);
    for (const auto& ref : refs) {
        http::Request put;
        put.method = "PUT";
        put.url = fmt::format("{}/v2/{}/manifests/{}", base, repo_path, ref);
        put.headers.emplace_back("Authorization", "Bearer " + token);
        put.headers.emplace_back("Content-Type", kManifestMediaType);
        put.body = manifest;
        auto sent = http.send(std::move(put));
        if (!sent) return Unexpected("manifest PUT: " + sent.error());
        if (!sent->is_success()) {
            return Unexpected(fmt::format("manifest PUT {}: HTTP {} {}", ref,
                                          http::status_text(sent->status), sent->body));
        }
    }
    std::string host = base.substr(kHttps.size());
    return std::pair{digest, fmt::format("{}/{}@{}", host, repo, digest)};
}

}  // namespace tavro::oci
