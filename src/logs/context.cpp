#include "logs/context.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "logs/raw_json.h"
#include "logs/row_id.h"
#include "logs/time.h"

namespace tavro::logs {

using session::Api;

namespace {

// The rows kept from the window pages, copied out of each page as it is read (so that a
// page is freed before the next one is fetched): per row the set of fields it has and the
// set of those kept as written, then the text of each, behind its length. The ids seen are
// an index into these texts.
class KeptRows {
  public:
    KeptRows() : slots_(64) {}

    // Appends `row` unless its "id" is a string that matches one of a row appended before;
    // tells whether it was appended.
    bool add(const RowView& row) {
        const std::string_view id = row[Field::Id];
        const bool keyed = raw_is_string(id);
        std::uint64_t hash = 0;
        std::size_t slot = 0;
        if (keyed) {
            hash = hash_string_text(id, row.is_as_written(Field::Id));
            slot = find(id, hash);
            if (slots_[slot].at != kEmpty) return false;
        }
        // Room for a long row at once (see kLongRowBytes).
        std::size_t size = 20;  // the two sets
        for (std::string_view text : row.fields) size += text.size() + (text.empty() ? 0 : 10);
        if (size >= kLongRowBytes) texts_.reserve(texts_.size() + size);
        starts_.push_back(texts_.size());
        std::uint32_t present = 0;
        for (std::size_t f = 0; f < kFieldCount; ++f) {
            if (!row.fields[f].empty()) present |= std::uint32_t{1} << f;
        }
        put_varint(present);
        put_varint(row.as_written);
        for (std::size_t f = 0; f < kFieldCount; ++f) {
            if (row.fields[f].empty()) continue;
            if (f == index_of(Field::Id) && keyed) slots_[slot] = {texts_.size(), hash};
            put_varint(row.fields[f].size());
            texts_.append(row.fields[f]);
        }
        if (keyed && ++ids_ * 2 > slots_.size()) grow();
        return true;
    }
    std::size_t size() const { return starts_.size(); }
    // What the rows hold: room for all of them.
    std::size_t bytes() const { return texts_.size(); }
    RowView operator[](std::size_t i) const {
        RowView row;
        const char* p = texts_.data() + starts_[i];
        const std::uint64_t present = get_varint(p);
        row.as_written = static_cast<std::uint32_t>(get_varint(p));
        for (std::size_t f = 0; f < kFieldCount; ++f) {
            if (!(present & (std::uint64_t{1} << f))) continue;
            const std::size_t length = get_varint(p);
            row.fields[f] = std::string_view(p, length);
            p += length;
        }
        return row;
    }

  private:
    static constexpr std::size_t kEmpty = static_cast<std::size_t>(-1);

    // Where an id's length starts in the texts, and the hash of the id.
    struct Slot {
        std::size_t at = kEmpty;
        std::uint64_t hash = 0;
    };

    // The slot of `id`, or the empty slot where it belongs (open addressing, at most half
    // full).
    std::size_t find(std::string_view id, std::uint64_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = static_cast<std::size_t>(hash) & mask;
        while (slots_[i].at != kEmpty &&
               !(slots_[i].hash == hash && same_string_text(text_at(slots_[i].at), id)))
            i = (i + 1) & mask;
        return i;
    }
    void grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& s : old) {
            if (s.at == kEmpty) continue;
            std::size_t i = static_cast<std::size_t>(s.hash) & mask;
            while (slots_[i].at != kEmpty) i = (i + 1) & mask;
            slots_[i] = s;
        }
    }
    // The text whose length starts at `at`.
    std::string_view text_at(std::size_t at) const {
        const char* p = texts_.data() + at;
        const std::size_t length = get_varint(p);
        return {p, length};
    }
    void put_varint(std::uint64_t v) {
        while (v >= 0x80) {
            texts_.push_back(static_cast<char>(v | 0x80));
            v >>= 7;
        }
        texts_.push_back(static_cast<char>(v));
    }
    static std::uint64_t get_varint(const char*& p) {
        std::uint64_t v = 0;
        for (int shift = 0;; shift += 7) {
            const auto c = static_cast<unsigned char>(*p++);
            v |= static_cast<std::uint64_t>(c & 0x7f) << shift;
            if (c < 0x80) return v;
        }
    }

    std::string texts_;
    std::vector<std::size_t> starts_;  // per row
    std::vector<Slot> slots_;          // a power of two of them
    std::size_t ids_ = 0;
};

// The string a string field of a hit stands for.
std::string string_of(const RowView& row, Field f) {
    std::string out;
    append_string_field(out, row, f);
    return out;
}

}  // namespace

Result<Page> fetch_context(const PageFetch& fetch, const Scope& outer, const Page& hits,
                           std::int64_t span, const Filters& base) {
    bool truncated = hits.partial();
    std::optional<JsonDocument> meta;
    KeptRows kept;
    std::vector<std::int64_t> created;  // per kept row

    // The hits: rows with a string "resourceId" and an integer "createdAt", among the
    // first kMaxContextHits rows of the page.
    struct Hit {
        std::int64_t created;
        RowView row;
    };
    std::vector<Hit> found;
    std::size_t position = 0;
    hits.rows.for_each([&](const RowView& row) {
        const std::size_t n = position++;
        const auto created = raw_i64(row[Field::CreatedAt]);
        if (!raw_is_string(row[Field::ResourceId]) || !created) return;
        if (n >= kMaxContextHits) {
            truncated = true;
            return;
        }
        found.push_back({*created, row});
    });

    for (const Hit& hit : found) {
        Scope window_scope = scope::Platform{};
        Filters window;
        if (std::holds_alternative<scope::Platform>(outer)) {
            if (raw_is_string(hit.row[Field::NodeId]))
                window.node_id = string_of(hit.row, Field::NodeId);
        } else {
            std::string project = std::visit(
                [](const auto& s) -> std::string {
                    if constexpr (std::is_same_v<std::decay_t<decltype(s)>, scope::Platform>) {
                        return {};
                    } else {
                        return s.project;
                    }
                },
                outer);
            window_scope =
                scope::Resource{std::move(project), string_of(hit.row, Field::ResourceId)};
        }
        window.since_ns = wrap_sub(hit.created, span);
        window.until_ns = wrap_add(hit.created, span);
        window.limit = base.limit;

        TAVRO_TRY_ASSIGN(auto page, fetch(query_url(window_scope, window)));
        if (!meta && page.meta) meta = std::move(page.meta);
        // Of rows with the same "id" the first one counts.
        page.rows.for_each([&](const RowView& row) {
            if (kept.add(row)) created.push_back(raw_i64(row[Field::CreatedAt]).value_or(0));
        });
    }

    // Newest first by "createdAt" (0 when it is no integer), arrival order among equals.
    std::vector<std::size_t> order(kept.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&created](std::size_t a, std::size_t b) { return created[a] > created[b]; });
    std::vector<std::int64_t>().swap(created);
    Page result;
    result.rows.reserve(kept.bytes());
    for (std::size_t i : order) result.rows.push_back(kept[i]);

    if (!meta) meta.emplace(Json::object());
    if ((*meta)->is_object()) (**meta)["partial"] = truncated;
    result.meta = std::move(meta);
    return result;
}

Result<Page> fetch_context(const Api& api, const Scope& outer, const Page& hits, std::int64_t span,
                           const Filters& base, Keep keep) {
    return fetch_context(
        [&api, keep](std::string_view path) { return get_log_page(api, path, keep); }, outer, hits,
        span, base);
}

}  // namespace tavro::logs
