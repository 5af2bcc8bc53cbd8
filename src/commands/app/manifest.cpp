// The manifest lint of `validate` and the comparison of `diff`.
#include "commands/app/app.h"
#include "core/text.h"

namespace tavro::views {

std::vector<std::string> manifest_problems(const AppToml& m) {
    std::vector<std::string> problems;
    if (is_blank(m.app)) problems.push_back("`app` is required");
    if (!m.deploy.image || is_blank(*m.deploy.image)) {
        problems.push_back("[deploy].image is required (or pass --image at deploy)");
    }
    if (m.kind == "web" && !m.http.port)
        problems.push_back("[http].port is required for a web app");
    if (m.kind == "cron" && (!m.cron.schedule || is_blank(*m.cron.schedule))) {
        problems.push_back("[cron].schedule is required for a cron app");
    }
    return problems;
}

Json manifest_diff(const AppToml& m, const Json& app_object) {
    Json diff = Json::array();
    std::string local_image = m.deploy.image.value_or("");
    if (!local_image.empty()) {
        std::string server_image = json_string(app_object, "/spec/image").value_or("");
        if (local_image != server_image) {
            diff.push_back(
                Json{{"field", "image"}, {"local", local_image}, {"server", server_image}});
        }
    }
    std::int64_t local_replicas = m.scale.replicas.value_or(1);
    std::int64_t server_replicas = json_i64(app_object, "/spec/replicas").value_or(0);
    if (local_replicas != server_replicas) {
        diff.push_back(
            Json{{"field", "replicas"}, {"local", local_replicas}, {"server", server_replicas}});
    }
    return diff;
}

std::string diff_line(const Json& difference) {
    const Json* local = json_at(difference, "/local");
    const Json* server = json_at(difference, "/server");
    return "~ " + json_string(difference, "/field").value_or("") +
           ": local=" + dump_compact(local ? *local : Json()) +
           " server=" + dump_compact(server ? *server : Json());
}

}  // namespace tavro::views
