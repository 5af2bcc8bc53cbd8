#pragma once
// Rows are matched by their "id" when it is a string. Two ids match when they stand for the
// same string, whatever their texts: canonical, or as the reply has them (a string holding
// bytes that are no UTF-8, each standing for U+FFFD, is kept that way; see RowView).
#include <cstdint>
#include <string>
#include <string_view>

#include "logs/id_index.h"
#include "logs/raw_json.h"
#include "logs/record_blocks.h"
#include "logs/rows.h"

namespace tavro::logs {

// A hash of the string that `text` stands for (a JSON string text the log reader
// accepted; `as_written` as RowView tells of it): equal for texts that match. A long text
// is never copied to make it.
std::uint64_t hash_string_text(std::string_view text, bool as_written);
// Whether two such texts stand for the same string.
bool same_string_text(std::string_view a, std::string_view b);

// The string ids of the rows seen so far, each held once as its text (behind its length),
// indexed by IdIndex: a few bytes beside each text.
class SeenIds {
  public:
    // Adds the "id" of `row` when it is a string. True when the row is new: its id is no
    // string, or matches none added before.
    bool add(const RowView& row) {
        const std::string_view id = row[Field::Id];
        return !raw_is_string(id) || add_string(id, row.is_as_written(Field::Id));
    }

  private:
    // Adds a string id: true when it matches none added before.
    bool add_string(std::string_view id, bool as_written);
    // The text of the id at `place`.
    std::string_view text_at(RecordBlocks::Place place) const;

    RecordBlocks texts_;
    IdIndex index_;
};

}  // namespace tavro::logs
