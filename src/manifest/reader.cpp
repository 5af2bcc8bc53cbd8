// Reads a parsed TOML document into an AppToml: keys in document order, unknown keys
// skipped, each known key read as its field's type, the first refusal ending the read.
#include <fmt/format.h>
#include <toml++/toml.h>

#include <algorithm>
#include <new>
#include <sstream>
#include <utility>
#include <vector>

#include "manifest/app_toml.h"
#include "manifest/found_text.h"
#include "manifest/nesting.h"
#include "manifest/toml_error.h"

namespace tavro::manifest {

namespace {

using Done = Expected<void, TomlError>;

// Copies the node's source region, line and column from 1 as toml++ counts them, into a TextSpan
// whose end is the region's end.
TextSpan span_of(const toml::node& n) {
    const auto& r = n.source();
    return {{r.begin.line, r.begin.column}, {r.end.line, r.end.column}};
}

// The error sits on the whole span of the offending value with an empty key path; with_key fills
// in the path as the error travels out through the enclosing tables.
Done refuse(const toml::node& n, std::string_view found, std::string_view expected) {
    return Unexpected(
        TomlError{fmt::format("invalid type: {}, expected {}", found, expected), span_of(n), {}});
}

// The text for what was found comes from found_text, so every type refusal in this file has the
// same "invalid type: …, expected …" shape.
Done refuse(const toml::node& n, std::string_view expected) {
    return refuse(n, found_text(n), expected);
}

bool is_date(const toml::node& n) {
    return n.is_date() || n.is_time() || n.is_date_time();
}

// A node has one type, so at most one of the three branches writes; the stream holds that value as
// toml++ prints it.
std::string date_text(const toml::node& n) {
    std::ostringstream s;
    if (auto d = n.as_date()) s << d->get();
    if (auto t = n.as_time()) s << t->get();
    if (auto dt = n.as_date_time()) s << dt->get();
    return s.str();
}

// A date-time where a table or a map is expected.
Done refuse_date_as_table(const toml::node& n, std::string_view expected) {
    return refuse(n, fmt::format("date-time `{}`", date_text(n)), expected);
}

struct Entry {
    std::string_view key;
    const toml::node* node;
    TextSpan key_span;
};

// A table's entries in the order they appear in the text (the table itself iterates
// sorted by key).
std::vector<Entry> in_document_order(const toml::table& t) {
    // Each entry is paired with its key's (line, column); the pair compares line first, then
    // column. stable_sort keeps the table's own sorted order for keys at the same position.
    std::vector<std::pair<std::pair<std::uint32_t, std::uint32_t>, Entry>> all;
    for (auto&& [key, node] : t) {
        const auto& r = key.source();
        all.push_back(
            {{r.begin.line, r.begin.column},
             Entry{
                 key.str(), &node, {{r.begin.line, r.begin.column}, {r.end.line, r.end.column}}}});
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Entry> out;
    out.reserve(all.size());
    for (auto& e : all) out.push_back(e.second);
    return out;
}

// A table made only by a longer header ([kind.x] makes kind) has no text of its own:
// it shares its place with the sub-table that made it.
bool is_implicit_table(const toml::node& n) {
    // Inline tables are never implicit. A header table is implicit when one of its sub-tables
    // begins exactly where it does.
    auto t = n.as_table();
    if (!t || t->is_inline()) return false;
    for (auto&& [k, child] : *t) {
        (void)k;
        // With only `[kind.x]` in the text, both kind and kind.x begin at that header. An explicit
        // `[kind]` begins at its own header and is not matched.
        if (child.is_table() && child.source().begin == n.source().begin) return true;
    }
    return false;
}

// Adds the entry's key to an error's key path; an error placed on an implicit table is
// placed on the key instead.
Done with_key(Done r, const Entry& entry) {
    // Each level prepends its own key, so the innermost key is added first and ends up last. An
    // error in `[http.checks] path = 1` gets the keys http, checks, path.
    if (!r) {
        TomlError e = std::move(r).error();
        e.keys.insert(e.keys.begin(), std::string(entry.key));
        const TextSpan own = span_of(*entry.node);
        // The place moves to the key only when the error sits on the entry's own start and the
        // table has no text of its own. Errors deeper inside keep their place.
        if (e.place && e.place->begin.line == own.begin.line &&
            e.place->begin.column == own.begin.column && is_implicit_table(*entry.node)) {
            e.place = entry.key_span;
        }
        return Unexpected(std::move(e));
    }
    return r;
}

// --- value readers -------------------------------------------------------------------

Done read_text(std::string& dst, const toml::node& n) {
    auto s = n.as_string();
    if (!s) return refuse(n, "a string");
    dst = s->get();
    return {};
}

Done read_opt_text(std::optional<std::string>& dst, const toml::node& n) {
    std::string v;
    auto r = read_text(v, n);
    // dst changes only on success, so a refused value leaves any earlier content in place.
    if (r) dst = std::move(v);
    return r;
}

Done read_opt_i64(std::optional<std::int64_t>& dst, const toml::node& n) {
    auto i = n.as_integer();
    if (!i) return refuse(n, "i64");
    dst = i->get();
    return {};
}

Done read_bool(bool& dst, const toml::node& n) {
    auto b = n.as_boolean();
    if (!b) return refuse(n, "a boolean");
    dst = b->get();
    return {};
}

// An empty array gives an engaged empty vector. A non-string element stops the read with dst
// untouched, and its error carries no index.
Done read_opt_texts(std::optional<std::vector<std::string>>& dst, const toml::node& n) {
    auto a = n.as_array();
    if (!a) return refuse(n, "a sequence");
    std::vector<std::string> items;
    for (const auto& el : *a) {
        std::string v;
        TAVRO_TRY(read_text(v, el));
        items.push_back(std::move(v));
    }
    dst = std::move(items);
    return {};
}

Done read_env(std::map<std::string, std::string>& dst, const toml::node& n) {
    // Dates are checked before the table test so the message can quote the date's text.
    if (is_date(n)) return refuse_date_as_table(n, "a map");
    auto t = n.as_table();
    if (!t) return refuse(n, "a map");
    std::map<std::string, std::string> env;
    // The map sorts its keys, but reading in document order makes the first bad value in the text
    // the one reported.
    for (const auto& e : in_document_order(*t)) {
        std::string v;
        TAVRO_TRY(with_key(read_text(v, *e.node), e));
        env[std::string(e.key)] = std::move(v);
    }
    dst = std::move(env);
    return {};
}

// --- record readers ------------------------------------------------------------------

template <class T>
struct Field {
    std::string_view key;
    // The readers are captureless lambdas, which convert to plain function pointers, so the field
    // tables can be constexpr.
    Done (*read)(T&, const toml::node&);
};

// A table in any spelling (keys by name), or an array (elements by position).
template <class T, std::size_t N>
Done read_record(T& dst, const toml::node& n, std::string_view name, const Field<T> (&fields)[N]) {
    // Keys that match no field are skipped. The break stops a key from being tried against later
    // fields.
    if (auto t = n.as_table()) {
        for (const auto& e : in_document_order(*t)) {
            for (const auto& f : fields) {
                if (f.key != e.key) continue;
                TAVRO_TRY(with_key(f.read(dst, *e.node), e));
                break;
            }
        }
        return {};
    }
    if (auto a = n.as_array()) {
        // Element i goes to fields[i]. Extra elements are ignored and missing ones leave later
        // fields as they were: `checks = ["/h", "10s"]` sets path and interval only. Errors here
        // get no key added for the position.
        for (std::size_t i = 0; i < a->size() && i < N; ++i) {
            TAVRO_TRY(fields[i].read(dst, *a->get(i)));
        }
        return {};
    }
    if (is_date(n)) return refuse_date_as_table(n, name);
    // name is the expected text, as in "expected struct HttpChecks".
    return refuse(n, name);
}

// The order of each field table is also the order used for the array form.
constexpr Field<DeployTable> kDeployFields[] = {
    {"image", [](DeployTable& d, const toml::node& n) { return read_opt_text(d.image, n); }},
};

constexpr Field<HttpChecks> kChecksFields[] = {
    {"path", [](HttpChecks& d, const toml::node& n) { return read_opt_text(d.path, n); }},
    {"interval", [](HttpChecks& d, const toml::node& n) { return read_opt_text(d.interval, n); }},
    {"timeout", [](HttpChecks& d, const toml::node& n) { return read_opt_text(d.timeout, n); }},
};

constexpr Field<HttpTable> kHttpFields[] = {
    {"port", [](HttpTable& d, const toml::node& n) { return read_opt_i64(d.port, n); }},
    {"checks",
     [](HttpTable& d, const toml::node& n) {
         return read_record(d.checks, n, "struct HttpChecks", kChecksFields);
     }},
};

constexpr Field<ScaleTable> kScaleFields[] = {
    {"replicas", [](ScaleTable& d, const toml::node& n) { return read_opt_i64(d.replicas, n); }},
    {"size", [](ScaleTable& d, const toml::node& n) { return read_opt_text(d.size, n); }},
};

constexpr Field<StaticTable> kStaticFields[] = {
    {"dir", [](StaticTable& d, const toml::node& n) { return read_opt_text(d.dir, n); }},
    {"spa", [](StaticTable& d, const toml::node& n) { return read_bool(d.spa, n); }},
    {"not_found",
     [](StaticTable& d, const toml::node& n) { return read_opt_text(d.not_found, n); }},
    {"immutable",
     [](StaticTable& d, const toml::node& n) { return read_opt_texts(d.immutable, n); }},
};

constexpr Field<NetworkTable> kNetworkFields[] = {
    {"network", [](NetworkTable& d, const toml::node& n) { return read_opt_text(d.network, n); }},
    {"security_groups",
     [](NetworkTable& d, const toml::node& n) { return read_opt_texts(d.security_groups, n); }},
};

constexpr Field<CronTable> kCronFields[] = {
    {"schedule", [](CronTable& d, const toml::node& n) { return read_opt_text(d.schedule, n); }},
    {"command", [](CronTable& d, const toml::node& n) { return read_opt_texts(d.command, n); }},
};

// has_app tells an absent app from one that was given, which the app string alone cannot show.
struct Root {
    AppToml m;
    bool has_app = false;
};

// Both app and kind go through read_text, but only a missing app is refused after the loop.
constexpr Field<Root> kRootFields[] = {
    {"app",
     [](Root& d, const toml::node& n) {
         auto r = read_text(d.m.app, n);
         if (r) d.has_app = true;
         return r;
     }},
    {"project", [](Root& d, const toml::node& n) { return read_opt_text(d.m.project, n); }},
    {"kind", [](Root& d, const toml::node& n) { return read_text(d.m.kind, n); }},
    {"deploy",
     [](Root& d, const toml::node& n) {
         return read_record(d.m.deploy, n, "struct DeployTable", kDeployFields);
     }},
    {"http",
     [](Root& d, const toml::node& n) {
         return read_record(d.m.http, n, "struct HttpTable", kHttpFields);
     }},
    {"env", [](Root& d, const toml::node& n) { return read_env(d.m.env, n); }},
    {"scale",
     [](Root& d, const toml::node& n) {
         return read_record(d.m.scale, n, "struct ScaleTable", kScaleFields);
     }},
    {"network",
     [](Root& d, const toml::node& n) {
         return read_record(d.m.network, n, "struct NetworkTable", kNetworkFields);
     }},
    {"cron",
     [](Root& d, const toml::node& n) {
         return read_record(d.m.cron, n, "struct CronTable", kCronFields);
     }},
    {"static",
     [](Root& d, const toml::node& n) {
         return read_record(d.m.static_site, n, "struct StaticTable", kStaticFields);
     }},
};

Expected<AppToml, TomlError> read_root(const toml::table& root) {
    Root r;
    // Reading in document order makes the first refusal in the text end the read.
    for (const auto& e : in_document_order(root)) {
        for (const auto& f : kRootFields) {
            if (f.key != e.key) continue;
            TAVRO_TRY(with_key(f.read(r, *e.node), e));
            break;
        }
    }
    // An absent kind is no error here; it keeps whatever AppToml starts it with.
    if (!r.has_app) {
        // The root table stands at the very start of the text.
        return Unexpected(TomlError{"missing field `app`", TextSpan{{1, 1}, {1, 1}}, {}});
    }
    return std::move(r.m);
}

}  // namespace

Expected<AppToml, std::string> parse_app_toml(std::string_view text) {
    // Depth is checked before toml::parse, because a too-deep document costs stack both in the
    // parser and when it is freed.
    if (auto at = too_deep(text)) {
        return Unexpected(render_report(
            TomlError{fmt::format("tables and arrays nested too deeply (more than {} levels)",
                                  kMaxNesting),
                      TextSpan{*at, *at},
                      {}},
            text));
    }
    toml::table root;
    try {
        // kAppTomlPath is passed as the source path toml++ records for the document.
        root = toml::parse(text, std::string_view(kAppTomlPath));
    } catch (const toml::parse_error& e) {
        // A parse error points at one position, so the span is empty and the report shows a single
        // caret.
        const auto& pos = e.source().begin;
        TextPos at{pos.line, pos.column};
        return Unexpected(
            render_report(TomlError{std::string(e.description()), TextSpan{at, at}, {}}, text));
    } catch (const std::bad_alloc&) {
        throw;  // out of memory is not a fault of the manifest: the run ends as such
    } catch (const std::exception& e) {
        // Other exceptions carry no position, so the report is the message alone.
        return Unexpected(render_report(TomlError{e.what(), std::nullopt, {}}, text));
    }
    auto read = read_root(root);
    // Errors from reading carry their key path and place into the report.
    if (!read) return Unexpected(render_report(read.error(), text));
    return std::move(read).value();
}

}  // namespace tavro::manifest
