#pragma once
// A small stateful stand-in for the platform API: projects and apps in memory, deploys
// that converge after a few polls. Used by the end-to-end tests and by scripts/demo.
#include <httplib.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace fake {

struct Settings {
    std::string token = "demo-token";            // the bearer token accepted
    std::string refresh_token = "demo-refresh";  // the refresh token accepted
    int polls_to_settle = 3;                     // GETs after a deploy until Running/Failed
    std::string registry_domain;                 // "" = no OCI registry configured
    std::string app_domain = "apps.localhost";   // app URLs: https://{app}.{project}.{domain}
};

// How a deployment behaves, chosen by its image name.
//   contains "fail"  -> ends "Failed"
//   contains "stuck" -> stays "Pending" forever
//   anything else    -> "Running"
struct App {
    std::string id;
    std::string project;
    nlohmann::json spec;
    std::int64_t version = 0;
    int polls = 0;  // GETs since the last deploy
};

class Platform {
  public:
    explicit Platform(Settings s) : settings_(std::move(s)) {}
    void install(httplib::Server& server);

  private:
    bool authorized(const httplib::Request& req, httplib::Response& res) const;
    nlohmann::json view(const App& app) const;  // the app object as the API shows it
    App* find(const std::string& project, const std::string& id);

    Settings settings_;
    std::mutex mu_;
    std::map<std::string, std::vector<App>> projects_;  // project -> apps in creation order
    std::int64_t next_id_ = 1;
};

}  // namespace fake
