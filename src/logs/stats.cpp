/*
 * Turns a stats reply into terminal text and, separately, into a scan-cost line. render_stats
 * draws a bar histogram of bucket totals scaled to the largest one, then the time range and peak,
 * the row count, and each facet's leading values. Missing or wrongly typed members read as absent
 * or zero, so any JSON value yields some text. Both functions look members up through member(),
 * which never needs the caller to check the type first.
 */
#include "logs/stats.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/text.h"
#include "logs/render.h"
#include "logs/time.h"

namespace tavro::logs {

namespace {

// Eight glyphs from lowest (index 0) to full (index 7); a bucket's index is its share of the peak
// scaled to 0..7.
constexpr const char* kLevels[] = {"▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"};

// Null for a non-object or a missing key, so lookups can be chained on any JSON value.
const Json* member(const Json& v, std::string_view key) {
    if (!v.is_object()) return nullptr;
    auto it = v.find(key);
    return it == v.end() ? nullptr : &*it;
}

// Empty text when the member is missing or fits_i64 rejects it.
std::string instant_text(const Json& v, std::string_view key) {
    const Json* t = member(v, key);
    return t && fits_i64(*t) ? rfc3339(t->get<std::int64_t>()) : std::string();
}

}  // namespace

std::string render_stats(const Json& v) {
    std::string out;
    // A static empty array stands in when "buckets" is missing or not an array, so both loops
    // below simply run zero times.
    static const Json kNoBuckets = Json::array();
    const Json* b = member(v, "buckets");
    const Json& buckets = b && b->is_array() ? *b : kNoBuckets;

    // First pass: the peak. With no buckets or all totals zero, max stays 0 and both the histogram
    // and the range line are skipped.
    std::uint64_t max = 0;
    for (const Json& bucket : buckets)
        max = std::max(max, json_u64(member(bucket, "total")).value_or(0));

    if (max > 0) {
        std::string bars;
        for (const Json& bucket : buckets) {
            const std::uint64_t t = json_u64(member(bucket, "total")).value_or(0);
            // A zero bucket prints as a blank, so an empty bucket stays distinct from a small
            // nonzero one that rounds to level 0 ("▁").
            if (t == 0) {
                bars.push_back(' ');
                continue;
            }
            // For example, with max 100: t=7 gives 0.07×7=0.49, which rounds to 0 ("▁"); t=100
            // gives 7 ("█"). The min() keeps the index in range.
            const double level =
                std::round(static_cast<double>(t) / static_cast<double>(max) * 7.0);
            bars.append(kLevels[std::min(7, static_cast<int>(level))]);
        }
        out += fmt::format("{}\n{}  →  {}   (peak {}/bucket)\n", bars, instant_text(v, "since"),
                           instant_text(v, "until"), max);
    }
    out += fmt::format("{} rows\n", json_u64(member(v, "total")).value_or(0));

    const Json* facets = member(v, "facets");
    if (facets && facets->is_object()) {
        // Each facet is an object of value→count; a facet that is not an object is skipped.
        for (const auto& [name, values] : facets->items()) {
            if (!values.is_object()) continue;
            std::vector<std::pair<std::string, std::uint64_t>> pairs;
            for (const auto& [value, count] : values.items()) {
                pairs.emplace_back(value, json_u64(&count).value_or(0));
            }
            // A stable sort by descending count keeps the reply's order among ties; only the first
            // six pairs are printed, joined by " · ".
            std::stable_sort(pairs.begin(), pairs.end(),
                             [](const auto& a, const auto& b) { return a.second > b.second; });
            std::string joined;
            for (std::size_t i = 0; i < pairs.size() && i < 6; ++i) {
                if (i > 0) joined += " · ";
                joined += fmt::format("{} {}", pairs[i].first, pairs[i].second);
            }
            out += "  " + pad_right(name, 10) + " " + joined + "\n";
        }
    }
    return out;
}

std::optional<std::string> analytic_cost_line(const Json& v) {
    const Json* m = member(v, "meta");
    if (!m) return std::nullopt;
    auto count = [m](std::string_view key) { return json_u64(member(*m, key)).value_or(0); };
    std::string line = fmt::format("scanned {}/{} segments ({})", count("segmentsFetched"),
                                   count("segmentsListed"), human_bytes(count("bytesScanned")));
    const Json* partial = member(*m, "partial");
    // The warning needs "partial" to be the JSON boolean true; a string such as "true" does not
    // count.
    if (partial && partial->is_boolean() && partial->get<bool>()) {
        line += " · ⚠ the scan budget bit — this answer covers only part of the window";
    }
    return line;
}

}  // namespace tavro::logs
