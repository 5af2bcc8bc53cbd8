/*
 * Pins down the exact output of the log tools: the pretty-printed JSON schema of one output row,
 * the text table rendered from a reply of columns and rows, and the histogram, facet and cost
 * lines rendered from a stats reply. Each renderer is fed odd input, such as wrong types, missing
 * keys or replies that are not objects, and must print a fallback rather than fail. Expected
 * strings are compared whole, so spacing and the box-drawing characters all count.
 */
#include <gtest/gtest.h>

#include <string>

#include "logs/schema.h"
#include "logs/stats.h"
#include "logs/table.h"

namespace tavro::logs {
namespace {

Json J(const char* text) {
    return Json::parse(text);
}

TEST(LogSchema, ExactPrettyText) {
    const std::string want = R"({
  "$schema": "https://json-schema.org/draft/2020-12/schema",
  "description": "One NDJSON row on stdout. Additive-only: fields are added, never removed or retyped.",
  "properties": {
    "attributes": {
      "description": "Fields extracted from a structured body, beside (never instead of) message.",
      "type": [
        "object",
        "null"
      ]
    },
    "component": {
      "description": "The platform component (operator scope).",
      "type": [
        "string",
        "null"
      ]
    },
    "id": {
      "description": "Opaque row id; stable, used with ts as the pagination cursor.",
      "type": [
        "string",
        "null"
      ]
    },
    "instance": {
      "description": "The replica ordinal (app scope only).",
      "type": [
        "integer",
        "null"
      ]
    },
    "level": {
      "description": "error | warn | info | debug | event.",
      "type": [
        "string",
        "null"
      ]
    },
    "message": {
      "description": "The raw log body, verbatim and never rewritten.",
      "type": [
        "string",
        "null"
      ]
    },
    "node": {
      "description": "The node the record was shipped from.",
      "type": [
        "string",
        "null"
      ]
    },
    "process": {
      "description": "The app process this line came from (app scope only).",
      "type": [
        "string",
        "null"
      ]
    },
    "resource": {
      "description": "The platform resource id (pod-… / ctr-… / vm-…).",
      "type": [
        "string",
        "null"
      ]
    },
    "severity": {
      "description": "OTel SeverityNumber (error=17, warn=13, info=9, debug=5).",
      "type": [
        "integer",
        "null"
      ]
    },
    "source": {
      "description": "container | kernel | console | app (OTLP) | null for platform rows.",
      "type": [
        "string",
        "null"
      ]
    },
    "span_id": {
      "description": "OTel span id, when the record carried one.",
      "type": [
        "string",
        "null"
      ]
    },
    "stream": {
      "description": "stdout | stderr for a container line.",
      "type": [
        "string",
        "null"
      ]
    },
    "time": {
      "description": "RFC-3339 rendering of ts, for convenience.",
      "type": [
        "string",
        "null"
      ]
    },
    "trace_id": {
      "description": "OTel trace id, when the record carried one.",
      "type": [
        "string",
        "null"
      ]
    },
    "ts": {
      "description": "Effective event time, nanos since epoch: ts_origin when known, else ts_observed.",
      "type": [
        "integer",
        "null"
      ]
    },
    "ts_observed": {
      "description": "Pipeline receipt time, nanos since epoch.",
      "type": [
        "integer",
        "null"
      ]
    },
    "ts_origin": {
      "description": "Producer time, when the pipeline actually learned it. Null = unknown (not zero).",
      "type": [
        "integer",
        "null"
      ]
    }
  },
  "required": [
    "id",
    "ts",
    "level",
    "message"
  ],
  "title": "tavro log row",
  "type": "object"
})";
    // Keys come out sorted with two-space indents, so any change to a field or its wording in the
    // schema must be copied into want.
    EXPECT_EQ(dump_pretty(row_schema()), want);
    // Two calls compare equal, so the schema is built the same way each time.
    EXPECT_EQ(row_schema(), row_schema());
}

