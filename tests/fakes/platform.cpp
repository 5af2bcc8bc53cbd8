/*
 * Serves an in-memory fake of the platform API through httplib routes registered by install. Every
 * route except token refresh first passes authorized's exact bearer-token check. Apps live in
 * projects_, keyed by project name, and handlers that touch it hold mu_. A POST creates or
 * replaces an app, matched by spec name, and resets its poll count. Each GET of one app counts one
 * poll. view derives the phase from the image name and that count, so a polling client sees
 * Pending, then Starting, then Running or Failed.
 */
#include "platform.h"

namespace fake {

namespace {

using nlohmann::json;

// Dumps compactly with non-ASCII kept, and replaces invalid UTF-8 instead of throwing, because
// specs echo client-supplied strings.
void send_json(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void detail(httplib::Response& res, int status, const std::string& text) {
    send_json(res, status, json{{"detail", text}});
}

// Yields "" when image is absent or not a string; POST then rejects the spec as missing an image.
std::string image_of(const json& spec) {
    auto it = spec.find("image");
    return it != spec.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Defaults to 1 unless replicas is an integer, so 2.0 or "2" also count as 1.
std::int64_t replicas_of(const json& spec) {
    auto it = spec.find("replicas");
    return it != spec.end() && it->is_number_integer() ? it->get<std::int64_t>() : 1;
}

}  // namespace

// On a mismatch the 401 body is already written, so callers only return.
bool Platform::authorized(const httplib::Request& req, httplib::Response& res) const {
    if (req.get_header_value("Authorization") == "Bearer " + settings_.token) return true;
    detail(res, 401, "invalid or missing token");
    return false;
}

json Platform::view(const App& app) const {
    const std::string image = image_of(app.spec);
    const std::int64_t replicas = replicas_of(app.spec);
    // With polls_to_settle 3, a deploy leaves polls at 0, and the third single-app GET after it is
    // the first to show settled. Listing apps does not count as a poll.
    const bool settled = app.polls >= settings_.polls_to_settle;
    json status{{"currentVersion", app.version}, {"replicasReady", 0}};
    // Checked before settling, so an image containing both "stuck" and "fail" stays Pending
    // forever.
    if (image.find("stuck") != std::string::npos) {
        status["phase"] = "Pending";
        status["message"] = "waiting for capacity";
    } else if (!settled) {
        // At polls 0 (the deploy response, or a list before any GET) there is no message; after
        // that the phase is Starting and the message names the image.
        status["phase"] = app.polls == 0 ? "Pending" : "Starting";
        if (app.polls > 0) status["message"] = "pulling " + image;
    } else if (image.find("fail") != std::string::npos) {
        status["phase"] = "Failed";
        status["message"] = "container exited with code 1";
    } else {
        status["phase"] = "Running";
        status["replicasReady"] = replicas;
        status["url"] = "https://" + app.spec.value("name", std::string("app")) + "." +
                        app.project + "." + settings_.app_domain;
    }
    return json{{"metadata", {{"id", app.id}, {"project", app.project}}},
                {"spec", app.spec},
                {"status", status}};
}

// Linear scan; the pointer is valid only while mu_ is held, since push_back or erase on the vector
// can move or remove the app.
App* Platform::find(const std::string& project, const std::string& id) {
    auto p = projects_.find(project);
    if (p == projects_.end()) return nullptr;
    for (auto& a : p->second)
        if (a.id == id) return &a;
    return nullptr;
}

void Platform::install(httplib::Server& server) {
    server.Post("/v1/auth/cli/refresh",
                [this](const httplib::Request& req, httplib::Response& res) {
                    // A parse failure yields a discarded value, which is not an object, so bad
                    // JSON also gets 401.
                    json body = json::parse(req.body, nullptr, false);
                    if (!body.is_object() ||
                        body.value("refresh_token", std::string()) != settings_.refresh_token) {
                        return detail(res, 401, "unknown refresh token");
                    }
                    send_json(res, 200, json{{"token", settings_.token}});
                });

    server.Get("/v1/me", [this](const httplib::Request& req, httplib::Response& res) {
        if (!authorized(req, res)) return;
        send_json(res, 200, json{{"email", "demo@example.com"}, {"id", "user-1"}});
    });

    server.Get("/v1/projects", [this](const httplib::Request& req, httplib::Response& res) {
        if (!authorized(req, res)) return;
        std::lock_guard<std::mutex> lock(mu_);
        json list = json::array();
        // Listed in sorted name order. A project stays listed after all its apps are deleted,
        // because DELETE never removes the map entry.
        for (const auto& [name, apps] : projects_)
            list.push_back(json{{"metadata", {{"name", name}}}});
        send_json(res, 200, list);
    });

    server.Get(R"(/v1/projects/([^/]+)/registry)",
               [this](const httplib::Request& req, httplib::Response& res) {
                   if (!authorized(req, res)) return;
                   json spec = json::object();
                   // With no registry configured, the response is {"spec":{}} rather than an
                   // error.
                   if (!settings_.registry_domain.empty())
                       spec["domain"] = settings_.registry_domain;
                   send_json(res, 200, json{{"spec", spec}});
               });

    server.Get(R"(/v1/projects/([^/]+)/apps)",
               [this](const httplib::Request& req, httplib::Response& res) {
                   if (!authorized(req, res)) return;
                   std::lock_guard<std::mutex> lock(mu_);
                   json list = json::array();
                   // An unknown project gives an empty list, not 404.
                   auto p = projects_.find(req.matches[1]);
                   if (p != projects_.end())
                       for (const auto& a : p->second) list.push_back(view(a));
                   send_json(res, 200, list);
               });

    server.Post(R"(/v1/projects/([^/]+)/apps)", [this](const httplib::Request& req,
                                                       httplib::Response& res) {
        if (!authorized(req, res)) return;
        json body = json::parse(req.body, nullptr, false);
        // contains is checked first because operator[] on a non-const json would insert a null
        // "spec".
        const json* spec = body.is_object() && body.contains("spec") ? &body["spec"] : nullptr;
        if (!spec || !spec->is_object()) return detail(res, 422, "body must be {\"spec\": {...}}");
        auto name = spec->find("name");
        if (name == spec->end() || !name->is_string() || name->get<std::string>().empty()) {
            return detail(res, 422, "spec.name is required");
        }
        if (image_of(*spec).empty()) return detail(res, 422, "spec.image is required");

        std::lock_guard<std::mutex> lock(mu_);
        const std::string project = req.matches[1];
        // Creates the project entry on first deploy, but only after the body has been validated.
        auto& apps = projects_[project];
        App* app = nullptr;
        for (auto& a : apps)
            if (a.spec.value("name", std::string()) == name->get<std::string>()) app = &a;
        if (!app) {
            // next_id_ is shared by all projects, so ids run app-1, app-2, … across them. The
            // version starts at 0 and becomes 1 just below.
            apps.push_back(App{"app-" + std::to_string(next_id_++), project, json::object(), 0, 0});
            app = &apps.back();
        }
        // A redeploy replaces the whole spec and restarts the rollout from Pending with a higher
        // version.
        app->spec = *spec;
        app->version += 1;
        app->polls = 0;
        send_json(res, 200, view(*app));
    });

    server.Get(R"(/v1/projects/([^/]+)/apps/([^/]+))",
               [this](const httplib::Request& req, httplib::Response& res) {
                   if (!authorized(req, res)) return;
                   std::lock_guard<std::mutex> lock(mu_);
                   App* app = find(req.matches[1], req.matches[2]);
                   if (!app) return detail(res, 404, "app not found");
                   // The poll is counted before the view, so this response already reflects it.
                   app->polls += 1;
                   send_json(res, 200, view(*app));
               });

    server.Delete(R"(/v1/projects/([^/]+)/apps/([^/]+))",
                  [this](const httplib::Request& req, httplib::Response& res) {
                      if (!authorized(req, res)) return;
                      std::lock_guard<std::mutex> lock(mu_);
                      auto p = projects_.find(req.matches[1]);
                      if (p == projects_.end()) return detail(res, 404, "app not found");
                      auto& apps = p->second;
                      for (auto it = apps.begin(); it != apps.end(); ++it) {
                          if (it->id == req.matches[2]) {
                              apps.erase(it);
                              // Responds 204 with an empty body.
                              res.status = 204;
                              return;
                          }
                      }
                      detail(res, 404, "app not found");
                  });

    server.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        // Only httplib's own empty 404 is rewritten, so handler bodies such as "app not found" are
        // kept. For example, GET /x gets {"detail":"no route for GET /x"}.
        if (res.status == 404 && res.body.empty())
            detail(res, 404, "no route for " + req.method + " " + req.path);
    });
}

}  // namespace fake
