// The manifest as TOML text. The layout is fixed: top-level keys first, then one section
// per table in declared order, each after a blank line. A table with nothing in it is
// its header alone; [http] without a port has no header of its own, only [http.checks].
#include <fmt/format.h>

#include "manifest/app_toml.h"
#include "manifest/toml_text.h"

namespace tavro::manifest {

namespace {

struct Section {
    std::string body;

    void text(std::string_view key, const std::optional<std::string>& v) {
        if (v) body += fmt::format("{} = {}\n", key, toml_string(*v));
    }
    void integer(std::string_view key, const std::optional<std::int64_t>& v) {
        if (v) body += fmt::format("{} = {}\n", key, *v);
    }
    void boolean(std::string_view key, bool v) {
        body += fmt::format("{} = {}\n", key, v ? "true" : "false");
    }
    void texts(std::string_view key, const std::optional<std::vector<std::string>>& v) {
        if (!v) return;
        std::string items;
        for (const auto& s : *v) {
            if (!items.empty()) items += ", ";
            items += toml_string(s);
        }
        body += fmt::format("{} = [{}]\n", key, items);
    }
};

void emit(std::string& out, std::string_view header, const Section& s) {
    out += fmt::format("\n[{}]\n", header);
    out += s.body;
}

}  // namespace

std::string AppToml::serialize() const {
    Section root;
    root.body += fmt::format("app = {}\n", toml_string(app));
    root.text("project", project);
    root.body += fmt::format("kind = {}\n", toml_string(kind));
    std::string out = root.body;

    Section d;
    d.text("image", deploy.image);
    emit(out, "deploy", d);

    Section h;
    h.integer("port", http.port);
    if (!h.body.empty()) emit(out, "http", h);

    Section c;
    c.text("path", http.checks.path);
    c.text("interval", http.checks.interval);
    c.text("timeout", http.checks.timeout);
    emit(out, "http.checks", c);

    Section e;
    for (const auto& [k, v] : env) e.body += fmt::format("{} = {}\n", toml_key(k), toml_string(v));
    emit(out, "env", e);

    Section s;
    s.integer("replicas", scale.replicas);
    s.text("size", scale.size);
    emit(out, "scale", s);

    Section n;
    n.text("network", network.network);
    n.texts("security_groups", network.security_groups);
    emit(out, "network", n);

    Section cr;
    cr.text("schedule", cron.schedule);
    cr.texts("command", cron.command);
    emit(out, "cron", cr);

    Section st;
    st.text("dir", static_site.dir);
    st.boolean("spa", static_site.spa);
    st.text("not_found", static_site.not_found);
    st.texts("immutable", static_site.immutable);
    emit(out, "static", st);
    return out;
}

}  // namespace tavro::manifest
