#pragma once
// Shared set-up of the app command tests: a logged-in HOME, the saved project "proj" and
// a project holding the apps "api" (id "x9") and "web" (id "a1").
#include <source_location>
#include <string>
#include <vector>

#include "harness/harness.h"

namespace tavro::test {

class AppTest : public TavroTest {
  protected:
    static constexpr const char* kApps = "/v1/projects/proj/apps";
    static constexpr const char* kWeb = "/v1/projects/proj/apps/a1";

    void SetUp() override {
        login("proj");
        api.on("GET", kApps, Reply::json(200, R"([{"metadata":{"id":"x9"},"spec":{"name":"api"}},
                                    {"metadata":{"id":"a1"},"spec":{"name":"web"}}])"));
    }

    void manifest(const std::string& text) const { write_file(cwd / "app.toml", text); }

    // The compact JSON body of the only request with this method and path (see FakeApi::only).
    std::string body_of(const std::string& method, const std::string& path,
                        std::source_location where = std::source_location::current()) const {
        return dump_compact(api.only(method, path, where).json());
    }
};

using Strings = std::vector<std::string>;

}  // namespace tavro::test
