// `tavro pg list`: the project's databases with their phase and address.
#include <fmt/format.h>

#include <string_view>
#include <unordered_map>

#include "commands/pg/pg.h"
#include "core/text.h"

namespace tavro {

namespace {

// The string at `pointer`, viewed in place; nothing when absent or not a string.
const std::string* string_at(const Json& doc, std::string_view pointer) {
    const Json* v = json_at(doc, pointer);
    return v != nullptr && v->is_string() ? &v->get_ref<const std::string&>() : nullptr;
}

std::string_view text_or(const std::string* text, std::string_view fallback) {
    return text != nullptr ? std::string_view(*text) : fallback;
}

// The VIP of each instance id, taken from the first endpoint that names the instance
// (a later endpoint of the same instance never counts, even when the first has no VIP).
// The views point into `endpoints`, which must outlive the index.
std::unordered_map<std::string_view, std::string_view> vip_index(const Json& endpoints) {
    std::unordered_map<std::string_view, std::string_view> index;
    if (!endpoints.is_array()) return index;
    index.reserve(endpoints.size());
    for (const Json& e : endpoints) {
        const std::string* owner = string_at(e, "/spec/instance");
        if (owner == nullptr) continue;
        index.try_emplace(*owner, text_or(string_at(e, "/status/vip"), "-"));
    }
    return index;
}

}  // namespace

Status pg_list(const PgSession& s, Output& out) {
    auto instances = s.api.get(s.path("/service-instances"));
    if (!instances) return fail(std::move(instances).error());
    auto endpoints = s.api.get(s.path("/service-endpoints"));
    if (!endpoints) return fail(std::move(endpoints).error());

    if (!out.json && instances->is_array()) {
        const auto vips = vip_index(*endpoints);
        for (const Json& db : *instances) {
            auto vip = vips.find(text_or(string_at(db, "/metadata/id"), ""));
            out.line(fmt::format("{} {} {}",
                                 pad_right(text_or(string_at(db, "/spec/name"), "?"), 20),
                                 pad_right(text_or(string_at(db, "/status/phase"), "?"), 12),
                                 vip != vips.end() ? vip->second : std::string_view("-")));
        }
    }
    out.success(*instances);
    return {};
}

}  // namespace tavro
