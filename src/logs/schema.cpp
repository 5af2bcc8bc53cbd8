/*
 * Builds a JSON Schema document (draft 2020-12) for the published log row. Each entry of a fixed
 * table becomes a property that accepts its listed type or null, along with its description. The
 * document then adds a title, a description, the "object" type and four required keys. Each call
 * returns a fresh Json value.
 */
#include "logs/schema.h"

namespace tavro::logs {

namespace {

// All three members point to string literals, so the table owns no memory.
struct Property {
    const char* name;
    const char* type;
    const char* description;
};

// Its 18 names are the same set of keys that append_json_row publishes.
constexpr Property kProperties[] = {
    {"id", "string", "Opaque row id; stable, used with ts as the pagination cursor."},
    {"ts", "integer",
     "Effective event time, nanos since epoch: ts_origin when known, else ts_observed."},
    {"ts_origin", "integer",
     "Producer time, when the pipeline actually learned it. Null = unknown (not zero)."},
    {"ts_observed", "integer", "Pipeline receipt time, nanos since epoch."},
    {"time", "string", "RFC-3339 rendering of ts, for convenience."},
    {"level", "string", "error | warn | info | debug | event."},
    {"severity", "integer", "OTel SeverityNumber (error=17, warn=13, info=9, debug=5)."},
    {"source", "string", "container | kernel | console | app (OTLP) | null for platform rows."},
    {"stream", "string", "stdout | stderr for a container line."},
    {"process", "string", "The app process this line came from (app scope only)."},
    {"instance", "integer", "The replica ordinal (app scope only)."},
    {"resource", "string", "The platform resource id (pod-… / ctr-… / vm-…)."},
    {"component", "string", "The platform component (operator scope)."},
    {"node", "string", "The node the record was shipped from."},
    {"message", "string", "The raw log body, verbatim and never rewritten."},
    {"attributes", "object",
     "Fields extracted from a structured body, beside (never instead of) message."},
    {"trace_id", "string", "OTel trace id, when the record carried one."},
    {"span_id", "string", "OTel span id, when the record carried one."},
};

}  // namespace

Json row_schema() {
    Json properties = Json::object();
    for (const Property& p : kProperties) {
        // Null is allowed for every property because the row writer prints null for a missing
        // member; for example, "instance" becomes {"type":["integer","null"],...}.
        properties[p.name] =
            Json{{"type", Json::array({p.type, "null"})}, {"description", p.description}};
    }
    Json doc = Json::object();
    doc["$schema"] = "https://json-schema.org/draft/2020-12/schema";
    doc["title"] = "tavro log row";
    doc["description"] =
        "One NDJSON row on stdout. Additive-only: fields are added, never removed or retyped.";
    doc["type"] = "object";
    doc["properties"] = std::move(properties);
    // Since each property also admits null, these keys must be present but may still be null.
    doc["required"] = Json::array({"id", "ts", "level", "message"});
    return doc;
}

}  // namespace tavro::logs
