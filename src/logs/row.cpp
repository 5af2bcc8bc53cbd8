#include "logs/row.h"

#include <iterator>
#include <string_view>

#include "logs/time.h"

namespace tavro::logs {

namespace {

// Published key and API key, in ascending byte order of the published key (the order
// every printed row reads). "time" is derived from "createdAt".
struct Member {
    std::string_view out;
    std::string_view in;
};
constexpr Member kMembers[] = {
    {"attributes", "attributes"}, {"component", "component"}, {"id", "id"},
    {"instance", "instance"},     {"level", "level"},         {"message", "message"},
    {"node", "nodeId"},           {"process", "process"},     {"resource", "resourceId"},
    {"severity", "severityNumber"}, {"source", "source"},     {"span_id", "spanId"},
    {"stream", "stream"},         {"time", "createdAt"},      {"trace_id", "traceId"},
    {"ts", "createdAt"},          {"ts_observed", "tsObserved"}, {"ts_origin", "tsOrigin"},
};

const Json* member(const Json& row, std::string_view key) {
    if (!row.is_object()) return nullptr;
    auto it = row.find(key);
    return it == row.end() ? nullptr : &*it;
}

// "createdAt" as an instant, when it is an integer within the signed 64-bit range.
std::optional<std::int64_t> created_at(const Json* v) {
    if (!v || !fits_i64(*v)) return std::nullopt;
    return v->get<std::int64_t>();
}

}  // namespace

Json json_row(const Json& row) {
    Json out = Json::object();
    for (const Member& m : kMembers) {
        const Json* v = member(row, m.in);
        if (m.out == "time") {
            auto ts = created_at(v);
            out[std::string(m.out)] = ts ? Json(rfc3339(*ts)) : Json(nullptr);
        } else {
            out[std::string(m.out)] = v ? *v : Json(nullptr);
        }
    }
    return out;
}

struct RowWriter::Impl {
    std::string& out;
    nlohmann::detail::serializer<Json> ser;
    explicit Impl(std::string& o)
        : out(o),
          ser(nlohmann::detail::output_adapter<char, std::string>(o), ' ', Json::error_handler_t::replace) {}
};

RowWriter::RowWriter(std::string& out) : impl_(new Impl(out)) {}
RowWriter::~RowWriter() { delete impl_; }

void RowWriter::write(const Json& row) {
    std::string& out = impl_->out;
    char sep = '{';
    for (const Member& m : kMembers) {
        out.push_back(sep);
        sep = ',';
        out.push_back('"');
        out.append(m.out);
        out.append("\":");
        const Json* v = member(row, m.in);
        if (m.out == "time") {
            if (auto ts = created_at(v)) {
                out.push_back('"');
                append_rfc3339(out, *ts);
                out.push_back('"');
            } else {
                out.append("null");
            }
        } else if (v) {
            impl_->ser.dump(*v, false, false, 0);
        } else {
            out.append("null");
        }
    }
    out.push_back('}');
}

}  // namespace tavro::logs
