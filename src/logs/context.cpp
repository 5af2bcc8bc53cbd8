#include "logs/context.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "logs/id_index.h"
#include "logs/raw_json.h"
#include "logs/record_blocks.h"
#include "logs/row_id.h"
#include "logs/time.h"
#include "logs/varint.h"

namespace tavro::logs {

using session::Api;

namespace {

// The rows kept from the window pages, copied out of each page as it is read (so that a
// page is freed before the next one is fetched), each as one record: the "id" behind its
// length (0 without one), the set of the other fields it has and the set of fields kept as
// written, then the text of each of those fields behind its length. The ids seen are an
// index into these records.
class KeptRows {
  public:
    using Place = RecordBlocks::Place;

    // Appends `row` unless its "id" is a string that matches one of a row appended before;
    // tells whether it was appended.
    bool add(const RowView& row) {
        const std::string_view id = row[Field::Id];
        const bool keyed = raw_is_string(id);
        std::uint64_t hash = 0;
        if (keyed) {
            hash = hash_string_text(id, row.is_as_written(Field::Id));
            if (index_.contains(hash, [&](Place at) { return same_string_text(id_at(at), id); }))
                return false;
        }
        std::uint32_t present = 0;
        std::size_t size = varint_size(id.size()) + id.size();
        for (std::size_t f = 0; f < kFieldCount; ++f) {
            const std::size_t n = row.fields[f].size();
            if (n == 0 || f == kId) continue;
            present |= std::uint32_t{1} << f;
            size += varint_size(n) + n;
        }
        size += varint_size(present) + varint_size(row.as_written);
        Place place = 0;
        char* p = records_.append(size, place);
        put_text(p, id);
        put_varint(p, present);
        put_varint(p, row.as_written);
        for (std::size_t f = 0; f < kFieldCount; ++f) {
            if (present & (std::uint32_t{1} << f)) put_text(p, row.fields[f]);
        }
        ++count_;
        if (keyed && index_.add(hash, place)) reindex();
        return true;
    }
    std::size_t size() const { return count_; }
    // What the records hold: room for all the rows.
    std::size_t bytes() const { return records_.bytes(); }
    // The ids are not sought again: their index goes.
    void release_index() { index_.release(); }

    // A record's beginning: the row's id, the other fields it has, those kept as written,
    // and where the texts of those fields begin.
    struct Head {
        std::string_view id;
        std::uint64_t present = 0, as_written = 0;
        const char* fields = nullptr;
    };

    // Calls f(place, head) for every row, in the order they were appended: the places grow.
    template <class F>
    void for_each_head(F&& f) const {
        records_.for_each_block([&](Place at, const char* begin, const char* end) {
            for (const char* p = begin; p != end;) {
                const Head h = head_at(p);
                f(at + static_cast<Place>(p - begin), h);
                p = end_of(h);
            }
        });
    }
    // The text of field `f` (not the id) of a row, empty when it has none.
    static std::string_view field(const Head& h, Field f) {
        const std::uint64_t bit = std::uint64_t{1} << index_of(f);
        if (!(h.present & bit)) return {};
        const char* p = h.fields;
        for (std::uint64_t before = h.present & (bit - 1); before != 0; before &= before - 1) {
            const auto length = static_cast<std::size_t>(get_varint(p));
            p += length;
        }
        const auto length = static_cast<std::size_t>(get_varint(p));
        return {p, length};
    }
    RowView operator[](Place place) const {
        const Head h = head_at(records_.at(place));
        RowView row;
        row.fields[kId] = h.id;
        row.as_written = static_cast<std::uint32_t>(h.as_written);
        const char* p = h.fields;
        for (std::uint64_t bits = h.present; bits != 0; bits &= bits - 1) {
            const auto length = static_cast<std::size_t>(get_varint(p));
            row.fields[static_cast<std::size_t>(std::countr_zero(bits))] =
                std::string_view(p, length);
            p += length;
        }
        return row;
    }

  private:
    static constexpr std::size_t kId = index_of(Field::Id);

    static void put_text(char*& p, std::string_view text) {
        put_varint(p, text.size());
        if (text.empty()) return;  // a view of nothing may have no bytes at all
        std::memcpy(p, text.data(), text.size());
        p += text.size();
    }
    static Head head_at(const char* p) {
        Head h;
        const auto id = static_cast<std::size_t>(get_varint(p));
        h.id = std::string_view(p, id);
        p += id;
        h.present = get_varint(p);
        h.as_written = get_varint(p);
        h.fields = p;
        return h;
    }
    // Where the record that begins with `h` ends.
    static const char* end_of(const Head& h) {
        const char* p = h.fields;
        for (std::uint64_t bits = h.present; bits != 0; bits &= bits - 1) {
            const auto length = static_cast<std::size_t>(get_varint(p));
            p += length;
        }
        return p;
    }
    // The id of the row at `at` (empty when it has none).
    std::string_view id_at(Place at) const {
        const char* p = records_.at(at);
        const auto length = static_cast<std::size_t>(get_varint(p));
        return {p, length};
    }
    // Makes the index larger, and puts every string id in it again when it cannot.
    void reindex() {
        if (index_.grow()) return;
        for_each_head([&](Place at, const Head& h) {
            if (raw_is_string(h.id))
                index_.put(hash_string_text(h.id, (h.as_written >> kId) & 1), at);
        });
    }

    RecordBlocks records_;
    IdIndex index_;
    std::size_t count_ = 0;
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
        page.rows.for_each([&](const RowView& row) { kept.add(row); });
    }

    // Newest first by "createdAt" (0 when it is no integer), arrival order among equals:
    // the places of the rows grow as they came.
    kept.release_index();
    std::vector<std::pair<std::int64_t, KeptRows::Place>> order;
    order.reserve(kept.size());
    kept.for_each_head([&order](KeptRows::Place at, const KeptRows::Head& h) {
        order.emplace_back(raw_i64(KeptRows::field(h, Field::CreatedAt)).value_or(0), at);
    });
    // Mostly in order already: the rows of one window come newest first.
    auto newer = [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    };
    if (!std::is_sorted(order.begin(), order.end(), newer))
        std::sort(order.begin(), order.end(), newer);
    Page result;
    result.rows.reserve(kept.bytes());
    for (const auto& [created, at] : order) result.rows.push_back(kept[at]);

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
