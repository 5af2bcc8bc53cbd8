#pragma once
// Shared set-up of the `tavro pg` tests: a logged-in user whose saved project is "proj",
// and a readable account of the requests the fake platform received.
#include <string>
#include <vector>

#include "harness/harness.h"

namespace tavro::test {

inline constexpr const char* kPgInstances = "/v1/projects/proj/service-instances";
inline constexpr const char* kPgCatalog = "/v1/projects/proj/service-catalog";
inline constexpr const char* kPgNetworks = "/v1/projects/proj/networks";
inline constexpr const char* kPgSecrets = "/v1/projects/proj/secrets";

class PgTest : public TavroTest {
  protected:
    void SetUp() override { login("proj"); }

    // The credential secret svc-{name} with the id "sec-1", revealing `uri`.
    void secret_holds(const std::string& name, const std::string& uri) {
        api.on("GET", kPgSecrets,
               Reply::json(200, Json::array({Json{{"metadata", {{"id", "sec-0"}}},
                                                  {"spec", {{"name", "app-web"}}}},
                                             Json{{"metadata", {{"id", "sec-1"}}},
                                                  {"spec", {{"name", "svc-" + name}}}}})));
        api.on("POST", "/v1/projects/proj/secrets/sec-1/reveal",
               Reply::json(200, Json{{"data", {{"uri", uri}}}}));
    }
};

inline std::string json_error(const std::string& code, const std::string& message) {
    return error_envelope("pg", code, message);
}

inline std::string json_success(const Json& data) {
    return envelope("pg", dump_compact(data));
}

}  // namespace tavro::test