TEST(LogTable, Rendering) {
    // Each case maps a reply to its exact table: a header row, a rule of ─ as wide as each column,
    // and one line per row, with columns two spaces apart and padded to their widest cell. A null
    // or missing cell prints —, a column name that is not a string is dropped, an array row prints
    // — in every column, and an object cell prints as compact JSON with sorted keys.
    struct Case {
        const char* reply;
        std::string want;
    } cases[] = {
        {R"({"columns":["a","bb"],"rows":[{"a":"x","bb":1},{"a":null}]})",
         "a  bb\n─  ──\nx  1 \n—  — \n"},
        {R"({"columns":["a",7,"b"],"rows":[[1,2],{"a":{"z":1,"y":[true]},"b":""}]})",
         "a                   b\n──────────────────  ─\n—                   "
         "—\n{\"y\":[true],\"z\":1}   \n"},
        {R"({"columns":["é"],"rows":[{"é":"ça—x"}]})", "é   \n────\nça—x\n"},
        {R"({"columns":["",""],"rows":[{"":""}]})", "  \n  \n  \n"},
        {R"({"columns":["a"],"rows":[{"a":"x\ny"}]})", "a  \n───\nx\ny\n"},
        {R"({"columns":["a"]})", "a\n─\n"},
        {R"({"rows":[1,2]})", "\n\n\n\n"},
        {"{}", "\n\n"},
        {"[1]", "\n\n"},
    };
    // "x\ny" counts as three code points wide and its newline is printed unescaped; a reply that
    // is not an object, or has no columns, gives empty header and rule lines.
    for (const auto& c : cases) EXPECT_EQ(render_table(J(c.reply)), c.want) << c.reply;

    // Headers and cells are cut to 60 code points: the 100-character value and the 70-character
    // header both show 60, and column c is padded to 60 because its cut cell is that wide.
    const std::string long_text(100, 'v');
    Json reply = {{"columns", {"c", std::string(70, 'n')}}, {"rows", {{{"c", long_text}}}}};
    const std::string table = render_table(reply);
    const std::string sixty(60, 'v');
    std::string rule;
    for (int i = 0; i < 60; ++i) rule += "─";
    EXPECT_EQ(table, "c" + std::string(59, ' ') + "  " + std::string(60, 'n') + "\n" + rule + "  " +
                         rule + "\n" + sixty + "  —" + std::string(59, ' ') + "\n");
}

TEST(LogStats, HistogramRangeRowsAndFacets) {
    // Buckets are drawn as block characters scaled to the peak, so 0 prints a space and 14 the
    // full block; since and until are nanoseconds printed as UTC times, with 60000000000 being one
    // minute.
    EXPECT_EQ(
        render_stats(J(R"({"buckets":[{"total":0},{"total":5},{"total":14},{"total":1}],"since":0,
        "until":60000000000,"total":20})")),
        " ▄█▂\n1970-01-01T00:00:00.000Z  →  1970-01-01T00:01:00.000Z   (peak 14/bucket)\n20 "
        "rows\n");
    // A bucket that is not an object, a negative total and a non-integer total all print blank;
    // without since and until the range line keeps only the arrow, and the row count is the
    // top-level total, not the sum of the buckets.
    EXPECT_EQ(
        render_stats(J(
            R"({"buckets":[{"total":1},{"total":100},"x",{"total":-3},{"total":2.0}],"total":7})")),
        "▁█   \n  →     (peak 100/bucket)\n7 rows\n");
    // With every bucket at zero, the histogram and range lines are left out.
    EXPECT_EQ(render_stats(J(R"({"buckets":[{"total":0}],"total":3})")), "3 rows\n");
    // A string bucket total counts as zero, and with no top-level total the count is 0.
    EXPECT_EQ(render_stats(J(R"({"buckets":[{"total":"5"}]})")), "0 rows\n");
    EXPECT_EQ(render_stats(J("[1]")), "0 rows\n");
    // The count holds the largest unsigned 64-bit value without overflow.
    EXPECT_EQ(render_stats(J(R"({"total":18446744073709551615})")), "18446744073709551615 rows\n");

    // Facets are printed sorted by name, with names padded to ten characters and longer ones kept
    // whole; values go by descending count, ties in key order, and here only the six largest
    // appear. A count that is not a number prints 0, an empty facet prints its name alone, and
    // facets that are not objects are skipped.
    EXPECT_EQ(render_stats(J(R"({"facets":{
        "level":{"a":1,"b":5,"c":5,"d":2,"e":3,"f":9,"g":0,"h":4},
        "process":{},
        "a_long_name!":{"x":"7"},
        "str":"nope","num":3}})")),
              "0 rows\n"
              "  a_long_name! x 0\n"
              "  level      f 9 · b 5 · c 5 · h 4 · e 3 · d 2\n"
              "  process    \n");
}

TEST(LogStats, AnalyticCostLine) {
    // A reply with no meta gives no line, while a null or partial meta reads its missing counts as
    // 0.
    EXPECT_EQ(analytic_cost_line(J("{}")), std::nullopt);
    EXPECT_EQ(analytic_cost_line(J("[1]")), std::nullopt);
    EXPECT_EQ(analytic_cost_line(J(R"({"meta":null})")), "scanned 0/0 segments (0 B)");
    EXPECT_EQ(analytic_cost_line(J(R"({"meta":{"partial":"true","segmentsListed":2}})")),
              "scanned 0/2 segments (0 B)");
    // 2048 bytes print as 2.0 KB, and the warning is added only when partial is the boolean true;
    // the string "true" above adds none.
    EXPECT_EQ(
        analytic_cost_line(J(
            R"({"meta":{"segmentsFetched":3,"segmentsListed":10,"bytesScanned":2048,"partial":true}})")),
        "scanned 3/10 segments (2.0 KB) · ⚠ the scan budget bit — this answer covers only part of "
        "the window");
}

}  // namespace
}  // namespace tavro::logs
