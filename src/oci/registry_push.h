#pragma once
// One upload session to the platform's OCI registry: a packed site goes up as an
// artifact (the layer, an empty config and a manifest) under the caller's tags and
// under its own digest.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/expected.h"
#include "http/client.h"
#include "oci/packed.h"

namespace tavro::oci {

inline constexpr const char* kLayerMediaType = "application/vnd.oci.image.layer.v1.tar+zstd";
inline constexpr const char* kEmptyConfigMediaType = "application/vnd.oci.empty.v1+json";
inline constexpr const char* kManifestMediaType = "application/vnd.oci.image.manifest.v1+json";
inline constexpr const char* kSiteArtifactType = "application/vnd.tavro.static-site.v1";

// The HTTP client of one push: every request gets 300 seconds to obtain its response
// and 300 more to read its body.
struct RegistryHttp {
    long timeout_secs = 300;
    Expected<http::Response, std::string> send(http::Request request) const;
};

struct RegistryPush {
    std::string base;  // "https://" + registry host, never ending in "/"
    std::string repo;  // "{project}/{app}", as the token scope and the reference name it
    // The same repository in a request path: the project and the app each encoded as one
    // path segment, so that neither adds, removes or climbs a component as sent.
    std::string repo_path;
    std::string token;  // registry bearer token
    RegistryHttp http;

    // Exchanges the API token for a registry token at `token_url`, the API's token
    // service (a full URL, without a query).
    static Expected<RegistryPush, std::string> connect(std::string_view token_url,
                                                       std::string_view session_token,
                                                       std::string_view registry_domain,
                                                       std::string_view project,
                                                       std::string_view app);

    // Pushes the layer, the empty config and the manifest (by each tag, then by digest).
    // Returns (manifest digest, "{host}/{repo}@{manifest digest}").
    Expected<std::pair<std::string, std::string>, std::string> push_site(
        const Packed& packed, const std::vector<std::string>& tags) const;

    // Uploads one blob unless the registry already holds it. `body` is sent as it is,
    // never copied.
    Expected<void, std::string> push_blob(const std::string& digest, std::string_view media_hint,
                                          std::string_view body) const;
    Expected<bool, std::string> blob_exists(const std::string& digest) const;
};

// The manifest bytes of a packed site (compact JSON, keys in byte order).
Expected<std::string, std::string> site_manifest(const Packed& packed);

}  // namespace tavro::oci
